// The panel is an ImGui window drawn after every other view of the frame. Its first frame is hidden and
// takes no input: the content is laid out once to learn its size, from which the panel is placed; later
// frames keep measuring, so content that grows is placed again. Panels live behind shared pointers
// because content may close its own dropdown (or open another) while it is being drawn. Two ImGui
// windows take turns, so that a new panel never shares a window, or its views' state, with the one
// still fading out.
#include "kit/dropdown.h"

#include <SDL.h>
#include <imgui_internal.h>

#include <algorithm>
#include <memory>

#include "kit/colour.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/shaped_text.h"
#include "platform/core/clock.h"
#include "platform/window/window_host.h"

namespace tessaron {

namespace {

constexpr double kDropdownTooltipDelay = 0.5;  // seconds of hovering before a button's help shows
constexpr const char* kWindowNames[2] = {"##tessaron.dropdown.0", "##tessaron.dropdown.1"};

// The platform's default timing curve: slow at both ends.
double eased(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Scales the alpha of the vertices from `start` on.
void fade(ImDrawList* list, int start, double alpha) {
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (alpha == 1) return;
    for (int i = start; i < list->VtxBuffer.Size; ++i) {
        ImDrawVert& v = list->VtxBuffer[i];
        const auto a = static_cast<ImU32>(((v.col >> IM_COL32_A_SHIFT) & 0xFF) * alpha + 0.5);
        v.col = (v.col & ~IM_COL32_A_MASK) | (a << IM_COL32_A_SHIFT);
    }
}

Dropdown::Rect visibleArea() {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    return {viewport->WorkPos,
            {viewport->WorkPos.x + viewport->WorkSize.x, viewport->WorkPos.y + viewport->WorkSize.y}};
}

bool closedLately(Dropdown::Owner owner) {
    const std::optional<Dropdown::Closed>& closed = Dropdown::shared().closed();
    return closed && closed->owner == owner && hostSeconds() - closed->at < Dropdown::kReopenGuard;
}

}  // namespace

// [SECTION] Dropdown

Dropdown::Placement Dropdown::place(ImVec2 size, const Rect& anchor, bool trailing, const Rect& visible) {
    const float w = size.x, h = size.y;
    const float x0 = trailing ? anchor.max.x - w : anchor.min.x;
    const float x = std::min(visible.max.x - w - kMargin, std::max(x0, visible.min.x + kMargin));
    const float below = anchor.max.y + kGap;
    const bool up = below + h > visible.max.y - kMargin;
    const float y = up ? std::max(visible.min.y + kMargin, anchor.min.y - kGap - h) : below;
    return {{x, y}, up};
}

Dropdown& Dropdown::shared() {
    static Dropdown* instance = new Dropdown();  // lives as long as the application
    return *instance;
}

Dropdown::Owner Dropdown::newOwner() {
    static Owner next = 0;
    return ++next;
}

Dropdown::CloseAction Dropdown::closeAction() {
    return [] { Dropdown::shared().close(); };
}

void Dropdown::start(WindowHost& host) {
    if (m_host == &host) return;
    m_host = &host;
    m_window = host.window() ? SDL_GetWindowID(host.window()) : 0;
    host.addEventFilter([this](const SDL_Event& event) { return filter(event); }, true);
}

void Dropdown::open(std::function<void()> content, const Rect& anchor, bool trailing, Owner owner,
                    std::function<void()> onClose, const std::optional<Theme>& theme, bool scrolls) {
    close();
    auto panel = std::make_shared<Panel>();
    panel->content = std::move(content);
    panel->theme = theme ? *theme : KitContext::current().theme();
    panel->anchor = anchor;
    panel->trailing = trailing;
    panel->owner = owner;
    panel->scrolls = scrolls;
    panel->onClose = std::move(onClose);
    panel->name = m_fading && m_fading->name == 0 ? 1 : 0;
    panel->openedAt = hostSeconds();
    m_open = std::move(panel);
}

void Dropdown::close() {
    if (!m_open) return;
    std::shared_ptr<Panel> panel = std::move(m_open);
    m_open.reset();
    const double now = hostSeconds();
    if (panel->owner != 0) m_closed = Closed{panel->owner, now};
    std::function<void()> onClose = std::move(panel->onClose);
    panel->onClose = nullptr;
    panel->closedAt = now;
    if (panel->size) m_fading = panel;  // one never shown has nothing to fade
    if (onClose) onClose();
}

std::optional<Dropdown::Rect> Dropdown::panel() const {
    if (!m_open || !m_open->size) return std::nullopt;
    const ImVec2 at = m_open->topLeft, size = *m_open->size;
    return Rect{at, {at.x + size.x, at.y + size.y}};
}

bool Dropdown::filter(const SDL_Event& event) {
    if (!m_open) return false;
    const auto ours = [this](std::uint32_t window) { return m_window == 0 || window == m_window; };
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN: {
            if (event.button.button != SDL_BUTTON_LEFT && event.button.button != SDL_BUTTON_RIGHT) break;
            const std::optional<Rect> at = panel();
            const ImVec2 point{static_cast<float>(event.button.x), static_cast<float>(event.button.y)};
            if (!ours(event.button.windowID) || ((!at || !at->contains(point)) && !panelsMenuOpen(point)))
                close();
            break;  // the click goes on to whatever it hit
        }
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && ours(event.window.windowID)) close();
            break;
        case SDL_KEYDOWN:
            if (event.key.keysym.sym == SDLK_ESCAPE) {
                if (panelsMenuOpen()) break;  // the menu closes first; the panel stays
                close();
                return true;
            }
            break;
        default:
            break;
    }
    return false;
}

