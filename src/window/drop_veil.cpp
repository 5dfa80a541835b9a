// The drop destination and the drop veil.
#include "window/drop_veil.h"

#include <SDL.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "platform/window/window_host.h"

namespace tessaron {

// Turns SDL's drop events into one list of paths and draws the veil that answers a drop. The
// host's filter calls handle as events arrive, while DropVeil::show runs once a frame and learns
// of a drop through its arguments, a flag and a count. The count matters because a drop may begin
// and complete between two frames, when the flag alone would never be seen set.
DropDestination::DropDestination(HandOver handOver) : m_handOver(std::move(handOver)) {}

DropDestination::~DropDestination() {
    // The filter holds a bare `this`, so it must not outlive the object; the host in turn has to
    // be alive still at this point.
    if (m_host) m_host->removeEventFilter(m_filter);
}

void DropDestination::install(WindowHost& host) {
    if (m_host) return;
    m_host = &host;
    m_filter = host.addEventFilter([this](const SDL_Event& event) { return handle(event); });
}

bool DropDestination::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_DROPBEGIN:
            m_paths.clear();
            return true;
        case SDL_DROPFILE:
            if (!event.drop.file) return true;
            // The first file opens the drop and counts it, so three files raise m_drops by one,
            // and a drop without files leaves it as it was.
            if (!m_dropping) {
                m_dropping = true;
                ++m_drops;
            }
            m_paths.emplace_back(event.drop.file);
            return true;
        case SDL_DROPTEXT:
            return true;
        case SDL_DROPCOMPLETE: {
            m_dropping = false;
            // The list is moved out and the flag cleared before the callback runs, so the callback
            // finds the destination ready for another drop. An empty list is not handed over.
            std::vector<std::string> paths = std::exchange(m_paths, {});
            if (!paths.empty() && m_handOver) m_handOver(std::move(paths));
            return true;
        }
        default:
            return false;
    }
}

// From 0.9 to 1 as m_shown goes from 0 to 1: halfway it is 0.95, while drop() has come down from 4
// points to 2.
double DropVeil::scale() const { return kStartScale + (1 - kStartScale) * m_shown.value(); }

double DropVeil::drop() const { return kRise * (1 - m_shown.value()); }

void DropVeil::show(ImVec2 min, ImVec2 max, bool dropping, std::uint64_t drop) {
    KitContext& kit = KitContext::current();
    const bool reduceMotion = kit.reduceMotion();
    if (drop != m_seen) {
        // A new drop: a new veil, whole at once, its entrance on the slow spring.
        m_seen = drop;
        // Holds off the fade on the next frame as well, so even a drop that is already complete is
        // seen whole.
        m_fresh = true;
        m_opacity.jump(1);
        m_shown.jump(reduceMotion ? 1 : 0);
        if (!reduceMotion) m_shown.animate(1, Animation::softSpring);
    } else {
        // The check of the target starts the fade once instead of anew on each frame.
        if (!dropping && !m_fresh && m_opacity.target() != 0) m_opacity.animate(0, Animation::uiSpring);
        m_fresh = false;
        m_opacity.step(kit.deltaTime());
        m_shown.step(kit.deltaTime());
    }
    if (!visible()) return;

    const Theme& theme = kit.theme();
    const double opacity = std::clamp(m_opacity.value(), 0.0, 1.0);
    Painter painter(ImGui::GetWindowDrawList());
    painter.rect(min, max, theme.bg, kFill * opacity);

    // The "+" over the line, centred as one stack, scaled about the "+"'s own centre.
    const FontFace line = Font::ui17();
    const ImVec2 lineSize = line.measure(kLine);
    const std::optional<FontFace> plus = Font::plus72();
    // The fallback size stands in for the measured glyph, so the stack is laid out the same way
    // with or without the font.
    const ImVec2 plusSize = plus ? plus->measure("+") : ImVec2(kPlusSize, kPlusSize);
    const float height = plusSize.y + kSpacing + lineSize.y;
    const ImVec2 centre{(min.x + max.x) / 2, (min.y + max.y) / 2};
    const float top = centre.y - height / 2 + static_cast<float>(this->drop());
    const ImVec2 plusCentre{centre.x, top + plusSize.y / 2};
    const float s = static_cast<float>(scale());
    if (plus) {
        // Only the glyph shrinks. The layout keeps the unscaled size, so the line of text does not
        // shift as the "+" grows; at 0.9 a glyph 72 wide is drawn 64.8 wide, starting 32.4 left of
        // the centre.
        const FontFace scaled{plus->font, plus->size * s};
        painter.text(scaled, {plusCentre.x - plusSize.x * s / 2, plusCentre.y - plusSize.y * s / 2}, "+",
                     theme.ink, opacity);
    } else {
        // Two hairlines where the font is missing.
        const float arm = 20 * s;
        painter.line({plusCentre.x - arm, plusCentre.y}, {plusCentre.x + arm, plusCentre.y}, theme.ink, 1,
                     opacity);
        painter.line({plusCentre.x, plusCentre.y - arm}, {plusCentre.x, plusCentre.y + arm}, theme.ink, 1,
                     opacity);
    }
    painter.text(line, {centre.x - lineSize.x / 2, top + plusSize.y + kSpacing}, kLine, theme.ink, opacity);
}

}  // namespace tessaron
