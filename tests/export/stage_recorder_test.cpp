// The movie writer, read back with ffprobe and ffmpeg: codecs, containers, colour tags and metadata of
// each kind, frames in order and upright, sound from the first frame, the live path's timing, and how
// waits give up.
#include "export/stage_recorder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include "export/export_test_frames.h"
#include "platform/media/movie_encoder.h"

namespace tessaron {
namespace {

namespace fs = std::filesystem;

class StageRecorderTest : public ExportWriterTest {
protected:
    StageRecorder::Options options(VideoKind kind, int fps = 30, bool sound = true) {
        StageRecorder::Options o;
        o.folder = xdg.root();
        o.stageWidth = 1600;
        o.stageHeight = 900;
        o.fps = fps;
        o.kind = kind;
        o.sound = sound;
        o.title = "Night Drive";
        o.artist = "";
        return o;
    }
};

TEST(StageRecorderEncoding, CodecContainerAndRateFollowKindSizeAndFps) {
    const struct {
        VideoKind kind;
        int width, height, fps;
        bool hevc, prores;
        const char* extension;
        std::optional<std::int64_t> rate;
    } cases[] = {
        {VideoKind::mp4, 1920, 1080, 60, false, false, "mp4", 30'000'000},
        {VideoKind::mp4, 1920, 1080, 30, false, false, "mp4", 20'000'000},
        {VideoKind::mp4, 3840, 2160, 60, true, false, "mp4", 90'000'000},
        {VideoKind::hevc, 1920, 1080, 30, true, false, "mov", 12'000'000},
        {VideoKind::hevc, 1080, 1920, 60, true, false, "mov", 18'000'000},
        {VideoKind::hevc, 3840, 2160, 30, true, false, "mov", 60'000'000},
        {VideoKind::proRes, 3840, 2160, 60, false, true, "mov", std::nullopt},
    };
    for (const auto& c : cases) {
        const StageRecorder::Encoding e = StageRecorder::encoding(c.kind, c.width, c.height, c.fps);
        EXPECT_EQ(e.hevc, c.hevc) << enumName(c.kind) << c.width;
        EXPECT_EQ(e.prores, c.prores);
        EXPECT_STREQ(e.extension, c.extension);
        EXPECT_EQ(e.bitRate, c.rate) << enumName(c.kind) << c.width << "@" << c.fps;
    }
}

TEST_F(StageRecorderTest, NoRecorderForImageKindsOrAnEmptyStage) {
    for (VideoKind kind : {VideoKind::gif, VideoKind::still, VideoKind::frames})
        EXPECT_EQ(StageRecorder::make(options(kind)), nullptr) << enumName(kind);
    StageRecorder::Options o = options(VideoKind::mp4);
    o.stageHeight = 0;
    EXPECT_EQ(StageRecorder::make(o), nullptr);
}

TEST_F(StageRecorderTest, AnExportWritesEveryFrameInOrderUprightWithSoundFromZero) {
    auto recorder = StageRecorder::make(options(VideoKind::mp4, 30));
    ASSERT_TRUE(recorder);
    EXPECT_EQ(recorder->url().extension(), ".mp4");
    EXPECT_EQ(recorder->url().filename().string().rfind("Tessaron-", 0), 0u);
    EXPECT_FALSE(recorder->started());
    EXPECT_FALSE(recorder->appendSound(tone(0, 4800)));  // no frame yet: no timeline to lay it on
    for (int i = 0; i < 60; ++i) {
        SinkFrame frame = recorder->nextFrame();
        ASSERT_TRUE(frame);
        draw(frame, i);
        recorder->write(frame, i / 30.0);
        if (i % 10 == 0) {
            EXPECT_TRUE(recorder->appendSound(tone(i * 1600, 16000)));
        }
    }
    EXPECT_TRUE(recorder->started());
    recorder->finishVideo();
    recorder->finishSound();
    const std::optional<fs::path> url = finishAndWait(*recorder);
    ASSERT_EQ(url, recorder->url());
    EXPECT_EQ(recorder->failure(), std::nullopt);

    const Json probed = probe(*url);
    const Json* video = stream(probed, "video");
    ASSERT_TRUE(video) << probed.dump();
    EXPECT_EQ((*video)["codec_name"], "h264");
    EXPECT_EQ((*video)["profile"], "High");
    EXPECT_EQ((*video)["width"], 1920);
    EXPECT_EQ((*video)["height"], 1080);
    EXPECT_EQ((*video)["nb_read_frames"], "60");
    EXPECT_NEAR(std::stod((*video)["duration"].get<std::string>()), 2.0, 0.01);
    for (const char* tag : {"color_space", "color_transfer", "color_primaries"})
        EXPECT_EQ((*video)[tag], "bt709") << tag;
    EXPECT_EQ((*video)["color_range"], "tv");
    const Json* audio = stream(probed, "audio");
    ASSERT_TRUE(audio);
    EXPECT_EQ((*audio)["codec_name"], "aac");
    EXPECT_EQ((*audio)["sample_rate"], "48000");
    EXPECT_EQ((*audio)["channels"], 2);
    EXPECT_NEAR(std::stod((*audio)["start_time"].get<std::string>()), 0.0, 0.03);
    const Json& tags = probed["format"]["tags"];
    EXPECT_EQ(tags["title"], "Night Drive");
    EXPECT_FALSE(tags.contains("artist"));  // an empty artist writes none
    EXPECT_EQ(tags["comment"].get<std::string>().rfind("Tessaron ", 0), 0u);

    // Each frame read back small: red above blue, and the grey of its index in the left quarter.
    const std::string rgb =
        run("ffmpeg -v error -i '" + url->string() + "' -vf scale=64:36 -f rawvideo -pix_fmt rgb24 -");
    ASSERT_EQ(rgb.size(), 60u * 64 * 36 * 3);
    auto at = [&](int frame, int x, int y, int c) {
        return static_cast<int>(
            static_cast<unsigned char>(rgb[((static_cast<std::size_t>(frame) * 36 + y) * 64 + x) * 3 + c]));
    };
    for (int i = 0; i < 60; ++i) {
        EXPECT_GT(at(i, 48, 6, 0), 200) << i;  // top right: red
        EXPECT_LT(at(i, 48, 6, 2), 60) << i;
        EXPECT_GT(at(i, 48, 30, 2), 200) << i;  // bottom right: blue
        EXPECT_LT(at(i, 48, 30, 0), 60) << i;
        EXPECT_NEAR(at(i, 4, 18, 1), 20 + 3 * i, 6) << i;
    }
}

TEST_F(StageRecorderTest, HevcAndProResFilesAreTaggedAndTitled) {
    const struct {
        VideoKind kind;
        const char* codec;
        const char* tag;
    } cases[] = {{VideoKind::hevc, "hevc", "hvc1"}, {VideoKind::proRes, "prores", "apcn"}};
    for (const auto& c : cases) {
        StageRecorder::Options o = options(c.kind, 30, false);
        o.artist = "Kite";
        auto recorder = StageRecorder::make(o);
        ASSERT_TRUE(recorder) << enumName(c.kind);
        EXPECT_EQ(recorder->url().extension(), ".mov");
        for (int i = 0; i < 3; ++i) {
            SinkFrame frame = recorder->nextFrame();
            draw(frame, i);
            recorder->write(frame, i / 30.0);
        }
        const std::optional<fs::path> url = finishAndWait(*recorder);
        ASSERT_TRUE(url) << recorder->failure().value_or("");
        const Json probed = probe(*url);
        const Json* video = stream(probed, "video");
        ASSERT_TRUE(video);
        EXPECT_EQ((*video)["codec_name"], c.codec);
        EXPECT_EQ((*video)["codec_tag_string"], c.tag);
        EXPECT_EQ((*video)["color_primaries"], "bt709");
        EXPECT_EQ(stream(probed, "audio"), nullptr);
        EXPECT_EQ(probed["format"]["tags"]["artist"], "Kite");
    }
}

TEST_F(StageRecorderTest, FramesComeFromABoundedPoolAndGoBackWhenReleased) {
    auto recorder = StageRecorder::make(options(VideoKind::mp4, 30, false));
    ASSERT_TRUE(recorder);
    std::vector<SinkFrame> held;
    while (SinkFrame frame = recorder->nextFrame()) {
        EXPECT_EQ(frame->width(), 1920);
        EXPECT_EQ(frame->height(), 1080);
        held.push_back(frame);
        ASSERT_LT(held.size(), 100u);
    }
    EXPECT_GE(held.size(), 2u);
    const gl::RecordFrame* first = held.front().get();
    held.erase(held.begin());
    EXPECT_EQ(recorder->nextFrame().get(), first);
}

// The nice value of each of this process's threads whose name starts with `prefix`.
std::vector<int> threadNiceValues(const std::string& prefix) {
    std::vector<int> values;
    for (const fs::directory_entry& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        if (stat.compare(open + 1, prefix.size(), prefix) != 0) continue;
        std::istringstream fields(stat.substr(close + 2));
        std::vector<std::string> after((std::istream_iterator<std::string>(fields)),
                                       std::istream_iterator<std::string>());
        if (after.size() > 16) values.push_back(std::stoi(after[16]));  // the 17th after the name
    }
    return values;
}

TEST_F(StageRecorderTest, TheEncoderRunsBelowTheDrawingsPriority) {
    errno = 0;
    const int callerNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    ASSERT_EQ(errno, 0);
    auto recorder = StageRecorder::make(options(VideoKind::mp4, 30, false));
    ASSERT_TRUE(recorder);
    // The queue's thread and x264's workers, all of them below the caller, which keeps its own priority.
    const std::vector<int> encoders = threadNiceValues("tessaron.encode");
    EXPECT_GE(encoders.size(), 2u);
    for (int nice : encoders) EXPECT_GT(nice, std::min(callerNice, 9));
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), callerNice);
    EXPECT_EQ(finishAndWait(*recorder), std::nullopt);
}

