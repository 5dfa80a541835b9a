// The readout's six layouts (meters, spectrum, tape and clock, the meters and the clock also compact),
// laid out by hand as their stacks would lay them out: fixed pieces take their ideal size, a flexible
// piece (a spacer, the spectrum fill, the tape) takes what is left, and a stack with nothing flexible is
// centred in the height it is given. Everything draws through the one painter.
#include <algorithm>
#include <cmath>
#include <string>

#include "cards/live_dots.h"
#include "export_sheet/dot_tape.h"
#include "kit/dot_digits.h"
#include "kit/fonts.h"
#include "kit/painter.h"
#include "kit/values/clamp.h"
#include "kit/values/time_texts.h"
#include "mini/mini_readout.h"
#include "mini/readout_type.h"

namespace tessaron {

// Lays out and paints the readout's faces and prepares the values their meters need. The face is
// picked from the tick and the compact flag, and a short-lived helper holding references to the
// painter, theme, tick and meters does the layout. The title row reports its height so that the
// next piece can be placed below it, and a layout with a strip hands its box back to the caller
// for the drag. Peaks live in the caller's meters and are fed when a spectrum's levels differ from
// those last tracked.
std::vector<double> resampleLevels(const std::vector<double>& levels, int n) {
    const auto count = static_cast<int>(levels.size());
    if (count >= 2 && n > 1) {
        std::vector<double> out(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            // Maps the output index onto the input's index range. Three levels {0, 10, 20}
            // resampled to 5 points put i = 1 at x = 0.5, halfway between the first two, which
            // gives 5.
            const double x = static_cast<double>(i) / (n - 1) * (count - 1);
            const int lo = static_cast<int>(x);
            // The last point lands on the last level, where lo + 1 would read past the end.
            const int hi = std::min(lo + 1, count - 1);
            out[static_cast<std::size_t>(i)] = levels[lo] + (x - lo) * (levels[hi] - levels[lo]);
        }
        return out;
    }
    // A count of zero or less still gives one value, so the result is never empty.
    return std::vector<double>(static_cast<std::size_t>(std::max(n, 1)),
                               levels.empty() ? 0.0 : levels.front());
}

namespace {

// Shares its index with the pulse table below: entry i labels the ring of pulse i, so the two must
// keep the same order and length.
constexpr const char* kReadoutFacesLabels[] = {"Low", "Mid", "High", "Hit", "Beat"};
constexpr Pulse kReadoutFacesPulses[] = {Pulse::low, Pulse::mid, Pulse::high, Pulse::hit, Pulse::beat};

// Colours repeat when there are fewer sources than indices: with 3 sources, index 4 takes the
// second. A theme without sources falls back to the ink, which also avoids a remainder by zero.
RGB sourceColour(const Theme& theme, std::size_t i) {
    return theme.sources.empty() ? theme.ink : theme.sources[i % theme.sources.size()];
}

// The drawing of one face: the painter, the theme and the tick's values at scale k.
struct ReadoutFace {
    // These references are borrowed from the caller for one drawing, so the helper must not
    // outlive it.
    Painter& painter;
    const Theme& theme;
    const MiniReadout& owner;
    const MiniReadout::Tick& tick;
    // Changed even from const methods, because constness does not reach through a reference; this
    // is how the peaks are updated while drawing.
    MiniReadout::Meters& meters;
    float k;

    RGB dim() const { return theme.ink.movedTowards(theme.bg, 0.38); }

    // The title text in `face` from (x, baseline) within `width`, crossfading from a leaving one.
    void title(const FontFace& face, float x, float baseline, float width) const {
        // The painter places text by its top, so the ascent is taken off the baseline.
        const float top = baseline - readout::ascent(face);
        if (tick.leavingTitle) {
            // The two opacities add up to 1: with the new title at 0.3, the old one is painted at
            // 0.7 in the same place. The block ends this fade before the new title sets its own.
            const readout::Fade fade(1 - tick.titleOpacity);
            painter.text(face, {x, top},
                         middleTruncated(face, tick.leavingTitle->text, std::max(width, 0.0f)),
                         tick.leavingTitle->colour);
        }
        const readout::Fade fade(tick.titleOpacity);
        painter.text(face, {x, top}, middleTruncated(face, tick.title.text, std::max(width, 0.0f)),
                     tick.title.colour);
    }

