// The shared behaviour of a card's setting rows (a label on the left, a control on the right):
// `RowFocus`, the row of a card whose control is pressed or dragged right now; `CardRow`, which dims the
// card's other rows while one is held and lets the rows of a card that has just opened fade in one after
// another; and `RowLabel`, a row's dot icon and title, lit while its row is held or hovered. Each card
// makes its own RowFocus and hands it to its rows with a `RowFocusScope`, so a hold dims the rows of that
// card only; a row outside any card sees none and is never dimmed or lit. Main thread, inside an ImGui
// frame.
#pragma once

#include <imgui.h>

#include <optional>
#include <string>

#include "kit/spring.h"
#include "platform/core/observable.h"

namespace tessaron {

class RowFocus {
public:
    // The title of the row being held; none when no row is. Observers hear only of real changes.
    Observable<std::optional<std::string>> held;

    // Called by a row's control as a press or drag starts (`on`) and ends: on holds `title`; off lets go
    // only while `title` is still the one held.
    static void hold(RowFocus& focus, const std::string& title, bool on);

    // The focus of the card being drawn: the innermost scope's; null outside every card.
    static RowFocus* current();
};

// Hands a card's focus to the rows drawn within its lifetime.
class RowFocusScope {
public:
    explicit RowFocusScope(RowFocus& focus);
    ~RowFocusScope();
    RowFocusScope(const RowFocusScope&) = delete;
    RowFocusScope& operator=(const RowFocusScope&) = delete;

private:
    RowFocus* m_previous;
};

// Put around a row's content: everything drawn while it lives is multiplied by the row's opacity
// (ImGui's style alpha). The row's opacity is 0.38 while another row of its card is held and 1
// otherwise, a change moving on the tap spring. A row with an index starts invisible on its first frame
// and fades in on the ui spring index × 0.04 s later, unless Reduce Motion is on; a row without one shows
// at once.
class CardRow {
public:
    static constexpr double kDimmed = 0.38;
    static constexpr double kStagger = 0.04;  // seconds between neighbouring rows' arrivals

    CardRow(const char* id, const std::string& title, std::optional<int> index = std::nullopt);
    ~CardRow();
    CardRow(const CardRow&) = delete;
    CardRow& operator=(const CardRow&) = delete;

    // The opacity the row is drawn at this frame.
    double opacity() const { return m_opacity; }

private:
    double m_opacity = 1;
};

// A row's label: the dot icon the catalogue gives its title (playing while hovered) and the title in a
// frame 78 points wide, 10 points apart, in the current font. Held, both are in ink; hovered, the icon
// is; otherwise the icon is faint and the title dim. The change of held moves on the tap spring.
struct RowLabel {
    static constexpr float kTitleWidth = 78;
    static constexpr float kSpacing = 10;

    std::string title = {};

    // Its size in points, in the current font.
    ImVec2 size() const;
    void show(const char* id) const;
};

}  // namespace tessaron