bool Dropdown::panelsMenuOpen(std::optional<ImVec2> point) const {
    const ImGuiContext* g = ImGui::GetCurrentContext();
    if (!m_open || !g) return false;
    const ImGuiWindow* panel = ImGui::FindWindowByName(kWindowNames[m_open->name]);
    if (!panel) return false;
    for (const ImGuiPopupData& popup : g->OpenPopupStack) {
        const ImGuiWindow* menu = popup.Window;
        if (!menu || !(menu->Active || menu->WasActive) || (point && !menu->Rect().Contains(*point)))
            continue;
        // A submenu's parent is the menu it came from: follow the menus back to the window that opened
        // the first one.
        const ImGuiWindow* from = menu;
        while (from && (from->Flags & ImGuiWindowFlags_Popup)) from = from->ParentWindow;
        if (from && from->RootWindow == panel) return true;
    }
    return false;
}

void Dropdown::draw() {
    // A tooltip never covers an open menu: the tooltips that the controls under the panel asked for this
    // frame stay hidden (ImGui shows tooltips above every window). The panel's own content may still
    // show one, since it asks for it after this.
    if (m_open || m_fading) {
        for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
            if ((window->Flags & ImGuiWindowFlags_Tooltip) && window->Active) window->Hidden = true;
    }
    if (m_fading) {
        std::shared_ptr<Panel> fading = m_fading;  // kept while drawn, whatever its content does
        if (hostSeconds() - fading->closedAt >= kFadeOut) {
            if (m_fading == fading) m_fading.reset();
        } else {
            drawPanel(*fading, false);
        }
    }
    if (m_open) {
        std::shared_ptr<Panel> open = m_open;
        drawPanel(*open, true);
    }
}

void Dropdown::drop() {
    m_open.reset();
    m_fading.reset();
}

void Dropdown::drawPanel(Panel& panel, bool live) {
    const bool measuring = !panel.size;
    const double now = hostSeconds();
    double alpha = 0;
    if (!measuring) {
        alpha = live ? eased((now - panel.openedAt) / kFadeIn) : 1 - eased((now - panel.closedAt) / kFadeOut);
    }
    ImGui::SetNextWindowPos(measuring ? panel.anchor.min : panel.topLeft);
    ImGui::SetNextWindowSize(measuring ? ImVec2{0, 0} : *panel.size);
    if (live && !measuring && panel.focus) {
        ImGui::SetNextWindowFocus();
        panel.focus = false;
    }
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                             ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollWithMouse;
    if (!live || measuring) flags |= ImGuiWindowFlags_NoInputs;
    if (panel.overflows) flags &= ~ImGuiWindowFlags_NoScrollWithMouse;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0, 0});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, kRadius);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, {1, 1});
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 0));
    ImGui::Begin(kWindowNames[panel.name], nullptr, flags);
    ImGui::PopStyleVar(4);  // the content is laid out without spacing, like any kit view's
    ImGui::PopStyleColor();
    // The two windows take turns: a new panel starts at the top whatever the last one scrolled to.
    if (measuring) ImGui::SetScrollY(0);

    ImDrawList* list = ImGui::GetWindowDrawList();
    const int start = list->VtxBuffer.Size;
    const Theme& theme = panel.theme;
    const ImVec2 corner = ImGui::GetWindowPos(), extent = ImGui::GetWindowSize();
    const FaceShape shape{corner, {corner.x + extent.x, corner.y + extent.y}, kRadius};
    if (!measuring) {
        // The frame and its soft shadow, which reaches beyond the window.
        const ImGuiViewport* viewport = ImGui::GetMainViewport();
        ImGui::PushClipRect(viewport->Pos,
                            {viewport->Pos.x + viewport->Size.x, viewport->Pos.y + viewport->Size.y}, false);
        FaceStyle{theme.bg, theme.bg, {{FaceShadow::Kind::drop, {RGB{0, 0, 0}, 0.28}, 12, {0, 6}}}}.fill(
            list, shape);
        ImGui::PopClipRect();
    }
    ImVec2 measured;
    {
        ThemeScope scope(theme);
        ImGui::BeginGroup();
        if (panel.content) {
            const std::function<void()> content = panel.content;  // the panel may close while it draws
            content();
        }
        ImGui::EndGroup();
        measured = ImGui::GetItemRectSize();
    }
    const float scrollMax = ImGui::GetScrollMaxY();
    if (!measuring && panel.overflows && scrollMax > 0) {
        // Where the panel stands in its content: a slim thumb along the right edge, clear of the corners.
        const float track = extent.y - 2 * kRadius;
        const float thumb = std::max(track * extent.y / (extent.y + scrollMax), 2 * kThumbWidth);
        const float top = corner.y + kRadius + (track - thumb) * (ImGui::GetScrollY() / scrollMax);
        const float right = corner.x + extent.x - kThumbInset;
        list->AddRectFilled({right - kThumbWidth, top}, {right, top + thumb}, toImColour(theme.ink, 0.3),
                            kThumbWidth / 2);
    }
    if (!measuring) {
        // The border, inside the edge, over the content.
        const RGBA edge = theme.keyShadow();
        list->AddRect({shape.min.x + 0.25f, shape.min.y + 0.25f}, {shape.max.x - 0.25f, shape.max.y - 0.25f},
                      toImColour(edge.rgb, edge.opacity * 0.6), kRadius - 0.25f, 0, 0.5f);
    }
    fade(list, start, alpha);
    ImGui::End();
    ImGui::PopStyleVar();

    ImVec2 size{std::max(measured.x, 1.0f), std::max(measured.y, 1.0f)};
    const Rect visible = visibleArea();
    const float tallest = std::max(visible.max.y - visible.min.y - 2 * kMargin, 1.0f);
    panel.overflows = panel.scrolls && size.y > tallest;
    if (panel.overflows) size.y = tallest;
    panel.size = size;
    const Placement placed = place(size, panel.anchor, panel.trailing, visible);
    panel.topLeft = placed.topLeft;
    if (live && m_open.get() == &panel) m_openedUp = placed.openedUp;
}

