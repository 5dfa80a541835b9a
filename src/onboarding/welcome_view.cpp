// The typing and the page turns follow the time since they started, so a frame shows what the waits
// would have shown by then. The picture of a page belongs to that page: a turn makes the new page's clip
// afresh and lets the old one slide out before it goes.
#include "onboarding/welcome_view.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/app_model.h"
#include "app/whats_new.h"
#include "kit/easing.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/panel_keys.h"
#include "kit/view_keys.h"
#include "onboarding/key_cap.h"
#include "onboarding/welcome.h"
#include "onboarding/welcome_clip.h"
#include "onboarding/welcome_marks.h"
#include "platform/core/haptics.h"
#include "platform/core/main_queue.h"
#include "platform/store/defaults.h"
#include "platform/store/settings_keys.h"

namespace tessaron {

namespace {

constexpr float kCorner = 12;                 // points: the picture's corners
constexpr float kTextBelow = 24;              // points between the picture and the text block
constexpr float kTextHeight = 126;            // points
constexpr float kTitleSize = 26;              // points
constexpr float kDetailBelow = 10;            // points
constexpr float kDetailWidth = 620;           // points at most
constexpr float kWelcomeViewLineSpacing = 3;  // points
constexpr float kCapsBelow = 14;              // points
constexpr float kCapsHeight = 20;             // points
constexpr float kCapGap = 5;                  // points
constexpr float kRuleBelow = 12;              // points
constexpr float kBarBelow = 18;               // points
constexpr float kBarGap = 10;                 // points
constexpr const char* kSkipHelp = "Close (Esc). Tessaron \u25b8 Welcome to Tessaron brings it back.";

struct ShowState {};

// A key of the bar: its label on a raised key, padded 5 points above and below and 10 at the sides.
struct BarKey {
    std::string label;
    ImVec2 size() const {
        const ImVec2 text = Font::ui13().measure(label);
        return {text.x + 20, text.y + 10};
    }
    bool show(const char* id, ImVec2 at) const {
        ImGui::SetCursorScreenPos(at);
        const ImVec2 text = Font::ui13().measure(label);
        return KeyStyle{.padding = {5, 10, 5, 10}}.button(id, text, [&](ImVec2 topLeft) {
            Painter painter = Painter::window();
            painter.text(Font::ui13(), topLeft, label, KitContext::current().theme().ink);
        });
    }
};

}  // namespace

WelcomeView::WelcomeView(AppModel& model) : m_model(model) {}

WelcomeView::~WelcomeView() = default;

WelcomeView::Typing WelcomeView::typing(const std::string& title, int page, double since, bool reduceMotion) {
    const std::size_t characters = whats_new::characterEnds(title).size();
    if (reduceMotion) return {characters, 1};
    const double wait = page == 0 ? kMarkWait : 0;
    Typing t;
    const double typingFor = since - wait;
    if (typingFor < 0) return t;
    t.typed = std::min(characters, static_cast<std::size_t>(std::floor(typingFor / kTypeStep + 1e-9)));
    const double detailFrom = wait + static_cast<double>(characters) * kTypeStep + kDetailDelay;
    if (since >= detailFrom) t.detailIn = eased(Ease::easeOut, (since - detailFrom) / kDetailFade);
    return t;
}

void WelcomeView::markSeen() { m_model.defaults().set(settings::welcomeSeen, true); }

void WelcomeView::close() { m_model.welcome.set(false); }

void WelcomeView::turnTo(int page) {
    KitContext& kit = KitContext::current();
    kit.haptics().perform(Haptics::Pattern::alignment);
    m_forward = page > m_page;
    m_leaving = m_page;
    m_leavingClip = std::move(m_clip);
    m_page = page;
    m_turnedAt = kit.now();
    // A new typing run: the new title types from empty.
    m_typingFrom = kit.now();
    if (page == 0) m_markStart = kit.now();
    const Welcome::Page& shown = Welcome::pages()[static_cast<std::size_t>(page)];
    if (shown.clip)
        m_clip =
            std::make_unique<WelcomeClip>(Welcome::clipURL(*shown.clip, kit.theme().id), kit.reduceMotion());
}

void WelcomeView::step(int delta) {
    const int last = static_cast<int>(Welcome::pages().size()) - 1;
    const int target = std::clamp(m_page + delta, 0, last);
    if (target != m_page) turnTo(target);
}

void WelcomeView::goBack() {
    if (m_page == static_cast<int>(Welcome::pages().size()) - 1) {
        close();
    } else {
        step(-1);
    }
}

void WelcomeView::goNext() {
    if (m_page != static_cast<int>(Welcome::pages().size()) - 1) {
        step(+1);
        return;
    }
    close();
    // On the main queue rather than as a task of this view: the view and its tasks go as it closes.
    MainQueue::shared().postAfter(kTemplatesDelay, [&model = m_model] { model.openTemplates(); });
}

void WelcomeView::arrowNext() {
    if (m_page != static_cast<int>(Welcome::pages().size()) - 1) step(+1);
}

void WelcomeView::drawPicture(int page, const WelcomeClip* clip, double markStart, ImVec2 min, ImVec2 max,
                              double opacity) {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * static_cast<float>(opacity));
    const Welcome::Page& p = Welcome::pages()[static_cast<std::size_t>(page)];
    if (p.clip) {
        Painter::window().rect(min, max, theme.bg, 1, kCorner);
        const bool drawnNow = clip && clip->draw(min, max, kCorner);
        if (page == m_page) m_drawn.clipDrawn = drawnNow;
    } else {
        WelcomeMark{kit.reduceMotion()}.draw(min, max, kit.now() - markStart);
        if (page == m_page) m_drawn.mark = true;
    }
    ImGui::PopStyleVar();
}

