// The dropdown: a small panel floating over the main window beside a control, holding any content (a
// list of choices, a menu of actions). At most one is open at a time: `Dropdown::shared()` owns it,
// places it under its control (above when there is no room below), fades it in and out, and closes it on
// a click outside it, on Escape and when the window loses the keyboard. `DropdownButton` opens its own
// dropdown under itself and closes it on a second click; `DropdownPresenter` shows one for an owner's
// flag instead of a button. ImGui 1.86 has no windows of its own for this, so the panel is an undecorated
// ImGui window drawn last in each frame, in front and focused. Geometry is in points in the main window,
// x to the right and y downwards. Main thread.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/theme.h"

union SDL_Event;

namespace tessaron {

class WindowHost;

class Dropdown {
public:
    using Owner = std::uint64_t;  // a control's identity towards the dropdown; 0 is none
    using CloseAction = std::function<void()>;

    static constexpr double kFadeIn = 0.12;      // seconds
    static constexpr double kFadeOut = 0.08;     // seconds
    static constexpr double kReopenGuard = 0.3;  // seconds after its close in which a control's own action
                                                 // does not open it again
    static constexpr float kRadius = 10;         // points, the panel's corners
    static constexpr float kGap = 4;             // points between the control and the panel
    static constexpr float kMargin = 8;          // points the panel keeps from the window's edges
    static constexpr float kThumbWidth = 3;      // points: the scroll thumb of a panel held to the window
    static constexpr float kThumbInset = 3;      // points between the thumb and the panel's right edge

    struct Rect {
        ImVec2 min;
        ImVec2 max;

        bool contains(ImVec2 point) const {
            return point.x >= min.x && point.y >= min.y && point.x < max.x && point.y < max.y;
        }
    };

    // The owner of the last dropdown that closed and the host seconds when it closed.
    struct Closed {
        Owner owner = 0;
        double at = 0;
    };

    // Where a panel of `size` goes beside `anchor` (the control's rectangle) inside `visible` (the
    // window's area): its left edge on the anchor's (its right edge on the anchor's when `trailing`),
    // kept 8 points inside both sides, the right-hand limit winning when both cannot hold; its top 4
    // points below the anchor, or, when its bottom would pass 8 points above the visible bottom, its
    // bottom 4 points above the anchor (`openedUp`), kept 8 points below the visible top.
    struct Placement {
        ImVec2 topLeft;
        bool openedUp = false;
    };
    static Placement place(ImVec2 size, const Rect& anchor, bool trailing, const Rect& visible);

    static Dropdown& shared();
    // A fresh owner identity for a control that has just come on screen.
    static Owner newOwner();
    // The close action handed to content: closes whatever dropdown is open.
    static CloseAction closeAction();

    // Installs the filter of outside clicks, focus loss and Escape on `host`, in front of the other
    // filters, once; later calls change nothing.
    void start(WindowHost& host);

    // Shows `content` as the dropdown beside `anchor`, after closing any open one (whose `onClose` runs),
    // framed and drawn in `theme` (the kit's theme in use when none). `content` draws the panel's inside each
    // frame while it is open or fading out, so it may hold only what outlives the panel. `onClose`, when
    // given, runs once when this dropdown closes, whatever closes it. With `scrolls`, a panel whose
    // content is taller than the window less both margins is held to that height and scrolls with the
    // wheel over it, a slim thumb at its right edge showing where it stands; without, the panel always
    // takes its content's height.
    void open(std::function<void()> content, const Rect& anchor, bool trailing, Owner owner,
              std::function<void()> onClose = nullptr, const std::optional<Theme>& theme = std::nullopt,
              bool scrolls = false);
    // Closes the open dropdown, if any: records its owner and the time in closed(), then runs its
    // onClose; it fades out taking no input. Nothing else changes when none is open.
    void close();

    bool isOpen() const { return m_open != nullptr; }
    // The owner of the open dropdown; 0 when none is open.
    Owner owner() const { return m_open ? m_open->owner : 0; }
    // The last close of a dropdown; never cleared.
    const std::optional<Closed>& closed() const { return m_closed; }
    // Whether the last placement put the panel above its anchor.
    bool openedUp() const { return m_openedUp; }
    // Where the open panel is; none before it has been measured (its first frame) or when none is open.
    std::optional<Rect> panel() const;

