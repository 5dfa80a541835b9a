// Pictures into upright RGBA: scaling to the longest side, orientation (EXIF in JPEG, rotation and
// mirroring in HEIC and HEIF), premultiplied alpha, and the refusals (a header asking for too many
// pixels, a cut-off HEIC, a file that is not a picture, a named pipe, a device, a file far too large).
#include "platform/media/picture_decoder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

extern "C" {
#include <libavutil/crc.h>
}

#include <array>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/core/guarded_file.h"
#include "platform/media/heif_picture.h"
#include "testkit/heif_files.h"
#include "testkit/media_files.h"
#include "testkit/temp_xdg.h"

namespace tessaron {
namespace {

using testkit::runFfmpeg;
using testkit::shellQuoted;

enum class Colour { red, blue, green, white, other };

Colour colourAt(const RgbaImage& image, int x, int y) {
    const std::uint8_t* p = image.pixel(x, y);
    const bool r = p[0] > 160, g = p[1] > 160, b = p[2] > 160;
    if (r && g && b) return Colour::white;
    if (r && !g && !b) return Colour::red;
    if (!r && !g && b) return Colour::blue;
    if (!r && g && !b) return Colour::green;
    return Colour::other;
}

class PictureDecoderTest : public ::testing::Test {
protected:
    testkit::TempXdg m_xdg;
};

TEST_F(PictureDecoderTest, LongSideIsHeldTo4096) {
    const auto path = m_xdg.root() / "wide.png";
    ASSERT_TRUE(runFfmpeg("-f lavfi -i color=c=red:s=8000x2000 -frames:v 1 " + shellQuoted(path)));
    const auto image = decodePicture(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 4096);
    EXPECT_EQ(image->height, 1024);
    EXPECT_EQ(colourAt(*image, 2000, 500), Colour::red);

    // A small picture keeps its size.
    const auto small = m_xdg.root() / "small.bmp";
    ASSERT_TRUE(runFfmpeg("-f lavfi -i color=c=blue:s=30x20 -frames:v 1 " + shellQuoted(small)));
    const auto kept = decodePicture(small);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->width, 30);
    EXPECT_EQ(kept->height, 20);
}

// Where the stored picture's corners must show once its orientation is applied: a JPEG's EXIF tag, or a
// HEIC's or HEIF's rotation and mirroring.
TEST_F(PictureDecoderTest, OrientationComesOutUpright) {
    struct Case {
        int orientation;
        Colour topLeft, topRight, bottomLeft, bottomRight;
    };
    // Stored: red top left, blue top right, green bottom left, white bottom right.
    const std::array<Case, 8> cases{{
        {1, Colour::red, Colour::blue, Colour::green, Colour::white},
        {2, Colour::blue, Colour::red, Colour::white, Colour::green},
        {3, Colour::white, Colour::green, Colour::blue, Colour::red},
        {4, Colour::green, Colour::white, Colour::red, Colour::blue},
        {5, Colour::red, Colour::green, Colour::blue, Colour::white},
        {6, Colour::green, Colour::red, Colour::white, Colour::blue},
        {7, Colour::white, Colour::blue, Colour::green, Colour::red},
        {8, Colour::blue, Colour::white, Colour::red, Colour::green},
    }};
    for (const Case& c : cases) {
        for (const std::string extension : {".JPG", c.orientation % 2 ? ".heic" : ".HEIF"}) {
            SCOPED_TRACE(std::to_string(c.orientation) + extension);
            const auto path = m_xdg.root() / ("turned" + std::to_string(c.orientation) + extension);
            ASSERT_TRUE(extension == ".JPG" ? testkit::makeOrientedJpeg(path, c.orientation)
                                            : testkit::makeOrientedHeif(path, c.orientation));
            for (RowOrder rows : {RowOrder::topFirst, RowOrder::bottomFirst}) {
                const auto image = decodePicture(path, rows);
                ASSERT_TRUE(image);
                const bool sideways = c.orientation >= 5;
                EXPECT_EQ(image->width, sideways ? 16 : 32);
                EXPECT_EQ(image->height, sideways ? 32 : 16);
                const int w = image->width, h = image->height;
                EXPECT_EQ(colourAt(*image, 2, 2), c.topLeft);
                EXPECT_EQ(colourAt(*image, w - 3, 2), c.topRight);
                EXPECT_EQ(colourAt(*image, 2, h - 3), c.bottomLeft);
                EXPECT_EQ(colourAt(*image, w - 3, h - 3), c.bottomRight);
            }
        }
    }
}

TEST_F(PictureDecoderTest, TransparencyIsPremultiplied) {
    const auto path = m_xdg.root() / "half.png";
    ASSERT_TRUE(runFfmpeg("-f lavfi -i color=c=red@0.5:s=8x8,format=rgba -frames:v 1 " + shellQuoted(path)));
    const auto image = decodePicture(path);
    ASSERT_TRUE(image);
    const std::uint8_t* p = image->pixel(4, 4);
    EXPECT_NEAR(p[3], 128, 2);
    EXPECT_NEAR(p[0], p[3], 2);  // full red at half cover
    EXPECT_EQ(p[1], 0);
}

// A PNG whose header claims 50000 × 50000 pixels: refused from the header, before any buffer for it is
// made (decoding it would ask for 10 GB).
TEST_F(PictureDecoderTest, HugeHeaderIsRefusedUnread) {
    const auto path = m_xdg.root() / "huge.png";
    ASSERT_TRUE(runFfmpeg("-f lavfi -i color=c=red:s=4x4 -frames:v 1 " + shellQuoted(path)));
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    in.close();
    // IHDR: length (4), "IHDR" at 12, width at 16, height at 20, CRC over type and data at 29.
    ASSERT_GT(bytes.size(), 33u);
    for (int at : {16, 20}) {
        const std::uint32_t size = 50000;
        for (int b = 0; b < 4; ++b) bytes[at + b] = static_cast<std::uint8_t>(size >> (24 - 8 * b));
    }
    const std::uint32_t crc =
        av_crc(av_crc_get_table(AV_CRC_32_IEEE_LE), 0xFFFFFFFFu, bytes.data() + 12, 17) ^ 0xFFFFFFFFu;
    for (int b = 0; b < 4; ++b) bytes[29 + b] = static_cast<std::uint8_t>(crc >> (24 - 8 * b));
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    EXPECT_FALSE(decodePicture(path));
    // The same budget refuses a real picture above it.
    const auto wide = m_xdg.root() / "wide.png";
    ASSERT_TRUE(runFfmpeg("-f lavfi -i color=c=red:s=400x300 -frames:v 1 " + shellQuoted(wide)));
    EXPECT_FALSE(decodePicture(wide, RowOrder::topFirst, PictureLimits{4096, 100'000, 10}));
    EXPECT_TRUE(decodePicture(wide, RowOrder::topFirst, PictureLimits{4096, 200'000, 10}));
}

// HEIC inside the limits of every picture: scaled to the longest side, and refused when its header
// claims 20000 × 20000 pixels (before its picture is decoded) or more than the pixel budget; a cut-off
// one gives nothing.
TEST_F(PictureDecoderTest, HeifLimits) {
    const auto huge = m_xdg.root() / "huge.heic";
    ASSERT_TRUE(testkit::makeOrientedHeif(huge));
    ASSERT_TRUE(decodePicture(huge));
    ASSERT_TRUE(testkit::claimHeifSize(huge, 20000, 20000));
    EXPECT_FALSE(decodePicture(huge));

    const auto whole = m_xdg.root() / "whole.heic";
    ASSERT_TRUE(testkit::makeOrientedHeif(whole));
    EXPECT_FALSE(decodePicture(whole, RowOrder::topFirst, PictureLimits{4096, 500, 10}));
    EXPECT_TRUE(decodePicture(whole, RowOrder::topFirst, PictureLimits{4096, 512, 10}));
    const auto small = decodePicture(whole, RowOrder::topFirst, PictureLimits{16, 512, 10});
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width, 16);
    EXPECT_EQ(small->height, 8);
    EXPECT_EQ(colourAt(*small, 2, 2), Colour::red);
    const auto size = std::filesystem::file_size(whole);
    for (const auto keep : {size / 2, size - 40}) {
        const auto cut = m_xdg.root() / ("cut" + std::to_string(keep) + ".heic");
        std::filesystem::copy_file(whole, cut);
        std::filesystem::resize_file(cut, keep);
        EXPECT_FALSE(decodePicture(cut)) << keep << " of " << size << " bytes";
    }
}

TEST_F(PictureDecoderTest, WhatIsNoPictureGivesNothing) {
    const auto text = m_xdg.root() / "notes.jpg";
    testkit::writeText(text, "not a picture at all");
    EXPECT_FALSE(decodePicture(text));
    EXPECT_FALSE(decodePicture(m_xdg.root() / "missing.png"));
    EXPECT_FALSE(decodePicture(m_xdg.root()));  // a folder
}

// A named pipe (with no writer, so any open or read of it would block for good), a device behind a link
// and a picture larger than any real one are refused before either library opens them, the HEIF check
// included.
TEST_F(PictureDecoderTest, SpecialAndHugeFilesAreRefusedUnopened) {
    const auto pipe = m_xdg.root() / "pipe.heic";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto zero = m_xdg.root() / "zero.png";
    std::filesystem::create_symlink("/dev/zero", zero);
    const auto huge = m_xdg.root() / "huge.png";
    runFfmpeg("-f lavfi -i color=red:s=8x8 -frames:v 1 " + shellQuoted(huge.string()));
    ASSERT_TRUE(decodePicture(huge));
    std::filesystem::resize_file(huge, guardedByteLimit(GuardedKind::picture) + 1);
    for (const auto& file : {pipe, zero, huge}) {
        SCOPED_TRACE(file.filename().string());
        EXPECT_FALSE(isHeifFile(file));
        EXPECT_FALSE(decodePicture(file));
    }
}

}  // namespace
}  // namespace tessaron