    DotDigits rowDigits() const {
        const bool small = owner.compact;
        return {.text = tick.time,
                .pitch = (small ? 2.2f : 2.6f) * k,
                .dot = (small ? 1.5f : 1.8f) * k,
                .grid = true,
                .alignment = DotDigits::Alignment::trailing};
    }
    FontFace titleFace(float size) const { return Font::glyphic(size * k); }
    FontFace rowTitleFace() const { return titleFace(owner.compact ? 13 : 17); }

    // The title row's height.
    float titleRowHeight() const {
        // Must give the same height as the title row returns after painting. The full meters need
        // it beforehand to centre their stack, so a change to one calculation belongs in the other
        // too.
        const FontFace face = rowTitleFace();
        float above = std::max(readout::ascent(face), rowDigits().size().y);
        if (tick.listening) above = std::max(above, LivePulseDot::kSize);
        return above + readout::descent(face);
    }

    // The pulse dot while listening, the title, and the time at the right edge, on one baseline.
    float titleRow(ImVec2 topLeft, float width) const {
        const FontFace face = rowTitleFace();
        const DotDigits digits = rowDigits();
        const ImVec2 digitsSize = digits.size();
        // The tallest piece above the baseline decides where the baseline lies, so the text, the
        // digits and the pulse dot can all stand on it without crossing the row's top.
        float above = std::max(readout::ascent(face), digitsSize.y);
        if (tick.listening) above = std::max(above, LivePulseDot::kSize);
        const float baseline = topLeft.y + above;
        float x = topLeft.x;
        if (tick.listening) {
            // The pulse dot is dimmed while nothing sounds. The fade lasts for this block alone,
            // so the title and the time keep their own strength.
            const readout::Fade fade(tick.sounding ? 1 : 0.35);
            LivePulseDot{.pulse = Pulse::beat}.draw(painter, {x, baseline - LivePulseDot::kSize}, tick.frame,
                                                    theme);
            x += LivePulseDot::kSize + 8 * k;
        }
        const float right = topLeft.x + width;
        // The title gets what the time and a gap leave over. In a narrow row this can be negative,
        // which the title method raises to 0 before truncating.
        title(face, x, baseline, right - digitsSize.x - 12 - x);
        // When the row is too narrow, the time starts at the title's left edge instead of moving
        // further left.
        digits.draw(painter, {std::max(right - digitsSize.x, x), baseline - digitsSize.y}, theme);
        return above + readout::descent(face);
    }

    // The position strip across x0…x1 from `top`, 8 high.
    MiniReadout::Box strip(float x0, float x1, float top) const {
        // Each dot sits in the middle of its own cell: across 520 points a cell is 10 wide and the
        // first centre is 5 from the left edge.
        const float cell = (x1 - x0) / MiniReadout::kStripDots;
        const float y = top + 4 * k;
        const int lit = MiniReadout::litStripDots(tick.position, tick.seekable);
        for (int i = 0; i < MiniReadout::kStripDots; ++i) {
            const ImVec2 centre{x0 + cell * (static_cast<float>(i) + 0.5f), y};
            if (i < lit)
                painter.circle(centre, 1.5f * k, theme.ink);
            else
                painter.circle(centre, 1.1f * k, theme.orbEmpty);
        }
        // The box covers the full width and a height of 8 at scale 1, more than the dots
        // themselves, so the area for dragging is larger than what is painted.
        return {{x0, top}, {x1, top + 8 * k}};
    }

    // The spectrum fill over min…max, its dots at the bottom, centred across.
    void spectrumFill(ImVec2 min, ImVec2 max) const {
        // The meter holds whole cells, so it can be smaller than the room. At scale 1, 100 by 30
        // points gives 12 columns and 3 rows; the spare width is split between the sides and the
        // spare height stays on top.
        DotMatrixMeter meter = owner.spectrumFill(tick, {max.x - min.x, max.y - min.y});
        // Peaks are tracked when the levels change, so drawing the same levels again does not feed
        // them twice. A new column count changes the level list and therefore tracks again as
        // well.
        if (meter.levels != meters.fillLevels) {
            meters.fill.track(meter.levels, meter.now, meter.rows);
            meters.fillLevels = meter.levels;
        }
        const ImVec2 size = meter.extent();
        meter.draw(painter, {(min.x + max.x - size.x) / 2, max.y - size.y}, meters.fill, theme);
    }

