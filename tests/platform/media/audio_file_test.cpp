// Song files through FFmpeg: the length worked out at opening matches what decoding really gives for every
// format a song comes in, seeking lands on the exact frame, and files that are no audio (special files
// included) fail to open at once.
#include "platform/media/audio_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/media/media_tags.h"
#include "testkit/temp_xdg.h"

namespace tessaron {
namespace {

namespace fs = std::filesystem;

void run(const std::string& command) {
    ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
}

std::unique_ptr<AudioFile> openOrFail(const fs::path& path, AudioFile::Channels channels) {
    auto opened = AudioFile::open(path, channels);
    if (auto* error = std::get_if<MediaError>(&opened)) {
        ADD_FAILURE() << path << ": " << error->message;
        return nullptr;
    }
    return std::move(std::get<std::unique_ptr<AudioFile>>(opened));
}

std::vector<float> readAll(AudioFile& file) {
    std::vector<float> all, chunk(4096 * file.channels());
    int got = 0;
    while ((got = file.read(chunk.data(), 4096)) > 0) {
        all.insert(all.end(), chunk.begin(), chunk.begin() + got * file.channels());
    }
    EXPECT_EQ(got, 0);
    return all;
}

class AudioFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        wav = xdg.root() / "song.wav";
        // 10.5 s of two tones at 44.1 kHz stereo, an uneven length on purpose.
        run("sox -n -r 44100 -c 2 '" + wav.string() + "' synth 10.5 sine 440 sine 660");
    }
    testkit::TempXdg xdg;
    fs::path wav;
};

TEST_F(AudioFileTest, LengthMatchesTheDecodedFramesInEveryFormat) {
    struct Case {
        const char* name;
        const char* options;
    };
    const Case cases[] = {
        {"song.flac", ""},
        {"song.ogg", "-c:a libvorbis"},
        {"song.opus", "-c:a libopus"},
        {"song.mp3", ""},
        {"headerless.mp3", "-write_xing 0"},  // FFmpeg can only guess this one's
                                              // length from its bit rate
        {"song.aac", "-f adts"},              // likewise
        {"song.m4a", ""},
    };
    for (const Case& c : cases) {
        const fs::path path = xdg.root() / c.name;
        run("ffmpeg -y -i '" + wav.string() + "' " + c.options + " '" + path.string() + "'");
        auto file = openOrFail(path, AudioFile::Channels::monoOrStereo);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->channels(), 2) << c.name;
        const std::int64_t decoded = static_cast<std::int64_t>(readAll(*file).size()) / 2;
        EXPECT_EQ(file->length(), decoded) << c.name;
        // Every format keeps the 10.5 s within a frame of audio (codec priming aside).
        EXPECT_NEAR(decoded / file->sampleRate(), 10.5, 0.05) << c.name;
    }
}

TEST_F(AudioFileTest, WavReadsExactlyAndMixesChannelsEvenly) {
    auto stereo = openOrFail(wav, AudioFile::Channels::monoOrStereo);
    auto mono = openOrFail(wav, AudioFile::Channels::mono);
    ASSERT_TRUE(stereo && mono);
    EXPECT_EQ(stereo->length(), 463050);
    EXPECT_EQ(stereo->fileChannels(), 2);
    EXPECT_EQ(stereo->sampleRate(), 44100);
    EXPECT_EQ(mono->channels(), 1);
    const auto both = readAll(*stereo);
    const auto mixed = readAll(*mono);
    ASSERT_EQ(both.size(), 2 * mixed.size());
    for (std::size_t i = 0; i < mixed.size(); i += 997) {
        EXPECT_NEAR(mixed[i], 0.5f * (both[2 * i] + both[2 * i + 1]), 1e-6f) << i;
    }
}

// A 5.1 song whose channels all peak at 0.6 comes out in stereo under full scale: the downmix adds the
// centre and the surrounds to each side, and those sums must not clip.
TEST_F(AudioFileTest, ASurroundSongMixedToStereoStaysUnderFullScale) {
    const fs::path six = xdg.root() / "six.flac";
    run("ffmpeg -f lavfi -i \"aevalsrc=0.6*sin(2*PI*110*t):d=2\" -af "
        "\"pan=5.1|FL=c0|FR=c0|FC=c0|LFE=c0|BL=c0|BR=c0\" -c:a flac '" +
        six.string() + "'");
    auto file = openOrFail(six, AudioFile::Channels::monoOrStereo);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->fileChannels(), 6);
    EXPECT_EQ(file->channels(), 2);
    float peak = 0;
    for (const float v : readAll(*file)) peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.3f);  // still the song, not silence
    EXPECT_LE(peak, 1.0f);
}

