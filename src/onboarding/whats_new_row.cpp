// The row's typing runs on the time since the sheet showed rather than on timers: each frame shows
// what the waits of 14 ms would have shown by then, so a slow frame skips ahead instead of falling behind.
#include "onboarding/whats_new_row.h"

#include <algorithm>
#include <cmath>

#include "app/whats_new.h"
#include "kit/dot_glyph_views.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "onboarding/key_cap.h"

namespace tessaron {

namespace {

// Lays out and paints a list row, working out its state anew from the elapsed time. draw takes
// fixed positions from layout and what has appeared so far from reveal, then multiplies the row's
// spring, the caller's dim and the detail's own fade into the opacities it paints with. Layout
// measures the complete title and detail, so the row's height and columns hold still while the
// title types.
constexpr double kNamedSpring = 0.22;  // seconds: the detail and caps fading in
constexpr double kRowSpring = 0.34;    // seconds: the row coming in

float lineHeight(const FontFace& face) { return face.measure("Ag").y; }

float linesHeight(const FontFace& face, std::size_t lines) {
    return static_cast<float>(std::max<std::size_t>(lines, 1)) * lineHeight(face);
}

std::vector<std::string> wrapped(const FontFace& face, std::string_view text, float width) {
    std::vector<std::string> out;
    // Copied into strings so that a Layout does not depend on the item's text staying alive.
    for (std::string_view line : wrappedLines(face, text, width)) out.emplace_back(line);
    return out;
}

}  // namespace

double springProgress(double seconds, double response) {
    if (!(seconds > 0)) return 0;
    const double omega = 2 * M_PI / response;
    // The critically damped form rises without overshoot; after one response it stands at 1 - (1 +
    // 2π)e^(-2π), about 0.986.
    return 1 - (1 + omega * seconds) * std::exp(-omega * seconds);
}

WhatsNewRow::Layout WhatsNewRow::layout(const WhatsNew::Item& item, float width) {
    Layout l;
    const FontFace face = Font::ui13();
    l.titleX = kIcon + kGap;
    l.detailX = l.titleX + kTitleWidth + kGap;
    float caps = 0;
    for (const std::string& key : item.keys) caps += KeyCap{key}.size().x + (caps > 0 ? kCapGap : 0);
    // The detail takes what the caps leave: for width 600 and caps of 50 that is 600 - 180 - 64 =
    // 356, so capsX is 550 and the caps end at the right edge. The floor of 1 keeps the wrapping
    // width positive in a narrow row.
    l.detailWidth = std::max(1.0f, width - l.detailX - (caps > 0 ? caps + kGap : 0));
    l.capsX = l.detailX + l.detailWidth + kGap;
    l.titleLines = wrapped(face, item.title, kTitleWidth);
    l.detailLines = wrapped(face, item.detail, l.detailWidth);
    l.titleHeight = linesHeight(face, l.titleLines.size());
    l.detailHeight = linesHeight(face, l.detailLines.size());
    l.height = std::max({kIcon, l.titleHeight, l.detailHeight, caps > 0 ? KeyCap::kHeight : 0.0f});
    return l;
}

WhatsNewRow::Reveal WhatsNewRow::reveal(std::string_view title, int order, std::optional<double> sinceShown,
                                        bool reduceMotion) {
    Reveal r;
    const std::size_t characters = whats_new::characterEnds(title).size();
    // Tested before sinceShown, so the text counts as revealed even without a time; draw still
    // gives such a row opacity 0.
    if (reduceMotion) {
        r.typed = characters;
        r.named = true;
        r.iconVisible = true;
        return r;
    }
    if (!sinceShown) return r;
    const double drawnAt = 0.12 + kSlot * order;
    if (*sinceShown < drawnAt) return r;
    r.drawn = 1;
    r.iconVisible = true;
    // An empty title still takes one step before it counts as typed.
    const std::size_t steps = std::max<std::size_t>(characters, 1);
    // The 1e-9 keeps a time right on a step from rounding down to the one before. For order 2 the
    // icon appears at 0.2 s, so at 0.25 s floor(0.05 / 0.014) = 3 characters show.
    const auto done = static_cast<std::size_t>(std::floor((*sinceShown - drawnAt) / kStep + 1e-9));
    r.typed = std::min({done, steps, characters});
    // Without Reduce Motion, named implies that sinceShown has a value, which draw relies on when
    // it dereferences it for the detail's fade.
    if (done >= steps) {
        r.named = true;
        r.namedAt = drawnAt + kStep * static_cast<double>(steps);
    }
    return r;
}

WhatsNewRow::Drawn WhatsNewRow::draw(ImVec2 topLeft, float width, std::optional<double> sinceShown,
                                     double dim, float shift, const char* id) const {
    Drawn d;
    if (!item) return d;
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const bool still = kit.reduceMotion();
    const Layout l = layout(*item, width);
    const Reveal r = reveal(item->title, order, sinceShown, still);

    // The row starts to come in 0.12 s before its icon appears. Reduce Motion drops the rise but
    // keeps this fade.
    const double in = sinceShown ? springProgress(*sinceShown - kSlot * order, kRowSpring) : 0;
    d.opacity = in * dim;
    d.offset = (still ? 0 : kRise * (1 - in)) + shift;
    d.height = l.height;
    d.caps = static_cast<int>(item->keys.size());
    const ImVec2 at{topLeft.x, topLeft.y + static_cast<float>(d.offset)};
    const float middle = at.y + l.height / 2;
    Painter painter = Painter::window();

    // The icon: hidden until drawn in, then played once; Reduce Motion shows its first frame.
    d.iconVisible = r.iconVisible;
    ImGui::PushID(id);
    if (r.iconVisible && d.opacity > 0) {
        const RGB ink = theme.ink;
        ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * static_cast<float>(d.opacity));
        DotIconView{.icon = &item->icon, .colour = ink, .playing = false, .once = r.drawn}.draw(
            painter, {at.x, middle - kIcon / 2}, ImGui::GetID("icon"));
        ImGui::PopStyleVar();
    }
    ImGui::PopID();

