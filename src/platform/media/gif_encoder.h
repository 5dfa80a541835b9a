// Writing a looping GIF with FFmpeg: each BGRA frame gets its own palette (palettegen and paletteuse,
// streamed, so no frame is held back) and a delay of five hundredths of a second; the file loops for
// ever. A frame's palette depends on that frame alone, so frames may be quantised side by side on other
// threads (Quantiser) and then encoded in order (addQuantised), with the same file as addFrame makes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace tessaron {

class GifEncoder {
public:
    // Creates the file and writes its header. None with FFmpeg's error text in `error` on failure. Any
    // thread.
    static std::unique_ptr<GifEncoder> open(const std::filesystem::path& file, int width, int height,
                                            std::string* error = nullptr);
    // Frees what is still open; the file stays as it is.
    ~GifEncoder();
    GifEncoder(const GifEncoder&) = delete;
    GifEncoder& operator=(const GifEncoder&) = delete;

    // Adds one frame (BGRA, rows from the top, `stride` bytes apart, the file's size). False on failure.
    // One caller at a time.
    bool addFrame(const std::uint8_t* bgra, int stride);

    // A frame mapped onto its own palette, ready to encode.
    struct Quantised;

    // Quantises frames of one size one after another, each as addFrame would, with filters made once and
    // kept from frame to frame rather than made and freed for every frame (their tables are megabytes of
    // fresh memory). One thread at a time; several quantisers may work side by side.
    class Quantiser {
    public:
        Quantiser(int width, int height);
        ~Quantiser();
        Quantiser(const Quantiser&) = delete;
        Quantiser& operator=(const Quantiser&) = delete;
        // The frame (BGRA, rows from the top, `stride` bytes apart, the quantiser's size) on its own
        // palette; null on failure (the filters are made anew for the next frame then).
        std::shared_ptr<Quantised> quantise(const std::uint8_t* bgra, int stride);

    private:
        struct Filters;
        int m_width;
        int m_height;
        std::unique_ptr<Filters> m_filters;
    };
    // Encodes a quantised frame of the file's size as the next frame. False on failure. One caller at a
    // time, as addFrame.
    bool addQuantised(const Quantised& frame);

    // Flushes the frames and writes the trailer. False on failure. Once only.
    bool finish();

private:
    struct State;
    explicit GifEncoder(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

}  // namespace tessaron
