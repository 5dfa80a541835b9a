// Feeds a sound file (anything FFmpeg reads) or, with no file, a generated drum pattern through the live
// analyser at its real timing: one-hop buffers stamped on a simulated host clock and a reading every
// 1/60 s of it. Prints one JSON object: the CPU time per second of audio, the time per analysed frame,
// the heard tempo and the beat times (seconds from the start of the sound) it reported, so that the
// analyser can be compared with other beat trackers on the same files.
//
//   live_analyzer_bench [file]
#include "audio/live_analyzer.h"
#include "build_line.h"
#include "platform/media/audio_file.h"

#include <time.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <vector>

using namespace tessaron;

namespace {

double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

std::string jsonText(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// 30 s of kick, snare and hi-hat at 120 BPM, mono at 48 kHz.
std::vector<float> drumPattern(double rate) {
    std::mt19937 gen(5);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    const auto n = static_cast<size_t>(30 * rate);
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        const double beat = std::fmod(t, 0.5), half = std::fmod(t, 0.25), bar = std::fmod(t, 1.0);
        double v = 0.8 * std::sin(2 * std::numbers::pi * 55 * beat) * std::exp(-beat / 0.08);
        if (bar >= 0.5) v += 0.3 * noise(gen) * std::exp(-(bar - 0.5) / 0.05);
        v += 0.05 * noise(gen) * std::exp(-half / 0.01);
        out[i] = static_cast<float>(v);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    printBuildLine();
    std::string source = "generated";
    std::vector<float> samples;
    int channels = 1;
    double rate = 48000;
    if (argc > 1) {
        source = argv[1];
        auto opened = AudioFile::open(argv[1], AudioFile::Channels::monoOrStereo);
        if (auto* error = std::get_if<MediaError>(&opened)) {
            std::fprintf(stderr, "cannot read %s: %s\n", argv[1], error->message.c_str());
            return 1;
        }
        auto& file = *std::get<std::unique_ptr<AudioFile>>(opened);
        channels = file.channels();
        rate = file.sampleRate();
        std::vector<float> chunk(size_t(65536) * channels);
        for (int got; (got = file.read(chunk.data(), 65536)) > 0;) {
            samples.insert(samples.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(got) * channels);
        }
    } else {
        samples = drumPattern(rate);
    }
    const auto frames = static_cast<std::int64_t>(samples.size() / size_t(channels));
    if (frames == 0) {
        std::fprintf(stderr, "no sound to analyse\n");
        return 1;
    }

    LiveAnalyzer analyzer(std::nullopt, rate, 0);
    const int block = analyzer.hop();
    std::vector<double> beatTimes;
    double lastClock = 0, lastBeats = NAN;
    double nextReading = 0;
    const double start = cpuSeconds();
    for (std::int64_t at = 0; at < frames; at += block) {
        const int count = static_cast<int>(std::min<std::int64_t>(block, frames - at));
        analyzer.feed({samples.data() + at * channels, count, channels, rate, true}, double(at) / rate);
        const double arrived = double(at + count) / rate;
        for (; nextReading <= arrived; nextReading += 1.0 / 60) {
            const auto r = analyzer.reading(nextReading, 1.0 / 60);
            const double clock = analyzer.clock();
            if (r.beats) {
                // A whole beat passed between two readings: place it on the clock by interpolation.
                if (!std::isnan(lastBeats) && std::floor(*r.beats) > std::floor(lastBeats) &&
                    *r.beats > lastBeats) {
                    const double whole = std::floor(*r.beats);
                    beatTimes.push_back(lastClock +
                                        (clock - lastClock) * (whole - lastBeats) / (*r.beats - lastBeats));
                }
                lastBeats = *r.beats;
            } else {
                lastBeats = NAN;
            }
            lastClock = clock;
        }
    }
    const double cpu = cpuSeconds() - start;
    const double seconds = double(frames) / rate;

    std::printf("{\"source\":%s,\"sampleRate\":%.0f,\"seconds\":%.3f,\"frames\":%lld,",
                jsonText(source).c_str(), rate, seconds, static_cast<long long>(analyzer.frames()));
    std::printf("\"cpuSecondsPerAudioSecond\":%.6f,\"microsecondsPerFrame\":%.3f,", cpu / seconds,
                analyzer.frames() > 0 ? cpu * 1e6 / double(analyzer.frames()) : 0.0);
    if (analyzer.heardBPM()) {
        std::printf("\"heardBPM\":%.3f,", *analyzer.heardBPM());
    } else {
        std::printf("\"heardBPM\":null,");
    }
    std::printf("\"beatTimes\":[");
    for (size_t i = 0; i < beatTimes.size(); ++i) std::printf("%s%.4f", i ? "," : "", beatTimes[i]);
    std::printf("]}\n");
    return 0;
}
