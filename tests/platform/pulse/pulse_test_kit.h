// Helpers for tests against the test PulseAudio server: tone players run as their own processes (sox
// into pacat, so each has its own application name and process id), modules loaded for one test and
// unloaded by index, a collector of captured sound, and a Goertzel filter to judge tones by frequency.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>
#include <pulse/context.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "audio/pcm_buffer.h"

extern char** environ;

namespace tessaron::pulsetest {

// True when a sound server answers (the "audio" test service runs).
inline bool serverRuns() { return std::system("pactl info >/dev/null 2>&1") == 0; }

#define TESSARON_NEED_PULSE()                                                        \
    do {                                                                             \
        if (!::tessaron::pulsetest::serverRuns()) GTEST_SKIP() << "no sound server"; \
    } while (0)

// Runs a shell command and gives its standard output.
inline std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 512> chunk{};
    size_t n;
    while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0) out.append(chunk.data(), n);
    pclose(pipe);
    return out;
}

// Polls `done` every 10 ms until it holds or `seconds` pass.
inline bool waitUntil(const std::function<bool()>& done, double seconds = 5.0) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A module loaded for one test, unloaded by its index when the test ends.
class Module {
public:
    explicit Module(const std::string& arguments) {
        std::string out = run("pactl load-module " + arguments + " 2>&1");
        m_index = std::atoi(out.c_str());
        if (out.empty() || !std::isdigit(static_cast<unsigned char>(out[0]))) m_index = -1;
        EXPECT_GE(m_index, 0) << "pactl load-module " << arguments << ": " << out;
    }
    ~Module() {
        if (m_index >= 0) run("pactl unload-module " + std::to_string(m_index) + " 2>&1");
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    bool ok() const { return m_index >= 0; }

private:
    int m_index = -1;
};

// A process group running one shell pipeline; stopped by its own id when the object goes.
class Player {
public:
    explicit Player(const std::string& pipeline) {
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        const char* argv[] = {"/bin/sh", "-c", pipeline.c_str(), nullptr};
        if (posix_spawn(&m_pid, "/bin/sh", nullptr, &attr, const_cast<char**>(argv), environ) != 0)
            m_pid = -1;
        posix_spawnattr_destroy(&attr);
        EXPECT_GT(m_pid, 0) << pipeline;
    }
    ~Player() { stop(); }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
    void stop() {
        if (m_pid <= 0) return;
        kill(-m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

// sox makes `channels` channels of sine tones (one frequency per channel) for `seconds`, pacat plays
// them to `sink` as the application `app`.
inline std::string toneCommand(const std::string& app, const std::vector<double>& freqs,
                               const std::string& sink = "", const std::string& channelMap = "",
                               double seconds = 30, double gain = 0.5) {
    std::string synth;
    for (double f : freqs) synth += " sine " + std::to_string(f);
    std::string cmd =
        "sox -q -n -t raw -r 48000 -e floating-point -b 32 -c " + std::to_string(freqs.size()) + " - synth " +
        std::to_string(seconds) + synth + " vol " + std::to_string(gain) +
        " | pacat --playback --format=float32le --rate=48000 --channels=" + std::to_string(freqs.size()) +
        " --latency-msec=40 --property=application.name='" + app + "'";
    if (!sink.empty()) cmd += " --device=" + sink;
    if (!channelMap.empty()) cmd += " --channel-map=" + channelMap;
    return cmd + " >/dev/null 2>&1";
}

// Power of `freq` (Hz) in the samples, normalised so that a full-scale sine gives about 0.25.
inline double goertzel(const std::vector<float>& x, double rate, double freq) {
    if (x.empty()) return 0;
    const double w = 2 * M_PI * freq / rate, coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (float v : x) {
        double s = v + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    double n = static_cast<double>(x.size());
    return power / (n * n);
}

inline double db(double ratio) { return 10 * std::log10(std::max(ratio, 1e-30)); }

// Keeps what a capture delivers: one channel's samples, every buffer's stamp and shape.
class Collector {
public:
    void add(const PcmBuffer& b, double stamp) {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_buffers;
        m_stamps.push_back(stamp);
        m_frames.push_back(b.frames);
        m_channels = b.channels;
        m_rate = b.sampleRate;
        m_threadNames.insert(threadName());
        if (!b.data) {
            m_missingData = true;
            return;
        }
        if (m_perChannel.size() < static_cast<size_t>(b.channels)) m_perChannel.resize(b.channels);
        for (int c = 0; c < b.channels; ++c)
            for (int i = 0; i < b.frames; ++i) m_perChannel[c].push_back(b.at(i, c));
    }
    int buffers() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_buffers;
    }
    size_t samples(int channel = 0) const {
        std::lock_guard<std::mutex> lock(m_lock);
        return static_cast<size_t>(channel) < m_perChannel.size() ? m_perChannel[channel].size() : 0;
    }
    std::vector<float> channel(int c) const {
        std::lock_guard<std::mutex> lock(m_lock);
        return static_cast<size_t>(c) < m_perChannel.size() ? m_perChannel[c] : std::vector<float>{};
    }
    // The newest `n` samples of channel c (all when fewer).
    std::vector<float> tail(int c, size_t n) const {
        std::vector<float> all = channel(c);
        if (all.size() > n) all.erase(all.begin(), all.end() - static_cast<long>(n));
        return all;
    }
    std::vector<double> stamps() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_stamps;
    }
    std::vector<int> frames() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_frames;
    }
    int channels() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_channels;
    }
    double rate() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_rate;
    }
    bool missingData() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_missingData;
    }
    std::vector<std::string> threadNames() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return {m_threadNames.begin(), m_threadNames.end()};
    }
    // Waits until `n` samples of channel 0 have arrived after this call (up to `seconds`).
    bool waitForMore(size_t n, double seconds = 5.0) const {
        size_t from = samples();
        return waitUntil([&] { return samples() >= from + n; }, seconds);
    }

