// The song player against the test PulseAudio server (null sink "ci_sink"): its clock, the song's end,
// pause, seek, stop, volume, moves of its stream to another sink, failed loads and the recording tap.
// The first sound on PulseAudio can be heard late, so every wait polls with a generous deadline.
#include "audio/audio_player.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/json.h"
#include "platform/core/main_queue.h"
#include "platform/media/audio_file.h"
#include "testkit/temp_xdg.h"

namespace tessaron {
namespace {

namespace fs = std::filesystem;

std::string output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

nlohmann::json pactlJson(const std::string& what) {
    return nlohmann::json::parse(output("pactl -f json list " + what), nullptr, false);
}

// This process's playback streams on the server: sink input index → sink name.
std::vector<std::pair<int, std::string>> ourStreams() {
    std::vector<std::pair<int, std::string>> streams;
    const auto sinks = pactlJson("short sinks"), inputs = pactlJson("sink-inputs");
    if (!sinks.is_array() || !inputs.is_array()) return streams;
    for (const auto& input : inputs) {
        if (input["properties"].value("application.process.id", "") != std::to_string(getpid())) continue;
        std::string sink;
        for (const auto& s : sinks) {
            if (s["index"] == input["sink"]) sink = s["name"];
        }
        streams.emplace_back(input["index"].get<int>(), sink);
    }
    return streams;
}

// Drains the main queue until `done` holds or `seconds` pass.
template <class Done>
bool pumpUntil(Done done, double seconds = 5.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        MainQueue::shared().drain();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void pumpFor(double seconds) {
    pumpUntil([] { return false; }, seconds);
}

class AudioPlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        xdg = new testkit::TempXdg;
        auto make = [](const char* name, const char* synth) {
            const fs::path path = xdg->root() / name;
            const std::string command =
                "sox -r 44100 -n -c 2 '" + path.string() + "' synth " + synth + " >/dev/null 2>&1";
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
        };
        make("short.wav", "0.6 sine 440");
        make("tone.wav", "2 sine 440 sine 660");
        make("long.wav", "4 sine 330");
        std::ofstream(xdg->root() / "notes.wav") << "not a song at all\n";
    }
    static void TearDownTestSuite() {
        delete xdg;
        xdg = nullptr;
    }
    void SetUp() override {
        MainQueue::adoptMainThread();
        player.onFinished = [this] { ++finished; };
    }
    static fs::path file(const char* name) { return xdg->root() / name; }
    void load(const char* name) {
        auto failure = player.load(file(name));
        ASSERT_FALSE(failure) << failure->message;
    }
    void playUntilPast(double seconds) {
        player.play();
        ASSERT_TRUE(player.isPlaying());
        ASSERT_TRUE(pumpUntil([&] { return player.currentTime() > seconds; }))
            << "the clock never passed " << seconds;
    }