TEST_F(AudioFileTest, SeekLandsOnTheExactFrame) {
    for (const char* name : {"song.wav", "song.flac"}) {
        const fs::path path = xdg.root() / name;
        if (path != wav) run("ffmpeg -y -i '" + wav.string() + "' '" + path.string() + "'");
        auto file = openOrFail(path, AudioFile::Channels::monoOrStereo);
        ASSERT_TRUE(file);
        const auto all = readAll(*file);
        for (std::int64_t target : {std::int64_t{300000}, std::int64_t{12345}, std::int64_t{0}}) {
            ASSERT_TRUE(file->seek(target));
            EXPECT_EQ(file->position(), target);
            std::vector<float> chunk(2 * 512);
            ASSERT_EQ(file->read(chunk.data(), 512), 512);
            for (int i = 0; i < 1024; ++i) {
                ASSERT_EQ(chunk[i], all[2 * target + i]) << name << " at " << target << " + " << i / 2;
            }
        }
    }
}

// An MP3 read again from its start after a seek gives what it gave when opened: the encoder's delay,
// which decoding drops, is not dropped a second time (an export from 0:00 lost its first 25 ms so, its
// sound running that much ahead of the picture).
TEST_F(AudioFileTest, AnMp3SoughtToItsStartReadsAsOpened) {
    const fs::path mp3 = xdg.root() / "song.mp3";
    run("ffmpeg -y -i '" + wav.string() + "' '" + mp3.string() + "'");
    auto file = openOrFail(mp3, AudioFile::Channels::monoOrStereo);
    ASSERT_TRUE(file);
    const auto all = readAll(*file);
    ASSERT_TRUE(file->seek(0));
    EXPECT_EQ(file->position(), 0);
    std::vector<float> chunk(2 * 4096);
    ASSERT_EQ(file->read(chunk.data(), 4096), 4096);
    int differing = 0;
    for (int i = 0; i < 2 * 4096; ++i) differing += std::abs(chunk[i] - all[i]) > 1e-4f ? 1 : 0;
    EXPECT_EQ(differing, 0);
}

// Files that are no song fail to open, and so do special files dressed as songs, at once: a named pipe
// would block for good, a link to /dev/zero would read without end. Their tags read as nothing.
TEST_F(AudioFileTest, FilesWithoutAudioAndSpecialFilesFailToOpen) {
    const fs::path text = xdg.root() / "notes.mp3";
    std::ofstream(text) << "these are not sounds\n";
    const fs::path picture = xdg.root() / "picture.png";
    run("ffmpeg -y -f lavfi -i color=c=red:s=16x16 -frames:v 1 '" + picture.string() + "'");
    const fs::path pipe = xdg.root() / "song.mp3";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const fs::path zero = xdg.root() / "zero.wav";
    fs::create_symlink("/dev/zero", zero);
    const fs::path folder = xdg.root() / "album.flac";
    fs::create_directory(folder);
    for (const fs::path& path : {text, picture, xdg.root() / "missing.wav", pipe, zero, folder}) {
        auto opened = AudioFile::open(path, AudioFile::Channels::mono);
        ASSERT_TRUE(std::holds_alternative<MediaError>(opened)) << path;
        EXPECT_LT(std::get<MediaError>(opened).code, 0);
        EXPECT_FALSE(std::get<MediaError>(opened).message.empty());
    }
    for (const fs::path& path : {pipe, zero, folder}) EXPECT_FALSE(readMediaTags(path)) << path;
    // A link to a real song is a song.
    const fs::path link = xdg.root() / "linked.wav";
    fs::create_symlink(wav, link);
    EXPECT_TRUE(openOrFail(link, AudioFile::Channels::mono));
    EXPECT_TRUE(readMediaTags(link));
}

}  // namespace
}  // namespace tessaron
