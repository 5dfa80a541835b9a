// Picture and video files for the media and stage tests, made with the ffmpeg command line into a test's own
// folder: a clip that shows its frame number as nine black or white columns, a clip stored sideways with
// a display matrix, pictures with an EXIF orientation, and a reader of the frame number.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tessaron::testkit {

// Single-quotes a path for the shell.
inline std::string shellQuoted(const std::filesystem::path& path) {
    std::string quoted = "'";
    for (char c : path.string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs ffmpeg quietly with `arguments`; true when it succeeded.
inline bool runFfmpeg(const std::string& arguments) {
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments;
    return std::system(command.c_str()) == 0;
}

// The frame counter's geometry: bit k of the frame number is column k (16 pixels wide) of a 144 × 32
// frame, white for 1, black for 0.
constexpr int kCounterWidth = 144;
constexpr int kCounterHeight = 32;
constexpr int kCounterBits = 9;

// A `seconds` long H.264 clip at `fps` frames a second that shows its frame number. Extra ffmpeg output
// options (metadata, say) go in `extra`.
inline bool makeCounterClip(const std::filesystem::path& path, double seconds = 10, int fps = 30,
                            const std::string& extra = "") {
    return runFfmpeg("-f lavfi -i \"nullsrc=s=144x32:r=" + std::to_string(fps) +
                     ":d=" + std::to_string(seconds) +
                     ",format=gray,geq=lum='if(bitand(N\\,pow(2\\,floor(X/16)))\\,235\\,16)'\" "
                     "-pix_fmt yuv420p -c:v libx264 -preset ultrafast -qp 5 -g 30 " +
                     extra + " " + shellQuoted(path));
}

// Reads the frame number back from any pixel accessor `pixel(x, y)` (y from the top) giving RGBA bytes.
template <typename PixelAt>
int counterFrame(PixelAt pixel) {
    int frame = 0;
    for (int bit = 0; bit < kCounterBits; ++bit) {
        const std::uint8_t* p = pixel(bit * 16 + 8, kCounterHeight / 2);
        if (p[0] > 128) frame |= 1 << bit;
    }
    return frame;
}

// The red-left, blue-right 32 × 16 picture that the orientation tests turn.
inline std::string redBlueSource(const std::string& rate = "") {
    return "-f lavfi -i \"color=red:s=32x16" + rate + ",drawbox=x=16:y=0:w=16:h=16:color=blue:t=fill\" ";
}

// A one-second clip of the red-blue picture whose track says: turn it 90° clockwise to show it. The
// display matrix is written into the track header by hand (this ffmpeg cannot set it).
inline bool makeSidewaysClip(const std::filesystem::path& path) {
    if (!runFfmpeg(redBlueSource(":r=30:d=1") + "-pix_fmt yuv420p -c:v libx264 -preset ultrafast -qp 5 " +
                   shellQuoted(path)))
        return false;
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    in.close();
    const std::string tag = "tkhd";
    auto at = std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end());
    if (at == bytes.end()) return false;
    // Version 0 track header: the 3 × 3 matrix starts 44 bytes after the tag.
    const std::size_t matrix = static_cast<std::size_t>(at - bytes.begin()) + 44;
    const std::array<std::int32_t, 9> turned{0, 0x10000, 0, -0x10000, 0, 0, 0, 0, 0x40000000};
    for (std::size_t i = 0; i < 9; ++i) {
        const auto value = static_cast<std::uint32_t>(turned[i]);
        for (int b = 0; b < 4; ++b)
            bytes[matrix + i * 4 + b] = static_cast<char>((value >> (24 - 8 * b)) & 0xff);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A 32 × 16 JPEG with four coloured quadrants (top left red, top right blue, bottom left lime green, bottom
// right white) and an EXIF orientation tag (1…8) written as an APP1 segment after the start marker.
inline bool makeOrientedJpeg(const std::filesystem::path& path, int orientation) {
    if (!runFfmpeg(
            "-f lavfi -i \"color=lime:s=32x16,drawbox=x=0:y=0:w=16:h=8:color=red:t=fill,"
            "drawbox=x=16:y=0:w=16:h=8:color=blue:t=fill,drawbox=x=16:y=8:w=16:h=8:color=white:t=fill\" "
            "-frames:v 1 -q:v 2 " +
            shellQuoted(path)))
        return false;
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    in.close();
    if (bytes.size() < 2) return false;
    // Big-endian TIFF header, one IFD entry: tag 0x0112 (Orientation), SHORT, count 1.
    const std::vector<std::uint8_t> tiff{
        'M',  'M',  0, 42, 0, 0, 0, 8, 0, 1,
        0x01, 0x12, 0, 3,  0, 0, 0, 1, 0, static_cast<std::uint8_t>(orientation),
        0,    0,    0, 0,  0, 0};
    std::vector<std::uint8_t> segment{
        0xFF, 0xE1, 0, static_cast<std::uint8_t>(2 + 6 + tiff.size()), 'E', 'x', 'i', 'f', 0, 0};
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    bytes.insert(bytes.begin() + 2, segment.begin(), segment.end());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Writes `text` to a file (for files that are not what their name says).
inline void writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace tessaron::testkit