    void ring(Pulse pulse, ImVec2 centre, float size, bool large) const {
        // The peak slot is the pulse's numeric value, so a pulse passed here must have a value
        // below 5, the size of the array.
        owner.pulseRing(tick, pulse, size, large, theme)
            .draw(painter, centre, meters.rings[static_cast<std::size_t>(pulse)], theme);
    }

    std::optional<MiniReadout::Box> compactMeters(ImVec2 min, ImVec2 max) const {
        const float width = max.x - min.x;
        const float rowTop = min.y + titleRow(min, width) + 4 * k;
        const MiniReadout::Box box = strip(min.x, max.x, rowTop);
        // The rings' row at the bottom: each ring takes 10 less than its 30-point view.
        const FontFace label = readout::system(9 * k);
        const float ringBox = 20 * k;
        const float rowHeight = std::max(ringBox, label.size);
        // The row hangs from the bottom edge, but in a low area it is pushed down to stay 4 (at
        // scale 1) below the strip, even past that edge.
        const float centreY = std::max(max.y - rowHeight / 2, box.max.y + 4 * k + rowHeight / 2);
        const float cell = width / 5;
        for (std::size_t i = 0; i < 5; ++i) {
            const float labelWidth = label.measure(kReadoutFacesLabels[i]).x;
            // Label, gap and ring are centred as one item in a fifth of the width. With cells of
            // 60 and an item of 46, the item starts 7 into its cell.
            const float item = labelWidth + 6 * k + ringBox;
            const float x = min.x + cell * static_cast<float>(i) + (cell - item) / 2;
            painter.text(label, {x, centreY - label.size / 2}, kReadoutFacesLabels[i], dim());
            ring(kReadoutFacesPulses[i], {x + labelWidth + 6 * k + ringBox / 2, centreY}, 16, false);
        }
        return box;
    }

    std::optional<MiniReadout::Box> fullMeters(ImVec2 min, ImVec2 max) const {
        const float width = max.x - min.x;
        const FontFace label = readout::system(9.5f * k);
        const float ringView = (24 + DotRing::kMargin) * k;
        const float caption = std::max(4 * k, label.size);
        const float column = caption + 5 * k + ringView;
        // Room for 6 dot rows at a pitch of 6.5 plus the 4 left below them: 43 at scale 1.
        const float spectrumHeight = 6 * 6.5f * k + 4 * k;
        const float rowHeight = owner.fill ? column : std::max(column, spectrumHeight);
        // The title row, a gap of 8, the strip's 8, then gaps of 4 and 8. These repeat the steps
        // taken below, so changing a gap there without this sum would put the stack off centre.
        const float head = titleRowHeight() + 8 * k + 8 * k + 4 * k + 8 * k;
        // Without the fill nothing is flexible: the stack is centred in the height.
        float top = min.y;
        // A stack of 100 in a height of 120 starts 10 down. One taller than its room gets a
        // negative offset and spills equally above and below.
        if (!owner.fill) top = min.y + ((max.y - min.y) - (head + rowHeight)) / 2;
        const float stripTop = top + titleRow({min.x, top}, width) + 8 * k;
        const MiniReadout::Box box = strip(min.x, max.x, stripTop);
        const float rowTop = box.max.y + 4 * k + 8 * k;
        const float rowBottom = rowTop + rowHeight;
        for (std::size_t i = 0; i < 5; ++i) {
            // Columns are 42 wide with gaps of 8, so at scale 1 they start at 0, 50, 100, 150 and
            // 200, whatever the width of the area.
            const float x = min.x + static_cast<float>(i) * (42 + 8) * k;
            // Measured up from the row's bottom, so the columns stay bottom aligned when the
            // spectrum beside them makes the row taller.
            const float colTop = rowBottom - column;
            const float labelWidth = label.measure(kReadoutFacesLabels[i]).x;
            // The caption is a dot 4 across, a gap of 4 and the label, centred together over the
            // column.
            const float captionWidth = 4 * k + 4 * k + labelWidth;
            const float cx = x + (42 * k - captionWidth) / 2;
            painter.circle({cx + 2 * k, colTop + caption / 2}, 2 * k, sourceColour(theme, i));
            painter.text(label, {cx + 8 * k, colTop + (caption - label.size) / 2}, kReadoutFacesLabels[i],
                         dim());
            ring(kReadoutFacesPulses[i], {x + 21 * k, rowBottom - ringView / 2}, 24, true);
        }
        if (!owner.fill) {
            DotMatrixMeter meter{
                .levels = std::vector<double>(tick.frame.spectrum.begin(), tick.frame.spectrum.end()),
                .rows = 6,
                .dot = 3.4f * k,
                .pitch = 6.5f * k,
                .now = tick.now};
            // This spectrum keeps peaks and levels separate from the fill's, since the two can
            // differ in columns and rows.
            if (meter.levels != meters.smallLevels) {
                meters.small.track(meter.levels, meter.now, meter.rows);
                meters.smallLevels = meter.levels;
            }
            const ImVec2 size = meter.extent();
            meter.draw(painter, {max.x - size.x, rowBottom - 4 * k - size.y}, meters.small, theme);
        } else {
            // The fill takes whatever height is left under the rings, starting 12 below them at
            // scale 1.
            spectrumFill({min.x, rowBottom + 8 * k + 4 * k}, max);
        }
        return box;
    }