// [SECTION] DropdownButton

namespace {
struct DropdownButtonState {
    Dropdown::Owner owner = 0;
};
}  // namespace

void DropdownButton::act(Dropdown::Owner owner, const Dropdown::Rect& frame) const {
    Dropdown& dropdown = Dropdown::shared();
    if (dropdown.owner() == owner) {
        dropdown.close();
        return;
    }
    if (closedLately(owner)) return;
    auto build = content;
    dropdown.open(
        [build] {
            if (build) build(Dropdown::closeAction());
        },
        frame, trailing, owner);
}

void DropdownButton::show(const char* id) const {
    KitContext& kit = KitContext::current();
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    const ImVec2 size{std::max(labelSize.x, 1.0f), std::max(labelSize.y, 1.0f)};
    const bool clicked = ImGui::InvisibleButton(id, size);
    bool appeared = false;
    DropdownButtonState& state = kit.state<DropdownButtonState>(ImGui::GetItemID(), &appeared);
    if (appeared || state.owner == 0) state.owner = Dropdown::newOwner();
    const Dropdown::Owner owner = state.owner;  // the state may move while the action runs
    if (clicked) act(owner, {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()});
    if (!help.empty() && ImGui::IsItemHovered() &&
        ImGui::GetCurrentContext()->HoveredIdTimer >= kDropdownTooltipDelay)
        showTooltip(help);
    if (label) label(corner, Dropdown::shared().owner() == owner);
}

bool DropdownButton::isOpen(const char* id) {
    KitContext& kit = KitContext::current();
    const ImGuiID key = ImGui::GetID(id);
    if (!kit.onScreen(key)) return false;
    const Dropdown::Owner owner = kit.state<DropdownButtonState>(key).owner;
    return owner != 0 && Dropdown::shared().owner() == owner;
}

// [SECTION] DropdownPresenter

namespace {
struct PresenterState {
    Dropdown::Owner owner = 0;
    bool last = false;   // the flag as last seen
    bool shown = false;  // its dropdown was opened and has not been seen closed
};
}  // namespace

void DropdownPresenter::attach(const char* id, bool& isPresented) const {
    KitContext& kit = KitContext::current();
    const Dropdown::Rect anchor{ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
    bool appeared = false;
    PresenterState& state = kit.state<PresenterState>(ImGui::GetID(id), &appeared);
    if (appeared) {
        state.owner = Dropdown::newOwner();
        state.last = isPresented;
    }
    Dropdown& dropdown = Dropdown::shared();
    if (isPresented != state.last) {
        if (isPresented && closedLately(state.owner)) {
            isPresented = false;
        } else if (isPresented) {
            auto draw = panel;
            dropdown.open(
                [draw] {
                    if (draw) draw();
                },
                anchor, trailing, state.owner);
            state.shown = true;
        } else if (dropdown.owner() == state.owner) {
            dropdown.close();
        }
    }
    if (state.shown && dropdown.owner() != state.owner) {
        state.shown = false;
        isPresented = false;
    }
    state.last = isPresented;
}

bool kitHoldsKeyboard() { return ImGui::GetIO().WantTextInput || Dropdown::shared().isOpen(); }

}  // namespace tessaron