private:
    static std::string threadName() {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        return name;
    }

    mutable std::mutex m_lock;
    int m_buffers = 0;
    int m_channels = 0;
    double m_rate = 0;
    bool m_missingData = false;
    std::vector<double> m_stamps;
    std::vector<int> m_frames;
    std::vector<std::vector<float>> m_perChannel;
    std::set<std::string> m_threadNames;
};

// The newest `n` samples of channel `channel` once each of `tones` (Hz, whole multiples of 20, so that
// every 50 ms holds whole cycles) keeps one level through all of them. A tone player that stalls on a
// busy machine (its stream runs dry and the server plays silence for it) leaves a stretch in which its
// tone sags and the splatter of the gap's edges lands on every other frequency: such a stretch says
// nothing of what leaked in from elsewhere, so the collector is read again as more sound arrives, for
// up to `seconds`. Empty when no steady stretch came (a tone that never sounded included).
inline std::vector<float> steadyTail(const Collector& c, int channel, const std::vector<double>& tones,
                                     size_t n = 24000, double seconds = 15.0) {
    constexpr size_t kPart = 2400;  // 50 ms at 48 kHz
    auto steady = [&](const std::vector<float>& x) {
        if (x.size() < n) return false;
        for (double tone : tones) {
            double low = 1e30, high = 0;
            for (size_t at = 0; at + kPart <= x.size(); at += kPart) {
                std::vector<float> part(x.begin() + static_cast<long>(at),
                                        x.begin() + static_cast<long>(at + kPart));
                double p = goertzel(part, 48000, tone);
                low = std::min(low, p);
                high = std::max(high, p);
            }
            if (high < 1e-4 || low < 0.98 * high) return false;  // silent, or a sag of 0.1 dB or more
        }
        return true;
    };
    std::vector<float> x;
    waitUntil(
        [&] {
            x = c.tail(channel, n);
            return steady(x);
        },
        seconds);
    return steady(x) ? x : std::vector<float>{};
}

// A playback stream of this process (or of a child made for it): a 440 Hz sine at 48 kHz stereo under
// the application name `app`, started paused (corked) when asked.
class StreamPlayer {
public:
    StreamPlayer(const std::string& app, bool corked) {
        m_loop = pa_threaded_mainloop_new();
        pa_threaded_mainloop_start(m_loop);
        pa_threaded_mainloop_lock(m_loop);
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), app.c_str());
        pa_context_set_state_callback(
            m_context,
            [](pa_context*, void* l) {
                pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(l), 0);
            },
            m_loop);
        pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
        while (PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)) &&
               pa_context_get_state(m_context) != PA_CONTEXT_READY)
            pa_threaded_mainloop_wait(m_loop);
        if (pa_context_get_state(m_context) == PA_CONTEXT_READY) {
            pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, 48000, 2};
            m_stream = pa_stream_new(m_context, "test tone", &spec, nullptr);
            pa_stream_set_write_callback(m_stream, &StreamPlayer::write, this);
            auto flags = corked ? PA_STREAM_START_CORKED : PA_STREAM_NOFLAGS;
            pa_stream_connect_playback(m_stream, nullptr, nullptr, flags, nullptr, nullptr);
        }
        pa_threaded_mainloop_unlock(m_loop);
    }
    ~StreamPlayer() {
        pa_threaded_mainloop_lock(m_loop);
        if (m_stream) {
            pa_stream_set_write_callback(m_stream, nullptr, nullptr);
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
        }
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        pa_threaded_mainloop_unlock(m_loop);
        pa_threaded_mainloop_stop(m_loop);
        pa_threaded_mainloop_free(m_loop);
    }
    StreamPlayer(const StreamPlayer&) = delete;
    StreamPlayer& operator=(const StreamPlayer&) = delete;

private:
    static void write(pa_stream* s, size_t bytes, void* userdata) {
        auto* self = static_cast<StreamPlayer*>(userdata);
        std::vector<float> buf(bytes / sizeof(float));
        for (size_t i = 0; i + 1 < buf.size(); i += 2) {
            buf[i] = buf[i + 1] =
                static_cast<float>(0.3 * std::sin(2 * M_PI * 440 * self->m_frame / 48000.0));
            ++self->m_frame;
        }
        pa_stream_write(s, buf.data(), buf.size() * sizeof(float), nullptr, 0, PA_SEEK_RELATIVE);
    }

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    long m_frame = 0;
};

// The record streams (source outputs) the server now has with the given name in their properties.
inline int sourceOutputsNamed(const std::string& name) {
    std::string out = run("pactl list source-outputs 2>/dev/null");
    int count = 0;
    for (size_t at = 0; (at = out.find("media.name = \"" + name + "\"", at)) != std::string::npos; ++at)
        ++count;
    return count;
}

}  // namespace tessaron::pulsetest