    std::optional<MiniReadout::Box> spectrum(ImVec2 min, ImVec2 max) const {
        const float row = titleRow(min, max.x - min.x);
        spectrumFill({min.x, min.y + row + 8 * k}, max);
        return std::nullopt;
    }

    std::optional<MiniReadout::Box> tape(ImVec2 min, ImVec2 max) const {
        const float row = titleRow(min, max.x - min.x);
        const bool running = tick.frame.playing;
        // The tape moves 8 steps a second, and the step comes from the date alone: 10.3 seconds
        // gives 82. The same date therefore draws the same turn without any stored state.
        const double turns = std::floor(8 * tick.date);
        DotTape{.progress = tick.position,
                .step = running && std::isfinite(turns) ? static_cast<std::int64_t>(turns) : 0,
                .running = running}
            .draw(painter, {min.x, min.y + row + 6 * k}, max, theme);
        return std::nullopt;
    }

    DotDigits clockDigits(float pitch, float dot) const {
        return {.text = tick.time,
                .pitch = pitch * k,
                .dot = dot * k,
                .grid = true,
                .alignment = DotDigits::Alignment::leading};
    }

    // Centres the digits in the height and stacks the title and strip to their right, centred on
    // the same line. The returned strip therefore begins after the digits and not at the left
    // edge.
    std::optional<MiniReadout::Box> compactClock(ImVec2 min, ImVec2 max) const {
        const DotDigits digits = clockDigits(4.4f, 3.2f);
        const ImVec2 size = digits.size();
        const float centreY = (min.y + max.y) / 2;
        digits.draw(painter, {min.x, centreY - size.y / 2}, theme);
        const float x = min.x + size.x + 12 * k;
        const FontFace face = titleFace(13);
        const float columnHeight = face.size + 6 * k + 8 * k;
        const float top = centreY - columnHeight / 2;
        title(face, x, top + readout::ascent(face), max.x - x);
        return strip(x, max.x, top + face.size + 6 * k);
    }

