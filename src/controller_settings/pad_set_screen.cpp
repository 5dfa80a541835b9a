// The pad-set notice screen: laid out by hand as the stacks of a screen design would lay it out, a row's
// flexible gap taking whatever width is left over.
#include "controller_settings/pad_set_screen.h"

#include <algorithm>

#include "kit/kit_context.h"
#include "kit/painter.h"

namespace tessaron {
namespace {

constexpr RGB black{0, 0, 0};

FontFace sized(const FontFace& face, float size) { return {face.font, size}; }

// How far the first baseline lies below the top of a line set in `face`.
float padSetScreenAscent(const FontFace& face) {
    if (!face.font || face.font->FontSize <= 0) return face.size * 0.8f;
    return face.font->Ascent * face.size / face.font->FontSize;
}

}  // namespace

FittedText fitOneLine(const FontFace& face, std::string_view text, float width, float minimumScale) {
    const float natural = face.measure(text).x;
    if (natural <= width) return {face, std::string(text)};
    // Widths round up to whole points, so the scale that fits may lie a little below width ÷ natural.
    float scale = std::max(minimumScale, natural > 0 ? width / natural : 1.0f);
    FontFace shrunk = sized(face, face.size * scale);
    while (shrunk.measure(text).x > width && scale > minimumScale) {
        scale = std::max(minimumScale, scale - 0.01f);
        shrunk = sized(face, face.size * scale);
    }
    if (shrunk.measure(text).x <= width) return {shrunk, std::string(text)};
    // Cut between whole UTF-8 characters, keeping as much of the start as fits before "…".
    const std::string ellipsis = "\u2026";
    std::size_t end = text.size();
    while (end > 0) {
        do --end;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80);
        std::string cut(text.substr(0, end));
        while (!cut.empty() && cut.back() == ' ') cut.pop_back();
        cut += ellipsis;
        if (shrunk.measure(cut).x <= width) return {shrunk, cut};
    }
    return {shrunk, shrunk.measure(ellipsis).x <= width ? ellipsis : std::string()};
}

std::string PadSetScreen::placeText() const {
    return std::to_string(m_shown.index + 1) + " of " + std::to_string(m_shown.count);
}

std::string PadSetScreen::accessibilityLabel() const {
    return "Pad set " + m_shown.name + ", " + placeText();
}

float PadSetScreen::dotsWidth() const {
    if (m_shown.count <= 0) return 0;
    const float d = dotBox();
    return static_cast<float>(m_shown.count) * d + static_cast<float>(m_shown.count - 1) * 1.2f * d;
}

void PadSetScreen::drawDots(Painter& painter, float x, float centreY, const Theme& theme) const {
    const float d = dotBox();
    for (int i = 0; i < m_shown.count; ++i) {
        const ImVec2 centre{x + d / 2 + static_cast<float>(i) * 2.2f * d, centreY};
        if (i == m_shown.index)
            painter.circle(centre, d / 2, theme.ink);
        else
            painter.circle(centre, 0.74f * d / 2, theme.orbEmpty);
    }
}

void PadSetScreen::draw(Painter& painter, ImVec2 min, ImVec2 max, const Theme& theme) const {
    painter.rect(min, max, black);
    if (m_compact)
        drawCompact(painter, min, max, theme);
    else
        drawFull(painter, min, max, theme);
}

void PadSetScreen::drawCompact(Painter& painter, ImVec2 min, ImVec2 max, const Theme& theme) const {
    const float k = static_cast<float>(m_k);
    const RGB muted = theme.ink.movedTowards(theme.bg, 0.38);
    const FontFace label = sized(Font::ui13(), 10 * k);
    // The row: the column, a gap of at least 8k, the dots, 14k apart; the gap takes what is left.
    const float columnWidth = std::max(0.0f, (max.x - min.x) - 28 * k - 8 * k - dotsWidth());
    const FittedText name = fitOneLine(Font::glyphic(17 * k), m_shown.name, columnWidth, 0.6f);
    const float columnHeight = label.size + 4 * k + name.face.size;
    const float centreY = (min.y + max.y) / 2;
    const float top = centreY - columnHeight / 2;
    painter.text(label, {min.x, top}, "Pad set", muted);
    painter.text(name.face, {min.x, top + label.size + 4 * k}, name.text, theme.ink);
    drawDots(painter, max.x - dotsWidth(), centreY, theme);
}

void PadSetScreen::drawFull(Painter& painter, ImVec2 min, ImVec2 max, const Theme& theme) const {
    const float k = static_cast<float>(m_k);
    const float width = max.x - min.x;
    const RGB muted = theme.ink.movedTowards(theme.bg, 0.38);
    // The first row, on one baseline: "Pad set" at the left, the place at the right, at least 12 points
    // apart however small k is.
    const FontFace title = Font::glyphic(17 * k);
    const FontFace place = sized(Font::ui13(), 11 * k);
    const std::string placed = placeText();
    const float baseline = min.y + std::max(padSetScreenAscent(title), padSetScreenAscent(place));
    painter.text(title, {min.x, baseline - padSetScreenAscent(title)}, "Pad set", theme.ink);
    const float placeWidth = place.measure(placed).x;
    const float placeX = std::max(max.x - placeWidth, min.x + title.measure("Pad set").x + 12);
    painter.text(place, {placeX, baseline - padSetScreenAscent(place)}, placed, muted);
    const float rowHeight = std::max(title.size, place.size);

    float y = min.y + rowHeight + 10 * k;
    const FittedText name = fitOneLine(Font::glyphic(28 * k), m_shown.name, width, 0.5f);
    painter.text(name.face, {min.x, y}, name.text, theme.ink);
    y += name.face.size + 10 * k;
    drawDots(painter, min.x, y + dotBox() / 2, theme);
}

void PadSetScreen::show(ImVec2 size) const {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    Painter painter = Painter::window();
    draw(painter, at, {at.x + size.x, at.y + size.y}, KitContext::current().theme());
    ImGui::Dummy(size);
}

}  // namespace tessaron
