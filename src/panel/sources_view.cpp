// The place in the bar is taken with floor rather than truncation: before a song's first beat the
// position is negative, and the bar's fraction and beat must still read 0…1 and 1 to 4 there.
#include "panel/sources_view.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "kit/dot_matrix_meter.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/panel_keys.h"
#include "kit/tab_path.h"
#include "platform/core/clock.h"
#include "platform/core/rounding.h"

namespace tessaron {

namespace {

// The columns from left to right.
constexpr std::array<Pulse, 5> kSourcesViewPulses{Pulse::low, Pulse::mid, Pulse::high, Pulse::hit,
                                                  Pulse::beat};
constexpr float kColumnGap = 14;  // points between a column's name row and its ring
constexpr float kNameGap = 6;     // points between the dot and the name
constexpr int kMatrixRows = 7;
constexpr float kMatrixDot = 6;
constexpr float kMatrixPitch = 13;

// The colours wrap round when the theme has fewer of them than there are pulses; an empty list is
// caught first, since the modulo would divide by zero.
RGB sourcesViewSourceColour(const Theme& theme, std::size_t index) {
    if (theme.sources.empty()) return theme.ink;
    return theme.sources[index % theme.sources.size()];
}

// The enum's value is the index into the frame's levels, so the order of `Pulse` and that of
// `pulses` must agree. A pulse beyond the array reads 0.
double levelOf(const LiveEngine::Frame& frame, Pulse pulse) {
    const auto index = static_cast<std::size_t>(pulse);
    return index < frame.pulses.size() ? frame.pulses[index] : 0;
}

}  // namespace

std::string_view SourcesView::description(Pulse pulse) {
    switch (pulse) {
        case Pulse::low:
            return "Kick and bass";
        case Pulse::mid:
            return "Vocals, keys, guitars";
        case Pulse::high:
            return "Hats and sparkle";
        case Pulse::hit:
            return "Every strike";
        case Pulse::beat:
            return "Every beat of the song, even in quiet parts";
    }
    return "";
}

std::string SourcesView::label(Pulse pulse) {
    return std::string(title(pulse)) + ": " + std::string(description(pulse));
}

SourcesView::BarPlace SourcesView::barPlace(double beats) {
    // A bar has four beats. Beat 6 is 1.5 bars, so the fraction is 0.5 and the beat 2, shown as 3.
    // Beat -1 is -0.25 bars, whose floor is -1, so the fraction is 0.75 and the beat 3.
    const double bars = beats / 4;
    // Infinity less its floor is not a number, and converting that to int is undefined, so such
    // positions stop here.
    if (!std::isfinite(bars)) return {};
    double fraction = bars - std::floor(bars);
    if (!(fraction < 1)) fraction = 0;  // a tiny negative position rounds up to a whole bar
    return {fraction, std::clamp(static_cast<int>(std::floor(4 * fraction)), 0, 3)};
}

RingMeter SourcesView::ring(const LiveEngine::Frame& frame, Pulse pulse, const Theme& theme, double now) {
    RingMeter meter;
    meter.size = kRingSize;
    meter.label = label(pulse);
    meter.now = now;
    // The four sound pulses show a level with a held peak; the beat, handled further down, shows a
    // place in the bar, for which a peak has no meaning.
    if (pulse != Pulse::beat) {
        const double level = levelOf(frame, pulse);
        meter.value = level;
        meter.colour = sourcesViewSourceColour(theme, static_cast<std::size_t>(pulse));
        // A level of 1 reads 99. Levels above 1 are not cut there but read on, up to 999.
        meter.number = std::to_string(clampToInt(level * 99, 0, 999));
        meter.dim = level < 0.005;
        meter.holdsPeak = true;
        return meter;
    }
    const BarPlace place = barPlace(frame.beats);
    // While the music is stopped the ring is empty and dimmed and a dash replaces the number,
    // whatever position the frame holds.
    meter.value = frame.playing ? place.fraction : 0;
    meter.colour = sourcesViewSourceColour(theme, static_cast<std::size_t>(Pulse::beat));
    meter.number = frame.playing ? std::to_string(place.beat + 1) : "\u2013";
    // The marks sit at the quarters, where the bar's four beats begin.
    meter.marks = {0, 0.25, 0.5, 0.75};
    meter.swell = levelOf(frame, Pulse::beat);
    meter.dim = !frame.playing;
    meter.holdsPeak = false;
    return meter;
}

void SourcesView::show() const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const LiveEngine::Frame frame = kit.musicFrame();
    const double now = hostSeconds();
    // Scopes the ids of the rings and the matrix, so that the same names elsewhere in the window
    // don't clash with them.
    ImGui::PushID("sources");

    const FontFace name = Font::ui13();
    const float nameHeight = std::max(PulseDot::kSize, name.size);
    const float ringExtent = kRingSize + 14;  // a ring meter's square
    const float columnHeight = nameHeight + kColumnGap + ringExtent;
    const DotMatrixMeter matrix{.levels = std::vector<double>(frame.spectrum.begin(), frame.spectrum.end()),
                                .rows = kMatrixRows,
                                .dot = kMatrixDot,
                                .pitch = kMatrixPitch,
                                .now = now};
    const ImVec2 matrixSize = matrix.extent();
    // The tallest of the three parts sets the height, and the columns, the rule and the matrix are
    // each centred in it.
    const float height = std::max({columnHeight, kRuleHeight, matrixSize.y});
    const ImVec2 at = ImGui::GetCursorScreenPos();

    Painter painter = Painter::window();
    float x = at.x;
    for (const Pulse pulse : kSourcesViewPulses) {
        const float top = at.y + (height - columnHeight) / 2;
        const std::string_view text = title(pulse);
        const float rowWidth = PulseDot::kSize + kNameGap + name.measure(text).x;
        const float rowLeft = x + (kColumnWidth - rowWidth) / 2;
        PulseDot{.pulse = pulse, .brightness = 1}.draw(painter,
                                                       {rowLeft, top + (nameHeight - PulseDot::kSize) / 2});
        painter.text(name, {rowLeft + PulseDot::kSize + kNameGap, top + (nameHeight - name.size) / 2}, text,
                     theme.ink);
        // The dot and the name are painted at given points, but the ring meter is an item and is
        // placed through the cursor.
        ImGui::SetCursorScreenPos({x + (kColumnWidth - ringExtent) / 2, top + nameHeight + kColumnGap});
        ring(frame, pulse, theme, now).show(std::string(enumName(pulse)).c_str());
        x += kColumnWidth + kColumnSpacing;
    }
    // The loop leaves x one column spacing beyond the last column, and this swaps that spacing for
    // the rule's gap. Five columns end at 400; 400 + 16 - 20 = 396, which is 16 past the last
    // column's edge at 380.
    x += kGap - kColumnSpacing;
    ImGui::SetCursorScreenPos({x, at.y + (height - kRuleHeight) / 2});
    Rule{.vertical = true}.show(kRuleHeight);
    x += 1 + kGap;
    ImGui::SetCursorScreenPos({x, at.y + (height - matrixSize.y) / 2});
    matrix.show("spectrum");
    // The hover test refers to the item submitted last, so it must directly follow the matrix.
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Spectrum, lows on the left");
    // The cursor has jumped about, so it goes back to the start and one Dummy covers the whole
    // block; what follows is then laid out below the tallest part.
    ImGui::SetCursorScreenPos(at);
    ImGui::Dummy({x + matrixSize.x - at.x, height});
    ImGui::PopID();
}

}  // namespace tessaron