bool WelcomeView::show() {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const bool still = kit.reduceMotion();
    const std::vector<Welcome::Page>& pages = Welcome::pages();
    const int last = static_cast<int>(pages.size()) - 1;
    m_drawn = {};

    ImGui::PushID("welcome");
    bool appeared = false;
    kit.state<ShowState>(ImGui::GetID("showing"), &appeared);
    if (appeared) {
        // Every showing starts afresh at the first page; from now on the Welcome no longer opens at start.
        markSeen();
        m_page = 0;
        m_forward = true;
        m_leaving = -1;
        m_leavingClip.reset();
        m_clip.reset();
        m_turnedAt = -1e9;
        m_typingFrom = m_markStart = kit.now();
    }
    // A tap between two frames reaches ImGui too: the window host hands its release over a frame down.
    const bool enter = viewReturnPressed();
    const bool escape = viewKeyPressed(ImGuiKey_Escape);
    const ImGuiIO& io = ImGui::GetIO();
    const bool plain = !io.KeyCtrl && !io.KeyAlt && !io.KeyShift && !io.KeySuper;
    const bool left = plain && viewKeyPressed(ImGuiKey_LeftArrow);
    const bool right = plain && viewKeyPressed(ImGuiKey_RightArrow);

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    Painter painter = Painter::window();
    const ImVec2 windowMin = ImGui::GetWindowPos();
    painter.rect(windowMin, {windowMin.x + ImGui::GetWindowSize().x, windowMin.y + ImGui::GetWindowSize().y},
                 theme.bg);

    // The picture: the page's own, and during a turn the one leaving.
    const Welcome::Page& page = pages[static_cast<std::size_t>(m_page)];
    if (page.clip && !m_clip)
        m_clip = std::make_unique<WelcomeClip>(Welcome::clipURL(*page.clip, theme.id), still);
    const ImVec2 pictureMin{origin.x + kPadding, origin.y + kPadding};
    const ImVec2 pictureMax{pictureMin.x + kPictureWidth, pictureMin.y + kPictureHeight};
    const double turnTime = still ? kTurnReduced : kTurn;
    const double turned = eased(Ease::easeInOut, (kit.now() - m_turnedAt) / turnTime);
    if (turned >= 1) {
        m_leaving = -1;
        m_leavingClip.reset();
    }
    const float direction = m_forward ? 1.0f : -1.0f;
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->PushClipRect(pictureMin, pictureMax, true);
    if (m_leaving >= 0) {
        const float dx = still ? 0.0f : -kSlide * direction * static_cast<float>(turned);
        drawPicture(m_leaving, m_leavingClip.get(), m_markStart, {pictureMin.x + dx, pictureMin.y},
                    {pictureMax.x + dx, pictureMax.y}, 1 - turned);
    }
    {
        const double opacity = m_leaving >= 0 ? turned : 1.0;
        const float dx =
            m_leaving >= 0 && !still ? kSlide * direction * static_cast<float>(1 - turned) : 0.0f;
        m_drawn.pictureOffset = dx;
        m_drawn.pictureOpacity = opacity;
        drawPicture(m_page, m_clip.get(), m_markStart, {pictureMin.x + dx, pictureMin.y},
                    {pictureMax.x + dx, pictureMax.y}, opacity);
    }
    list->PopClipRect();

    // The text block: the typed title over the place of the whole one, the detail and the key caps.
    const Typing typed = typing(page.title, m_page, kit.now() - m_typingFrom, still);
    const std::vector<std::size_t> ends = whats_new::characterEnds(page.title);
    m_drawn.title = page.title.substr(0, typed.typed == 0 ? 0 : ends[std::min(typed.typed, ends.size()) - 1]);
    m_drawn.detailIn = typed.detailIn;
    const FontFace titleFace = Font::glyphic(kTitleSize), detailFace = Font::ui15();
    const float textTop = pictureMax.y + kTextBelow;
    painter.text(titleFace, {pictureMin.x, textTop}, m_drawn.title, theme.ink);
    float y = textTop + titleFace.measure(page.title).y + kDetailBelow;
    const RGB muted = theme.ink.movedTowards(theme.bg, 0.38);
    for (std::string_view line : wrappedLines(detailFace, page.detail, kDetailWidth)) {
        painter.text(detailFace, {pictureMin.x, y}, line, muted, typed.detailIn);
        y += detailFace.measure("Ag").y + kWelcomeViewLineSpacing;
    }
    y += kCapsBelow - kWelcomeViewLineSpacing;
    float x = pictureMin.x;
    for (const std::string& key : page.keys) {
        const KeyCap cap{key};
        cap.draw(painter, {x, y + (kCapsHeight - KeyCap::kHeight) / 2}, theme, typed.detailIn);
        x += cap.size().x + kCapGap;
    }
    m_drawn.caps = static_cast<int>(page.keys.size());

    // The rule and the bar.
    const float ruleY = textTop + kTextHeight + kRuleBelow;
    painter.line({pictureMin.x, ruleY + 0.5f}, {pictureMax.x, ruleY + 0.5f},
                 theme.ink.movedTowards(theme.bg, 0.84));
    const float barTop = ruleY + 1 + kBarBelow;
    const BarKey next{page.next};
    const float barHeight = next.size().y;
    const WelcomeDots dots{m_page, static_cast<int>(pages.size())};
    dots.draw(
        painter,
        {(pictureMin.x + pictureMax.x - dots.size().x) / 2, barTop + (barHeight - WelcomeDots::kHeight) / 2},
        theme);

    bool closeNow = escape, backNow = false, nextNow = enter, arrowNow = right;
    if (m_page != last) {
        const ImVec2 skipSize = Font::ui13().measure("Skip");
        const ImVec2 at{pictureMin.x, barTop + (barHeight - skipSize.y) / 2};
        ImGui::SetCursorScreenPos(at);
        GlyphButton{.glyph = "Skip", .help = kSkipHelp, .dim = false, .action = [&] { closeNow = true; }}
            .show("skip");
        m_drawn.skip = true;
        m_drawn.skipAt = {at.x + skipSize.x / 2, at.y + skipSize.y / 2};
    }
    float right_ = pictureMax.x - next.size().x;
    if (next.show("next", {right_, barTop})) nextNow = true;
    m_drawn.nextLabel = page.next;
    m_drawn.nextAt = {right_ + next.size().x / 2, barTop + barHeight / 2};
    if (m_page >= 1 && page.back) {
        const BarKey back{*page.back};
        right_ -= kBarGap + back.size().x;
        if (back.show("back", {right_, barTop})) backNow = true;
        m_drawn.back = true;
        m_drawn.backLabel = *page.back;
        m_drawn.backAt = {right_ + back.size().x / 2, barTop + barHeight / 2};
        // ← is the left button's key, except on the last page, where Esc is.
        if (left && m_page != last) backNow = true;
    }

    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy({kWidth, barTop + barHeight + kPadding - origin.y});
    ImGui::PopID();

    // One action a frame, the buttons' first.
    if (backNow) {
        goBack();
    } else if (nextNow) {
        goNext();
    } else if (closeNow) {
        close();
    } else if (arrowNow) {
        arrowNext();
    }
    return false;
}

}  // namespace tessaron