TEST_F(StageRecorderTest, FinishWithoutAFrameLeavesNothing) {
    auto recorder = StageRecorder::make(options(VideoKind::mp4, 30, false));
    ASSERT_TRUE(recorder);
    EXPECT_TRUE(fs::exists(recorder->url()));
    SinkFrame frame = recorder->nextFrame();
    draw(frame, 0);
    EXPECT_FALSE(recorder->appendSound(tone(0, 480)));  // no sound track
    recorder->finishSound();
    EXPECT_EQ(finishAndWait(*recorder), std::nullopt);
    EXPECT_FALSE(fs::exists(recorder->url()));
    recorder->write(frame, 0);  // too late: ignored
    EXPECT_FALSE(recorder->started());
    EXPECT_EQ(recorder->nextFrame(), nullptr);
}

TEST_F(StageRecorderTest, WaitsGiveUpOnAStuckEncoderAStopAndAFailure) {
    auto recorder = StageRecorder::make(options(VideoKind::mp4, 30, true));
    ASSERT_TRUE(recorder);
    recorder->setWaitLimit(0.3);
    recorder->encoderForTesting().holdForTesting(true);
    SinkFrame frame = recorder->nextFrame();
    draw(frame, 0);
    for (int i = 0; i < 3 && !recorder->failure(); ++i) recorder->write(frame, i / 30.0);
    EXPECT_EQ(recorder->failure(), "the encoder stopped taking frames");

    // Once failed, waits give up at once, and the first text stays.
    const auto before = std::chrono::steady_clock::now();
    recorder->write(frame, 1.0);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(200));

    // A failed writer with frames is still finished; whether its file stays is its caller's choice.
    recorder->encoderForTesting().holdForTesting(false);
    EXPECT_TRUE(finishAndWait(*recorder));

    // A stop lets a waiting write and a waiting appendSound go at once.
    auto second = StageRecorder::make(options(VideoKind::mp4, 30, true));
    ASSERT_TRUE(second);
    second->setWaitLimit(1000);
    second->encoderForTesting().holdForTesting(true);
    SinkFrame other = second->nextFrame();
    draw(other, 0);
    second->write(other, 0);
    EXPECT_TRUE(second->appendSound(tone(0, 480)));
    EXPECT_TRUE(second->appendSound(tone(480, 480)));
    second->write(other, 0.1);
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        second->stop();
    });
    second->write(other, 0.2);  // the queue is full: waits until the stop
    stopper.join();
    EXPECT_TRUE(second->stopped());
    EXPECT_FALSE(second->appendSound(tone(960, 480)));
    EXPECT_EQ(second->failure(), std::nullopt);
    second->encoderForTesting().holdForTesting(false);
    EXPECT_TRUE(finishAndWait(*second));
}