    static testkit::TempXdg* xdg;
    AudioPlayer player;
    int finished = 0;
};

testkit::TempXdg* AudioPlayerTest::xdg = nullptr;

TEST_F(AudioPlayerTest, PlaysToTheEndOnceWithARisingClockThenStartsAgain) {
    load("short.wav");
    EXPECT_DOUBLE_EQ(player.duration(), 0.6);
    EXPECT_DOUBLE_EQ(player.currentTime(), 0.0);
    player.play();
    std::vector<double> clock;
    ASSERT_TRUE(pumpUntil(
        [&] {
            clock.push_back(player.currentTime());
            return finished > 0;
        },
        10));
    EXPECT_FALSE(player.isPlaying());
    EXPECT_DOUBLE_EQ(player.currentTime(), 0.6);
    EXPECT_TRUE(std::is_sorted(clock.begin(), clock.end()));
    EXPECT_GE(clock.front(), 0.0);
    EXPECT_LE(clock.back(), 0.6);
    EXPECT_GT(clock.back(), 0.0);
    pumpFor(0.5);
    EXPECT_EQ(finished, 1);

    player.play();  // from the end: back to the start
    EXPECT_TRUE(player.isPlaying());
    EXPECT_LT(player.currentTime(), 0.5);
    ASSERT_TRUE(pumpUntil([&] { return finished == 2; }, 10));
}

TEST_F(AudioPlayerTest, PlayWithinFiftyMillisecondsOfTheEndRestarts) {
    load("tone.wav");
    player.seek(2.0 - 0.03);
    EXPECT_DOUBLE_EQ(player.currentTime(), 1.97);
    player.play();
    EXPECT_LT(player.currentTime(), 1.0);
    player.stop();

    player.seek(2.0 - 0.06);
    player.play();
    EXPECT_GE(player.currentTime(), 1.94 - 1e-9);
    ASSERT_TRUE(pumpUntil([&] { return finished == 1; }));
    EXPECT_DOUBLE_EQ(player.currentTime(), 2.0);
}

TEST_F(AudioPlayerTest, PauseSeekAndStopNeverCountAsTheEnd) {
    load("tone.wav");
    playUntilPast(0.1);
    player.pause();
    const double paused = player.currentTime();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_GT(paused, 0.1);
    pumpFor(0.2);
    EXPECT_DOUBLE_EQ(player.currentTime(), paused);

    player.seek(1.5);  // paused: the next play starts there
    EXPECT_DOUBLE_EQ(player.currentTime(), 1.5);
    player.play();
    EXPECT_GE(player.currentTime(), 1.5);
    ASSERT_TRUE(pumpUntil([&] { return player.currentTime() > 1.55; }));

    player.seek(0.2);  // playing: goes on from the new time
    EXPECT_TRUE(player.isPlaying());
    const double after = player.currentTime();
    EXPECT_GE(after, 0.2);
    EXPECT_LT(after, 1.5);
    ASSERT_TRUE(pumpUntil([&] { return player.currentTime() > 0.25; }));

    player.seek(-3);
    EXPECT_GE(player.currentTime(), 0.0);
    player.stop();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_DOUBLE_EQ(player.currentTime(), 0.0);
    pumpFor(2.5);  // longer than the rest of the song
    EXPECT_EQ(finished, 0);
}

TEST_F(AudioPlayerTest, VolumeIsClampedAndReachesTheStream) {
    EXPECT_DOUBLE_EQ(player.volume(), 0.8);
    load("tone.wav");
    auto streamVolume = [] {
        for (const auto& input : pactlJson("sink-inputs")) {
            if (input["properties"].value("application.process.id", "") == std::to_string(getpid())) {
                return input["volume"]["front-left"]["value"].get<int>();
            }
        }
        return -1;
    };
    player.setVolume(1.4);
    EXPECT_DOUBLE_EQ(player.volume(), 1.0);
    EXPECT_TRUE(pumpUntil([&] { return streamVolume() == 65536; })) << streamVolume();
    player.setVolume(-0.2);
    EXPECT_DOUBLE_EQ(player.volume(), 0.0);
    EXPECT_TRUE(pumpUntil([&] { return streamVolume() == 0; })) << streamVolume();
    player.setVolume(0.5);
    EXPECT_DOUBLE_EQ(player.volume(), 0.5);
    EXPECT_TRUE(pumpUntil([&] { return streamVolume() > 0 && streamVolume() < 65536; })) << streamVolume();
}

// A second null sink for one test, unloaded afterwards.
class SecondSink {
public:
    SecondSink() : m_name("tessaron_move_" + std::to_string(getpid())) {
        m_module = output("pactl load-module module-null-sink sink_name=" + m_name);
    }
    ~SecondSink() { unload(); }
    void unload() {
        if (!m_module.empty())
            (void)std::system(("pactl unload-module " + m_module + " >/dev/null 2>&1").c_str());
        m_module.clear();
    }
    const std::string& name() const { return m_name; }
    bool loaded() const { return !m_module.empty(); }

private:
    std::string m_name, m_module;
};

TEST(AudioPlayerMove, MovedStreamResumesAtTheLastHeardTimeAndKeepsThePausedTime) {
    MainQueue::adoptMainThread();
    testkit::TempXdg xdg;
    const fs::path song = xdg.root() / "song.wav";
    ASSERT_EQ(std::system(("sox -r 44100 -n -c 2 '" + song.string() + "' synth 6 sine 500").c_str()), 0);
    SecondSink other;
    ASSERT_TRUE(other.loaded());
    const std::string home =
        output("pactl get-default-sink").substr(0, output("pactl get-default-sink").find('\n'));
    {
        AudioPlayer player;
        int finished = 0;
        player.onFinished = [&] { ++finished; };
        ASSERT_FALSE(player.load(song));
        player.play();
        ASSERT_TRUE(pumpUntil([&] { return player.currentTime() > 0.3; }));
        auto streams = ourStreams();
        ASSERT_EQ(streams.size(), 1u) << output("pactl list sink-inputs");
        const int moved = streams[0].first;
        const double heard = player.currentTime();
        ASSERT_EQ(
            std::system(("pactl move-sink-input " + std::to_string(moved) + " " + other.name()).c_str()), 0);
        // The player starts a new stream on the sink it was moved to, from where it was heard last.
        ASSERT_TRUE(pumpUntil([&] {
            auto now = ourStreams();
            return now.size() == 1 && now[0].first != moved && now[0].second == other.name();
        }));
        EXPECT_TRUE(player.isPlaying());
        const double resumed = player.currentTime();
        EXPECT_GE(resumed, heard);
        EXPECT_LT(resumed, 5.0);
        ASSERT_TRUE(pumpUntil([&] { return player.currentTime() > resumed + 0.05; }));

        // Paused: the held stream is moved back; the paused time stays.
        player.pause();
        const double paused = player.currentTime();
        streams = ourStreams();
        ASSERT_EQ(streams.size(), 1u);
        ASSERT_EQ(
            std::system(("pactl move-sink-input " + std::to_string(streams[0].first) + " " + home).c_str()),
            0);
        ASSERT_TRUE(pumpUntil([&] {
            auto now = ourStreams();
            return now.size() == 1 && now[0].first != streams[0].first && now[0].second == home;
        }));
        EXPECT_FALSE(player.isPlaying());
        EXPECT_DOUBLE_EQ(player.currentTime(), paused);
        EXPECT_EQ(finished, 0);
    }
}

TEST(AudioPlayerMove, SinkGoingAwayResumesOnTheDefaultSink) {
    MainQueue::adoptMainThread();
    testkit::TempXdg xdg;
    const fs::path song = xdg.root() / "song.wav";
    ASSERT_EQ(std::system(("sox -r 44100 -n -c 2 '" + song.string() + "' synth 6 sine 500").c_str()), 0);
    SecondSink other;
    ASSERT_TRUE(other.loaded());
    const std::string home =
        output("pactl get-default-sink").substr(0, output("pactl get-default-sink").find('\n'));
    AudioPlayer player;
    ASSERT_FALSE(player.load(song));
    player.play();
    ASSERT_TRUE(pumpUntil([&] { return player.currentTime() > 0.2; }));
    auto streams = ourStreams();
    ASSERT_EQ(streams.size(), 1u);
    ASSERT_EQ(std::system(
                  ("pactl move-sink-input " + std::to_string(streams[0].first) + " " + other.name()).c_str()),
              0);
    ASSERT_TRUE(pumpUntil([&] {
        auto now = ourStreams();
        return now.size() == 1 && now[0].second == other.name() && now[0].first != streams[0].first;
    }));
    ASSERT_TRUE(pumpUntil([&] { return player.currentTime() > 0.4; }));
    const double heard = player.currentTime();
    other.unload();  // the server kills the streams on it
    ASSERT_TRUE(pumpUntil([&] {
        auto now = ourStreams();
        return now.size() == 1 && now[0].second == home;
    }));
    EXPECT_TRUE(player.isPlaying());
    EXPECT_GE(player.currentTime(), heard);
    ASSERT_TRUE(pumpUntil([&] { return player.currentTime() > heard + 0.05; }));
}

TEST_F(AudioPlayerTest, NonAudioFileKeepsThePreviousSongStoppedAtZero) {
    load("tone.wav");
    playUntilPast(0.05);
    auto failure = player.load(file("notes.wav"));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->cause, AudioPlayer::LoadFailure::Cause::file);
    EXPECT_FALSE(failure->message.empty());
    EXPECT_FALSE(player.isPlaying());
    EXPECT_DOUBLE_EQ(player.currentTime(), 0.0);
    EXPECT_DOUBLE_EQ(player.duration(), 2.0);
    playUntilPast(0.05);  // the earlier song still plays

