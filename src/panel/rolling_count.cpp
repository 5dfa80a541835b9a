/*
 * Cuts the old and the new text into runs of digits and runs of other characters, compares them
 * run by run and draws the differences as stretches that slide by one line. `show` keeps the last
 * two texts and a spring in the kit's state under the ImGui id, so the struct itself stays const.
 * A changed text restarts the spring at 0, and while it moves the rolls are worked out afresh for
 * the frame from those two texts. Once the spring is at rest the text is drawn in one piece.
 */
#include "panel/rolling_count.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>

#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/spring.h"

namespace tessaron {

namespace {

struct Run {
    std::size_t start = 0;
    std::string text;
    bool digits = false;
};

// "3 of 4 on" gives "3", " of ", "4" and " on", starting at 0, 1, 5 and 6; an empty text gives no
// runs.
std::vector<Run> runsOf(const std::string& text) {
    std::vector<Run> out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // isdigit is undefined for a negative value, which a byte of UTF-8 text has where char is
        // signed.
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (out.empty() || out.back().digits != digit) out.push_back({i, {}, digit});
        out.back().text += text[i];
    }
    return out;
}

// The text a view showed last and where its roll stands (0 just changed … 1 at rest).
struct RollState {
    std::string shown;
    std::string from;
    Animated progress{1};
};

}  // namespace

std::vector<RollingCount::Roll> RollingCount::rolls(const std::string& from, const std::string& to) {
    if (from == to) return {};
    const std::vector<Run> a = runsOf(from);
    const std::vector<Run> b = runsOf(to);
    bool alike = a.size() == b.size();
    for (std::size_t i = 0; alike && i < a.size(); ++i)
        alike = a[i].digits == b[i].digits && (a[i].digits || a[i].text == b[i].text);
    if (!alike) return {{0, to.size(), from}};
    std::vector<Roll> out;
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (!b[i].digits || a[i].text == b[i].text) continue;
        // From "9 of 12" to "10 of 12" the lengths differ, so "10" rolls whole at 0 with "9"
        // leaving; from "12" to "13" just the character at 1 rolls.
        if (a[i].text.size() != b[i].text.size()) {
            out.push_back({b[i].start, b[i].text.size(), a[i].text});
            continue;
        }
        for (std::size_t k = 0; k < b[i].text.size(); ++k)
            if (a[i].text[k] != b[i].text[k])
                out.push_back({b[i].start + k, 1, std::string(1, a[i].text[k])});
    }
    return out;
}

ImVec2 RollingCount::show(const char* id, ImVec2 topLeft, const std::string& text) const {
    KitContext& kit = KitContext::current();
    bool appeared = false;
    RollState& st = kit.state<RollState>(ImGui::GetID(id), &appeared);
    // A text seen for the first time under its id starts at rest, so it doesn't roll in from
    // nothing.
    if (appeared) {
        st.shown = text;
        st.progress.jump(1);
    } else if (st.shown != text) {
        st.from = st.shown;
        st.shown = text;
        st.progress.jump(0);
        if (kit.reduceMotion()) {
            st.progress.jump(1);
        } else {
            st.progress.animate(1, Animation::uiSpring);
        }
    }
    st.progress.step(kit.deltaTime());

    Painter painter = Painter::window();
    const ImVec2 size = face.measure(text);
    const double p = std::clamp(st.progress.value(), 0.0, 1.0);
    // p is clamped, so once the spring reaches or overshoots 1 the text is already drawn as at
    // rest.
    if (!st.progress.moving() || p >= 1) {
        painter.text(face, topLeft, text, colour);
        return size;
    }

    // The still stretches whole; each rolling stretch's new text rises in from a line below, its old
    // text rises out by a line, both inside the line's box.
    const std::vector<Roll> moving = rolls(st.from, text);
    const float line = size.y;
    auto xAt = [&](std::size_t index) {
        return topLeft.x + face.measure(std::string_view(text).substr(0, index)).x;
    };
    // The box cuts off what lies above or below the line; the 40 points on the right leave room
    // for an outgoing number wider than the new text.
    ImGui::PushClipRect({topLeft.x - 2, topLeft.y}, {topLeft.x + size.x + 40, topLeft.y + line}, true);
    std::size_t still = 0;
    auto drawStill = [&](std::size_t end) {
        if (end > still) painter.text(face, {xAt(still), topLeft.y}, text.substr(still, end - still), colour);
    };
    for (const Roll& roll : moving) {
        // This relies on `rolls` giving its stretches from left to right without overlap.
        drawStill(roll.start);
        const float x = xAt(roll.start);
        painter.text(face, {x, topLeft.y + line * static_cast<float>(1 - p)},
                     text.substr(roll.start, roll.length), colour, p);
        painter.text(face, {x, topLeft.y - line * static_cast<float>(p)}, roll.out, colour, 1 - p);
        still = roll.start + roll.length;
    }
    drawStill(text.size());
    ImGui::PopClipRect();
    return size;
}

}  // namespace tessaron