TEST_F(StageRecorderTest, LiveFramesEachTakeOneFramesShareOfTheRateAcrossAGap) {
    // A busy machine drops frames; the frame before a gap must not be given the bits of the whole gap,
    // which would make it slower to encode and the next gap longer still.
    StageRecorder::Options o = options(VideoKind::mp4, 30, false);
    o.realtime = true;
    auto recorder = StageRecorder::make(o);
    ASSERT_TRUE(recorder);
    for (int i = 0; i < 12; ++i) {
        const double at = 100.0 + i / 30.0 + (i >= 8 ? 2.0 : 0.0);  // two seconds missing before the ninth
        SinkFrame frame;
        for (int tries = 0; !frame && tries < 500; ++tries) {
            frame = recorder->nextFrame();
            if (!frame) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(frame);
        draw(frame, i);
        recorder->appendFrame(frame, at);
        frame.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(150));  // time for the encoder to take it
    }
    const std::optional<fs::path> url = finishAndWait(*recorder);
    ASSERT_TRUE(url);
    std::map<double, double> sizes;  // bytes by time
    std::istringstream packets(
        run("ffprobe -v error -select_streams v -show_entries packet=pts_time,size -of csv=p=0 '" +
            url->string() + "'"));
    for (std::string line; std::getline(packets, line);) {
        const std::size_t comma = line.find(',');
        if (comma != std::string::npos)
            sizes[std::stod(line.substr(0, comma))] = std::stod(line.substr(comma + 1));
    }
    // A frame the encoder had no room for is dropped, as live frames are; those after the gap keep their
    // own times.
    ASSERT_GE(sizes.size(), 4u);
    const auto afterGap = sizes.lower_bound(2.2);
    ASSERT_NE(afterGap, sizes.end());
    const double step = (afterGap->first - 2.0) * 30.0;
    EXPECT_NEAR(step, std::round(step), 0.1) << afterGap->first;
    // At 20 Mbit/s and 30 frames a second a frame's share is about 83 kB; the frame before the gap, which
    // lasts until the next, would be given 2.5 MB or more. The flat frames need far less than their share,
    // and nothing pads them up to it.
    double total = 0;
    for (const auto& [at, bytes] : sizes) {
        EXPECT_LT(bytes, 300'000.0) << "the frame at " << at << " s";
        total += bytes;
    }
    EXPECT_LT(total, 0.2 * 83'000.0 * static_cast<double>(sizes.size()));
    // A dozen frames over 2.4 s: the rate the recording says is the one the file holds, not the 30 asked.
    const double length = sizes.rbegin()->first + 1.0 / 30;
    EXPECT_NEAR(recorder->fileFps(), static_cast<double>(sizes.size()) / length, 1.0);
    EXPECT_EQ(recorder->fps(), 30);
}

TEST_F(StageRecorderTest, ALiveRecordingAtUnevenTimesShowsItsLastFrame) {
    // A slow machine hands frames over at uneven times, far apart; the picture must run until the last
    // one has had its frame's share, not stop short of it.
    StageRecorder::Options o = options(VideoKind::mp4, 30, false);
    o.realtime = true;
    auto recorder = StageRecorder::make(o);
    ASSERT_TRUE(recorder);
    const double times[] = {0.0, 0.61, 1.45, 1.9, 2.95, 3.4, 4.6, 5.05, 6.2, 6.9, 7.66};
    int index = 0;
    for (const double at : times) {
        SinkFrame frame;
        for (int tries = 0; !frame && tries < 500; ++tries) {
            frame = recorder->nextFrame();
            if (!frame) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(frame);
        draw(frame, index++);
        recorder->appendFrame(frame, 50.0 + at);
        frame.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    const std::optional<fs::path> url = finishAndWait(*recorder);
    ASSERT_TRUE(url);
    const Json probed = probe(*url);
    const Json* video = stream(probed, "video");
    ASSERT_TRUE(video) << probed.dump();
    const int frames = std::stoi((*video)["nb_read_frames"].get<std::string>());
    std::istringstream shown(
        run("ffprobe -v error -select_streams v -show_entries frame=pts_time -of csv=p=0 '" + url->string() +
            "'"));
    double last = 0;
    for (std::string line; std::getline(shown, line);)
        if (!line.empty()) last = std::max(last, std::stod(line));
    EXPECT_GE(frames, 4);  // a frame the encoder had no room for is dropped
    EXPECT_GT(last, 4.0);
    // The track lasts until the last frame has been shown for one frame's share of the rate.
    EXPECT_NEAR(std::stod((*video)["duration"].get<std::string>()), last + 1.0 / 30, 0.02) << probed.dump();
    EXPECT_NEAR(std::stod(probed["format"]["duration"].get<std::string>()), last + 1.0 / 30, 0.02);
}

TEST_F(StageRecorderTest, LiveSoundStartsWithTheFirstFrameAndKeepsStepAcrossAGap) {
    StageRecorder::Options o = options(VideoKind::mp4, 30, true);
    o.realtime = true;
    auto recorder = StageRecorder::make(o);
    ASSERT_TRUE(recorder);
    // One second of a loud 44.1 kHz mono tone, before any frame: dropped.
    std::vector<float> loud(44100);
    for (std::size_t i = 0; i < loud.size(); ++i) loud[i] = 0.5f * static_cast<float>(std::sin(i * 0.02));
    PcmBuffer pcm{loud.data(), 44100, 1, 44100, true};
    recorder->appendPCM(pcm, 99.0);
    for (int i = 0; i < 60; ++i) {
        SinkFrame frame = recorder->nextFrame();
        if (!frame) continue;  // every pooled frame is with the encoder: dropped, as live frames are
        draw(frame, i);
        recorder->appendFrame(frame, 100.0 + i / 30.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Sound from 100.5 s to 101.5 s on the host clock: half a second of silence before it in the file.
    recorder->appendPCM(pcm, 100.5);
    const std::optional<fs::path> url = finishAndWait(*recorder);
    ASSERT_TRUE(url);
    const std::string pcmOut =
        run("ffmpeg -v error -i '" + url->string() + "' -vn -f s16le -ac 1 -ar 1000 -");
    const std::size_t samples = pcmOut.size() / 2;
    ASSERT_GT(samples, 1400u);
    auto loudness = [&](std::size_t from, std::size_t to) {
        double sum = 0;
        for (std::size_t i = from; i < to; ++i)
            sum += std::abs(reinterpret_cast<const std::int16_t*>(pcmOut.data())[i]);
        return sum / static_cast<double>(to - from);
    };
    EXPECT_LT(loudness(20, 480), 50.0);      // the sound before the first frame was not written
    EXPECT_GT(loudness(550, 1450), 2000.0);  // the tone sits at 0.5 s to 1.5 s
}

// The encoder held up (a frame taking its time on a busy machine) loses no live sound: one second of a
// tone handed over in 10-ms blocks meanwhile is all in the file.
TEST_F(StageRecorderTest, LiveSoundWaitsForABusyEncoderWithoutGaps) {
    StageRecorder::Options o = options(VideoKind::mp4, 30, true);
    o.realtime = true;
    auto recorder = StageRecorder::make(o);
    ASSERT_TRUE(recorder);
    SinkFrame frame = recorder->nextFrame();
    draw(frame, 0);
    recorder->appendFrame(frame, 100.0);
    recorder->encoderForTesting().holdForTesting(true);
    std::vector<float> block(480);
    for (int b = 0; b < 100; ++b) {
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = 0.5f * static_cast<float>(std::sin((b * 480 + static_cast<double>(i)) * 0.05));
        recorder->appendPCM(PcmBuffer{block.data(), 480, 1, 48000, true}, 100.0 + b * 0.01);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the blocks reach the held encoder
    recorder->encoderForTesting().holdForTesting(false);
    SinkFrame last = recorder->nextFrame();
    ASSERT_TRUE(last);
    draw(last, 1);
    recorder->appendFrame(last, 101.0);
    const std::optional<fs::path> url = finishAndWait(*recorder);
    ASSERT_TRUE(url);
    const std::string pcmOut =
        run("ffmpeg -v error -i '" + url->string() + "' -vn -f s16le -ac 1 -ar 1000 -");
    const auto* samples = reinterpret_cast<const std::int16_t*>(pcmOut.data());
    ASSERT_GE(pcmOut.size() / 2, 990u);
    for (std::size_t from = 20; from + 100 <= 980; from += 100) {
        double sum = 0;
        for (std::size_t i = from; i < from + 100; ++i) sum += std::abs(samples[i]);
        EXPECT_GT(sum / 100, 2000.0) << "a gap at " << from << " ms";
    }
}

}  // namespace
}  // namespace tessaron