    player.unload();
    EXPECT_DOUBLE_EQ(player.duration(), 0.0);
    player.play();
    EXPECT_FALSE(player.isPlaying());
}

TEST_F(AudioPlayerTest, TapHandsOutTheSoundThatPlaysWithTheTimeItIsHeard) {
    std::mutex lock;
    std::vector<float> tapped;
    double firstHeard = -1;
    int channels = 0;
    player.setTap([&](const PcmBuffer& buffer, double hostTime) {
        std::lock_guard guard(lock);
        if (firstHeard < 0) firstHeard = hostTime;
        channels = buffer.channels;
        for (int i = 0; i < buffer.frames; ++i) {
            for (int c = 0; c < buffer.channels; ++c) tapped.push_back(buffer.at(i, c));
        }
    });
    load("long.wav");
    const double started = hostSeconds();
    player.play();
    ASSERT_TRUE(pumpUntil([&] {
        std::lock_guard guard(lock);
        return tapped.size() >= 2 * 22050;
    }));
    player.setTap({});
    player.stop();

    auto opened = AudioFile::open(file("long.wav"), AudioFile::Channels::monoOrStereo);
    auto& reference = *std::get<std::unique_ptr<AudioFile>>(opened);
    std::vector<float> expected(2 * 22050);
    ASSERT_EQ(reference.read(expected.data(), 22050), 22050);
    std::lock_guard guard(lock);
    EXPECT_EQ(channels, 2);
    ASSERT_GE(tapped.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), tapped.begin()));
    EXPECT_GE(firstHeard, started);

    double handed = -1;
    const float sample = 0.5f;
    AudioPlayer::forwardTapBuffer(PcmBuffer{&sample, 1, 1, 44100, true}, 100.0, 0.25,
                                  [&](const PcmBuffer&, double hostTime) { handed = hostTime; });
    EXPECT_DOUBLE_EQ(handed, 100.25);
}

