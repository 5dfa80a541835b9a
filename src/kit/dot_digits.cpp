/*
 * Turns text into a grid of lit and dim dots, and numbers into such text. The field width is
 * computed in one place, so the size, the alignment offset and the drawing agree on it. An
 * animated number lives in kit state under its ImGui id; showing it moves that value one step,
 * rounds it to text and draws the resulting digits.
 */
#include "kit/dot_digits.h"

#include <algorithm>
#include <cmath>

#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/values/dot_font.h"

namespace tessaron {

// The larger width wins, so the spare columns in offset() can't be negative.
int DotDigits::fieldColumns() const { return std::max(DotFont::columns(text), columns.value_or(0)); }

int DotDigits::offset() const {
    const int spare = fieldColumns() - DotFont::columns(text);
    switch (alignment) {
        case Alignment::leading:
            return 0;
        case Alignment::centre:
            // Rounds down: 5 spare columns leave 2 on the left and 3 on the right.
            return spare / 2;
        case Alignment::trailing:
            return spare;
    }
    return spare;
}

ImVec2 DotDigits::size() const { return {pitch * fieldColumns(), pitch * DotFont::kRows}; }

void DotDigits::draw(Painter& painter, ImVec2 topLeft, const Theme& theme) const {
    const int field = fieldColumns();
    auto centre = [&](int column, int row) {
        return ImVec2(topLeft.x + (column + 0.5f) * pitch, topLeft.y + (row + 0.5f) * pitch);
    };
    // Grid dots only where no lit dot will cover them, so a lit cell shows the large dot alone.
    std::vector<bool> litCells(static_cast<std::size_t>(field) * DotFont::kRows, false);
    int start = offset();
    const std::u32string characters = DotFont::characters(text);
    struct Lit {
        int column;
        int row;
    };
    std::vector<Lit> dots;
    for (char32_t c : characters) {
        const int width = DotFont::width(c);
        const DotFont::Glyph glyph = DotFont::glyph(c);
        for (int row = 0; row < DotFont::kRows; ++row)
            for (int j = 0; j < width; ++j) {
                const int column = start + j;
                // The leftmost column is the highest of the glyph's `width` bits: at width 5, j =
                // 0 tests bit 4.
                if (!(glyph[row] >> (width - 1 - j) & 1)) continue;
                // A cell skipped here stays unmarked, so the grid still draws its dim dot.
                if (lit && column >= *lit) continue;
                dots.push_back({column, row});
                // In range only while DotFont::columns() counts the same widths and one-column
                // gaps as this loop.
                litCells[static_cast<std::size_t>(row) * field + column] = true;
            }
        start += width + 1;
    }
    if (grid)
        for (int row = 0; row < DotFont::kRows; ++row)
            for (int column = 0; column < field; ++column)
                if (!litCells[static_cast<std::size_t>(row) * field + column])
                    painter.circle(centre(column, row), dot * 0.45f / 2, theme.orbEmpty);
    const RGB ink = colour.value_or(theme.ink);
    for (const Lit& d : dots) painter.circle(centre(d.column, d.row), dot / 2, ink);
}

void DotDigits::show() const {
    // Read before Dummy(), which moves the cursor on.
    const ImVec2 topLeft = ImGui::GetCursorScreenPos();
    const ImVec2 extent = size();
    ImGui::Dummy(extent);
    Painter painter = Painter::window();
    draw(painter, topLeft, KitContext::current().theme());
}

std::string DotNumber::text(double value) {
    // 2^63 is the first double beyond the 64-bit range; llround of anything from there on is undefined.
    constexpr double limit = 9223372036854775808.0;
    // -2^63 itself fits, hence the strict comparison below.
    if (!std::isfinite(value) || value >= limit || value < -limit) return {};
    const long long whole = std::llround(value);
    return std::to_string(whole);
}

DotDigits DotNumber::digits(double shown) const {
    DotDigits out;
    out.text = text(shown);
    out.pitch = pitch;
    out.dot = dot;
    out.colour = colour;
    out.grid = grid;
    // Takes effect only once a caller sets `columns` wider than the text.
    out.alignment = DotDigits::Alignment::trailing;
    return out;
}

void DotNumber::show(const char* id, std::optional<Spring> spring) const {
    KitContext& kit = KitContext::current();
    const ImGuiID key = ImGui::GetID(id);
    bool appeared = false;
    Animated& shown = kit.state<Animated>(key, &appeared);
    // A value that is not finite can't be counted from or towards, so it jumps.
    if (appeared || !spring || !std::isfinite(value) || !std::isfinite(shown.value())) {
        shown.jump(value);
    } else if (value != shown.target()) {
        // Compared with the target, not the value shown, so a count under way isn't restarted
        // every frame.
        shown.animate(value, *spring);
    }
    shown.step(kit.deltaTime());
    digits(shown.value()).show();
}

}  // namespace tessaron