    std::optional<MiniReadout::Box> fullClock(ImVec2 min, ImVec2 max) const {
        const DotDigits digits = clockDigits(6.4f, 4.6f);
        digits.draw(painter, min, theme);
        // The total length is shown for a song with a known duration; while listening it is left
        // out.
        if (tick.duration > 0 && !tick.listening) {
            const FontFace mono = readout::mono(11 * k);
            const std::string of = "of " + clockText(tick.duration);
            // Right aligned, but kept at least 8 (at scale 1) clear of the digits, so a narrow
            // area pushes it past the right edge rather than over the time.
            const float x = std::max(max.x - mono.measure(of).x, min.x + digits.size().x + 8 * k);
            painter.text(mono, {x, min.y}, of, theme.ink.movedTowards(theme.bg, 0.66));
        }
        const FontFace face = titleFace(17);
        const float stripTop = max.y - 8 * k;
        // Placed upwards from the bottom: strip, gap, title. When the height is too small, the
        // title stops 8 below the digits instead, and the maximum in the return moves the strip
        // down with it.
        const float titleTop = std::max(stripTop - 8 * k - face.size, min.y + digits.size().y + 8 * k);
        title(face, min.x, titleTop + readout::ascent(face), max.x - min.x);
        return strip(min.x, max.x, std::max(stripTop, titleTop + face.size + 8 * k));
    }
};

}  // namespace

RingMeter MiniReadout::pulseRing(const Tick& tick, Pulse pulse, float size, bool large,
                                 const Theme& theme) const {
    const auto i = static_cast<std::size_t>(pulse);
    RingMeter ring;
    // A large ring is always 24 and ignores the size passed in.
    ring.size = (large ? 24 : size) * static_cast<float>(k);
    ring.colour = sourceColour(theme, i);
    ring.now = tick.now;
    if (pulse != Pulse::beat) {
        const double value = pulseLevel(tick.frame, pulse);
        ring.value = value;
        // Scaled to 99 so the number has at most two digits: 0.5 gives 49.5, which rounds to 50,
        // and a full level gives 99.
        ring.number = std::to_string(std::lround(clamp01(value) * 99));
        // Written as a negated comparison so that NaN, which fails every ordering, is dimmed too.
        ring.dim = !(value >= 0.005);
        ring.holdsPeak = true;
        return ring;
    }
    const bool playing = tick.frame.playing;
    // Counts four beats to a bar. Beat 6 gives 1.5 bars, the fraction 0.5 fills half the ring, and
    // 0.5 × 4 + 1 shows 3. Subtracting the floor keeps the fraction from going negative for beats
    // below zero.
    const double bar = tick.frame.beats / 4;
    const double value = playing && std::isfinite(bar) ? bar - std::floor(bar) : 0;
    ring.value = value;
    ring.number = playing ? std::to_string(static_cast<int>(value * 4) + 1) : "\u2013";
    ring.marks = {0, 0.25, 0.5, 0.75};
    ring.swell = pulseLevel(tick.frame, Pulse::beat);
    ring.dim = !playing;
    // The value drops back to 0 at every bar, so a held peak would soon sit at the full ring and
    // say nothing.
    ring.holdsPeak = false;
    return ring;
}

DotMatrixMeter MiniReadout::spectrumFill(const Tick& tick, ImVec2 offered) const {
    const double pitch = 8 * k;
    const double across = std::floor(offered.x / pitch), down = std::floor(offered.y / pitch);
    // The range is tested before the cast, so NaN and huge sizes never reach the integer
    // conversion. A count of 4096 or more falls back to 1 and is not capped.
    const int columns = across >= 1 && across < 4096 ? static_cast<int>(across) : 1;
    const int rows = down >= 1 && down < 4096 ? static_cast<int>(down) : 1;
    // Resampling gives exactly one level per column, whatever the number of bands in the frame.
    return {.levels = resampleLevels(
                std::vector<double>(tick.frame.spectrum.begin(), tick.frame.spectrum.end()), columns),
            .rows = rows,
            .dot = static_cast<float>(4 * k),
            .pitch = static_cast<float>(pitch),
            .now = tick.now};
}

std::optional<MiniReadout::Box> MiniReadout::drawFace(Painter& painter, ImVec2 min, ImVec2 max,
                                                      const Theme& theme, const Tick& tick,
                                                      Meters& meters) const {
    const ReadoutFace f{painter, theme, *this, tick, meters, static_cast<float>(k)};
    switch (tick.face) {
        case MiniFace::meters:
            return compact ? f.compactMeters(min, max) : f.fullMeters(min, max);
        case MiniFace::spectrum:
            return f.spectrum(min, max);
        case MiniFace::tape:
            return f.tape(min, max);
        case MiniFace::clock:
            return compact ? f.compactClock(min, max) : f.fullClock(min, max);
    }
    // Reached when the tick's face holds a value outside the four cases; nothing is drawn and no
    // strip is reported.
    return std::nullopt;
}

}  // namespace tessaron