    // What the window filter does with one event: a left or right button-down outside the open panel
    // (or in another window) closes it and passes on, unless it lands on a menu that the panel's content
    // opened (a context menu may reach past the panel's edge); the window losing the keyboard closes it;
    // Escape closes it and is consumed, unless such a menu is open: then Escape passes on to close the
    // menu, as it does a menu anywhere. Everything passes while none is open.
    bool filter(const SDL_Event& event);

    // Draws the open panel and the one fading out; the kit calls it at the end of each frame, outside
    // any ImGui window.
    void draw();
    // Forgets both panels without running anything: the kit they were drawn in is going away.
    void drop();

private:
    struct Panel {
        std::function<void()> content;
        Theme theme;
        Rect anchor;
        bool trailing = false;
        Owner owner = 0;
        std::function<void()> onClose;
        int name = 0;                // which of the two ImGui windows it draws in
        std::optional<ImVec2> size;  // measured on its first frame, then each frame
        bool scrolls = false;        // held to the window's height when taller
        bool overflows = false;      // held so at the last measure: it scrolls
        ImVec2 topLeft;              // placed from the last measure
        double openedAt = 0;         // host seconds
        double closedAt = 0;
        bool focus = true;  // to be focused on its first shown frame
    };

    Dropdown() = default;
    void drawPanel(Panel& panel, bool live);
    // Whether an ImGui popup (or one of its submenus) opened from inside the open panel is open, as last
    // drawn; with `point`, whether one lies under it.
    bool panelsMenuOpen(std::optional<ImVec2> point = std::nullopt) const;

    std::shared_ptr<Panel> m_open;
    std::shared_ptr<Panel> m_fading;  // the last one closed, while it fades out
    std::optional<Closed> m_closed;
    bool m_openedUp = false;
    WindowHost* m_host = nullptr;
    std::uint32_t m_window = 0;  // the main window's SDL id; 0 accepts any
};

// A button that opens its own dropdown under itself (above when there is no room) and closes it on a
// second click. A press on the button of its open dropdown closes it already on the way down (the click is
// outside the panel); the action that follows on release then finds it closed less than 0.3 s before and
// leaves it closed.
struct DropdownButton {
    bool trailing = false;  // the panel's right edge on the button's instead of its left edge
    std::string help = {};  // tooltip
    ImVec2 labelSize = {};  // points
    // Draws the face with its top-left corner at the point given; `open` while its dropdown is open.
    std::function<void(ImVec2 topLeft, bool open)> label = nullptr;
    // Draws the dropdown's inside; the argument closes it.
    std::function<void(const Dropdown::CloseAction& close)> content = nullptr;

    // Draws the button at the cursor and acts on its clicks. `id` names its state.
    void show(const char* id) const;

    // Whether the dropdown of the button `id` (in the current ID scope) is open.
    static bool isOpen(const char* id);
    // The button's action, as a click's release (or a keyboard press) runs it, for the button whose
    // owner identity is `owner` at `frame`: closes its open dropdown, else opens one unless it closed
    // less than 0.3 s ago.
    void act(Dropdown::Owner owner, const Dropdown::Rect& frame) const;
};

// Shows a dropdown beside the last drawn item while the owner's flag is true. It acts on changes of the
// flag only: true opens it (or turns the flag back to false when this presenter's dropdown closed less
// than 0.3 s ago), false closes it when it is this presenter's. Any close of its dropdown turns the flag
// back to false, at the next frame it is drawn in.
struct DropdownPresenter {
    bool trailing = false;
    std::function<void()> panel = nullptr;  // draws the dropdown's inside

    // Call right after drawing the item the dropdown belongs to, every frame. `id` names its state.
    void attach(const char* id, bool& isPresented) const;
};

// Whether the kit holds the keyboard: a text field is being typed in or a dropdown is open. The
// application's own key commands (Space to play) wait meanwhile. Inside an ImGui frame.
bool kitHoldsKeyboard();

}  // namespace tessaron