    // The title as typed so far, over the place of the whole wrapped title.
    const FontFace face = Font::ui13();
    const std::vector<std::size_t> ends = whats_new::characterEnds(item->title);
    // The ends are byte offsets, so the cut falls after a whole character; zero typed is handled
    // apart because the index would drop below 0.
    const std::size_t bytes = r.typed == 0 ? 0 : ends[std::min(r.typed, ends.size()) - 1];
    d.title = item->title.substr(0, bytes);
    const std::vector<std::string_view> typedLines = wrappedLines(face, d.title, kTitleWidth);
    // Placed by the whole title's height, so the first line stays put as further lines appear.
    float y = middle - l.titleHeight / 2;
    for (std::string_view line : typedLines) {
        painter.text(face, {at.x + l.titleX, y}, line, theme.ink, d.opacity);
        y += lineHeight(face);
    }

    // The detail and the caps, once named.
    d.detailOpacity = r.named ? (still ? 1 : springProgress(*sinceShown - r.namedAt, kNamedSpring)) : 0;
    const double detailOpacity = d.detailOpacity * d.opacity;
    if (detailOpacity > 0) {
        const RGB muted = theme.ink.movedTowards(theme.bg, 0.38);
        y = middle - l.detailHeight / 2;
        for (const std::string& line : l.detailLines) {
            painter.text(face, {at.x + l.detailX, y}, line, muted, detailOpacity);
            y += lineHeight(face);
        }
        float x = at.x + l.capsX;
        for (const std::string& key : item->keys) {
            const KeyCap cap{key};
            cap.draw(painter, {x, middle - KeyCap::kHeight / 2}, theme, detailOpacity);
            // Steps by the same widths and gaps that layout summed, so the caps fill the space
            // reserved for them.
            x += cap.size().x + kCapGap;
        }
    }
    return d;
}

}  // namespace tessaron