// The test server's null sink may start a stream's sound late, by up to two seconds: the clock waits
// for the sound, and each tapped block is stamped with when the clock reaches it, so a frame drawn at
// the clock's time and the sound recorded from the tap stay in step.
TEST_F(AudioPlayerTest, TheTapStampsEachBlockWithTheMomentTheClockReachesIt) {
    std::mutex lock;
    std::vector<std::pair<double, double>> stamps;  // song seconds of a block's first frame, host time
    std::int64_t handed = 0;
    player.setTap([&](const PcmBuffer& buffer, double hostTime) {
        std::lock_guard guard(lock);
        stamps.emplace_back(static_cast<double>(handed) / buffer.sampleRate, hostTime);
        handed += buffer.frames;
    });
    load("long.wav");
    player.play();
    // The clock is read between two readings of the host clock, and a reading kept only when the two are
    // within a millisecond: a test thread put off the CPU between them (a busy machine) would otherwise
    // pair the clock with a later host time than the one it was read at.
    std::vector<std::pair<double, double>> clock;  // host time, the clock then
    ASSERT_TRUE(pumpUntil(
        [&] {
            const double before = hostSeconds();
            const double t = player.currentTime();
            const double after = hostSeconds();
            if (after - before < 0.001) clock.emplace_back((before + after) / 2, t);
            return t > 1.5;
        },
        8));
    player.setTap({});
    player.stop();

    std::lock_guard guard(lock);
    ASSERT_FALSE(stamps.empty());
    // The readings far off are counted rather than the worst taken: on a machine busy with other work
    // the sound thread is now and then put off the CPU between handing a block over and stamping it.
    int compared = 0, far = 0;
    for (const auto& [host, t] : clock) {
        if (t < 0.05 || t >= stamps.back().first) continue;
        auto block = std::upper_bound(stamps.begin(), stamps.end(), std::pair(t, HUGE_VAL)) - 1;
        const double heard = block->second + (t - block->first);
        far += std::abs(heard - host) >= 0.03 ? 1 : 0;
        ++compared;
    }
    EXPECT_GT(compared, 100);
    EXPECT_LE(far, compared / 20) << "readings 30 ms or more between the clock and the tap's stamp of the "
                                     "same sound, of "
                                  << compared;
}

}  // namespace
}  // namespace tessaron
