// Everything a saved export's tape prints, in one value (TapeFacts), the fixed colours of the tape art
// (TapeColours), and the values the tape pieces derive from the facts: the palette of a picture, the accent,
// the level of a bar, the count, date and liner-note texts. Pure functions, any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "export/export_record.h"
#include "export/tape_style.h"
#include "platform/core/uuid.h"

namespace tessaron {

struct RgbaImage;

// An opaque sRGB colour, each component 0…1.
struct TapeColour {
    double r = 0;
    double g = 0;
    double b = 0;

    static constexpr TapeColour grey(double v) { return {v, v, v}; }
    friend bool operator==(const TapeColour&, const TapeColour&) = default;
};

// A colour and an opacity, as the tape pieces paint.
struct TapeInk {
    TapeColour colour;
    double opacity = 1;

    TapeInk() = default;
    TapeInk(TapeColour c, double o = 1) : colour(c), opacity(o) {}  // NOLINT: a colour is an opaque ink
    friend bool operator==(const TapeInk&, const TapeInk&) = default;
};

struct TapeColours {
    static const TapeColour cream;
    static const TapeColour paper;
    static const TapeColour ink;
    static const TapeColour yellow;
    static const TapeColour orange;
    static const TapeColour black;
    static const TapeColour white;
    // The palette when a picture gives none.
    static const std::vector<TapeColour>& sunset();
    // Its first `n` colours.
    static std::vector<TapeColour> sunsetFirst(int n);
};

struct TapeFacts {
    // One made output: its shape's title ("Reel"; a stored name that names no shape as it is) and its pixel
    // size ("1080 × 1920").
    struct Shape {
        std::string name;
        std::string size;
        friend bool operator==(const Shape&, const Shape&) = default;
    };

    Uuid id;
    std::string title;
    std::optional<std::string> artist;
    std::string length;  // the running time as m:ss
    std::vector<Shape> made;
    bool still = false;
    std::string code;  // "TES-007"
    std::chrono::sys_seconds date{};
    std::vector<TapeColour> colours;
    std::vector<double> levels;  // each 0…1

    friend bool operator==(const TapeFacts&, const TapeFacts&) = default;

    // The facts of a record: `number` its tape number, `colours` its palette, `seconds` its video's
    // duration when known (read when the record has no start). Levels are held to 0…1 (non-finite: 0).
    static TapeFacts fromRecord(const ExportRecord& record, long long number, std::vector<TapeColour> colours,
                                std::optional<double> seconds);

    // At most `n` colours of a picture (none allowed): its most vivid distinct hues, by hue; the sunset's
    // first `n` when it gives fewer than three.
    static std::vector<TapeColour> paletteOf(const RgbaImage* picture, int n);
    // The most vivid colour of the list (the earlier on a tie); the sunset's third for an empty list.
    static TapeColour accent(const std::vector<TapeColour>& colours);
    // The level 0…1 of bar `i` of `n` drawn across the tape: the loudest level it covers; 0.5 without levels.
    double level(int i, int n) const;
    std::vector<std::string> shapeNames() const;
    // The number of videos in words: "No videos", "One video", "Two videos", … ("Six" above six).
    std::string countText() const;
    // Day, abbreviated month and year in the user's locale and time zone ("Dec 12, 2025").
    std::string dateText() const;
    // The day and abbreviated month of `date` in the user's locale and time zone ("Dec 12"), for a case's
    // caption on the library's shelf.
    static std::string dayMonthText(std::chrono::sys_seconds date);
    // The abbreviated date with the short time in the user's locale and time zone ("Dec 12, 2025, 4:05 PM"),
    // for the library's details line.
    static std::string dateTimeText(std::chrono::sys_seconds date);
    // The sentence that describes the tape, printed on its cover.
    std::string linerNote() const;
};

// Sorts records by title as a file browser does (letters without regard to case, runs of digits by their
// value: "Take 2" before "take 10"), in the user's locale; stable, so equal titles keep their order. The
// library's "By song" order. Any thread.
void sortByTitle(std::vector<ExportRecord>& records);

struct TapeFactsHash {
    std::size_t operator()(const TapeFacts& facts) const noexcept;
};

// Hue, saturation and brightness (each 0…1) of an sRGB colour.
struct Hsb {
    double h = 0;
    double s = 0;
    double b = 0;
};
Hsb hsbOf(const TapeColour& colour);
TapeColour colourOfHsb(double h, double s, double b);

}  // namespace tessaron

template <>
struct std::hash<tessaron::TapeFacts> : tessaron::TapeFactsHash {};
