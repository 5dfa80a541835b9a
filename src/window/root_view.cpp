// [SECTION] Motion: the springs of the expanded stage, the parts that come and go, the stage area's move
// [SECTION] The column
// [SECTION] The stage area
// [SECTION] Overlays and sheets
#include "window/root_view.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/app_model.h"
#include "app/app_ports.h"
#include "chrome/footer_view.h"
#include "chrome/header_view.h"
#include "controller_settings/controller_settings.h"
#include "controller_settings/live_deck.h"
#include "controller_settings/pad_set_stills.h"
#include "controllers/controller_watch.h"
#include "export_sheet/export_frames.h"
#include "export_sheet/export_setup_view.h"
#include "export_sheet/exporting_card.h"
#include "kit/colour.h"
#include "kit/fonts.h"
#include "kit/glass.h"
#include "kit/image_cache.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/style_alpha.h"
#include "kit/tab_path.h"
#include "library/export_queue_list.h"
#include "library/library_view.h"
#include "mini/mini_player_settings.h"
#include "mini/mini_player_view.h"
#include "onboarding/templates_view.h"
#include "onboarding/welcome_view.h"
#include "onboarding/whats_new_view.h"
#include "panel/panel_view.h"
#include "platform/store/defaults.h"
#include "platform/store/settings_keys.h"
#include "platform/window/imgui_renderer.h"
#include "settings/settings_view.h"
#include "window/listening/song_chip.h"
#include "window/stage/chain_label.h"
#include "window/stage/layer_chip.h"
#include "window/stage/media_chip.h"
#include "window/stage/stage_chip.h"
#include "window/stage/stage_layer.h"
#include "window/stage/stage_view.h"

namespace tessaron {

// Named rather than file-local, as RootView::Motion holds it.
namespace root_view_detail {

// A part that comes and goes: 1 shown, 0 gone, moving on a spring that starts `delay` seconds after the
// change.
struct Presence {
    std::optional<bool> shown;  // none before the first frame
    double changedAt = 0;       // host seconds
    double delay = 0;
    Animated amount;

    void follow(bool target, double delayIn, double delayOut, double now, double dt, Spring spring,
                bool instant = false) {
        if (!shown) {
            shown = target;
            amount.jump(target ? 1 : 0);
            return;
        }
        if (*shown != target) {
            shown = target;
            changedAt = now;
            delay = target ? delayIn : delayOut;
            if (instant) amount.jump(target ? 1 : 0);
        }
        const double goal = target ? 1 : 0;
        if (amount.target() != goal && now - changedAt >= delay - 1e-9) amount.animate(goal, spring);
        amount.step(dt);
    }
    double value() const { return std::clamp(amount.value(), 0.0, 1.0); }
    bool visible() const { return value() > 0.001; }
};

}  // namespace root_view_detail

namespace {

constexpr ImGuiWindowFlags kLayerFlags =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse |
    ImGuiWindowFlags_NoFocusOnAppearing;

ImVec2 operator+(ImVec2 a, ImVec2 b) { return {a.x + b.x, a.y + b.y}; }

RootView::Box boxOf(const RootLayout::Rect& r, float dx = 0, float dy = 0) {
    return {{static_cast<float>(r.x) + dx, static_cast<float>(r.y) + dy},
            {static_cast<float>(r.maxX()) + dx, static_cast<float>(r.maxY()) + dy}};
}

RootView::Box boxOf(const StageRect& r, ImVec2 origin) {
    return {{origin.x + static_cast<float>(r.x), origin.y + static_cast<float>(r.y)},
            {origin.x + static_cast<float>(r.x + r.width), origin.y + static_cast<float>(r.y + r.height)}};
}

StageRect lerp(const StageRect& a, const StageRect& b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.width + (b.width - a.width) * t,
            a.height + (b.height - a.height) * t};
}

// Moves `value` towards `target` on `spring`, or jumps there (the first frame, Reduce Motion's jumps).
void follow(Animated& value, double target, bool jump, Spring spring, double dt) {
    if (jump) {
        value.jump(target);
    } else if (value.target() != target) {
        value.animate(target, spring);
    }
    value.step(dt);
}

// The Live deck comes and goes by its transition: the own deck with motion and a graphics device shows
// at once and goes by a short linear fade after a pause; any other deck fades on the spring.
void followDeck(root_view_detail::Presence& deck, bool shown, const RootLayout::DeckTransition& motion,
                double now, double dt) {
    if (!motion.instantIn || !deck.shown) {
        deck.follow(shown, 0, 0, now, dt, Animation::softSpring);
        return;
    }
    if (*deck.shown != shown) {
        deck.shown = shown;
        deck.changedAt = now;
    }
    if (shown) {
        deck.amount.jump(1);
    } else {
        const double since = now - deck.changedAt - motion.fadeOutDelay;
        if (since > 0)
            deck.amount.jump(std::min(deck.amount.value(), std::max(0.0, 1 - since / motion.fadeOutSeconds)));
    }
}

using Alpha = StyleAlpha;

// Begins a borderless layer window over `box` with no background of its own.
bool beginLayer(const char* name, RootView::Box box, ImGuiWindowFlags extra = 0) {
    ImGui::SetNextWindowPos(box.min);
    ImGui::SetNextWindowSize({std::max(1.0f, box.width()), std::max(1.0f, box.height())});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    const bool open = ImGui::Begin(name, nullptr, kLayerFlags | ImGuiWindowFlags_NoBackground | extra);
    ImGui::PopStyleVar(3);
    return open;
}

// The box of `box` that holds whole framebuffer pixels only, from `inset` pixels inside its sides and
// `insetRows` points inside its top and bottom.
RootView::Box wholePixelsInside(RootView::Box box, float inset, float insetRows) {
    const auto [min, max] = ImGuiRenderer::wholePixelsInside(box.min, box.max, inset, insetRows);
    return {min, max};
}

// The framebuffer pixels `box` covers when they are whole pixels, `width` × `height` of them (a picture
// of that size drawn over it shows one texel a pixel, each sampled at its centre); none otherwise.
std::optional<ImGuiRenderer::Scissor> texelPixels(RootView::Box box, int width, int height) {
    const ImVec2 scale = ImGui::GetIO().DisplayFramebufferScale;
    const ImVec2 origin = ImGui::GetMainViewport()->Pos;
    int edges[4] = {0, 0, 0, 0};
    const float at[4] = {(box.min.x - origin.x) * scale.x, (box.min.y - origin.y) * scale.y,
                         (box.max.x - origin.x) * scale.x, (box.max.y - origin.y) * scale.y};
    for (int i = 0; i < 4; ++i) {
        edges[i] = static_cast<int>(std::lround(at[i]));
        if (std::abs(at[i] - static_cast<float>(edges[i])) > 1e-3f) return std::nullopt;
    }
    if (edges[2] - edges[0] != width || edges[3] - edges[1] != height) return std::nullopt;
    return ImGuiRenderer::Scissor{edges[0], edges[1], edges[2], edges[3]};
}

// `hole` (whole pixels) split by what `drawn` covers of it: the parts it leaves alone — the rows above and
// below it and the columns either side of it between those rows, each of whole pixels none of which
// `drawn` touches, none of them empty — and the whole pixels of `hole` it may touch (none when it leaves
// all of `hole` alone).
struct HoleParts {
    std::vector<RootView::Box> beside;
    std::optional<RootView::Box> touched;
};

HoleParts partsBeside(RootView::Box hole, std::optional<RootView::Box> drawn) {
    if (!drawn || drawn->max.x <= hole.min.x || drawn->min.x >= hole.max.x || drawn->max.y <= hole.min.y ||
        drawn->min.y >= hole.max.y)
        return {{hole}, std::nullopt};
    const ImVec2 scale = ImGui::GetIO().DisplayFramebufferScale;
    const ImVec2 origin = ImGui::GetMainViewport()->Pos;
    const auto below = [](float v, float o, float s) { return o + std::floor((v - o) * s) / s; };
    const auto above = [](float v, float o, float s) { return o + std::ceil((v - o) * s) / s; };
    const float top = std::max(hole.min.y, below(drawn->min.y, origin.y, scale.y));
    const float bottom = std::min(hole.max.y, above(drawn->max.y, origin.y, scale.y));
    const float left = std::max(hole.min.x, below(drawn->min.x, origin.x, scale.x));
    const float right = std::min(hole.max.x, above(drawn->max.x, origin.x, scale.x));
    HoleParts parts;
    for (const RootView::Box& part :
         {RootView::Box{hole.min, {hole.max.x, top}}, RootView::Box{{hole.min.x, bottom}, hole.max},
          RootView::Box{{hole.min.x, top}, {left, bottom}},
          RootView::Box{{right, top}, {hole.max.x, bottom}}})
        if (part.width() > 0 && part.height() > 0) parts.beside.push_back(part);
    parts.touched = RootView::Box{{left, top}, {right, bottom}};
    return parts;
}

// Runs `draw` so that it shows everywhere it would but in the parts of `hole` beside what was drawn.
void drawBesideParts(RootView::Box hole, const HoleParts& parts, const std::function<void()>& draw) {
    ImGuiRenderer::drawAroundHole(hole.min, hole.max, draw);
    if (!parts.touched) return;
    ImGui::PushClipRect(parts.touched->min, parts.touched->max, true);
    draw();
    ImGui::PopClipRect();
}

RootLayout::Export exportOf(const std::optional<AppModel::ExportStage>& stage) {
    if (!stage) return RootLayout::Export::none;
    switch (stage->kind) {
        case AppModel::ExportStage::Kind::setup:
            return RootLayout::Export::setup;
        case AppModel::ExportStage::Kind::exporting:
            return RootLayout::Export::exporting;
        case AppModel::ExportStage::Kind::done:
            return RootLayout::Export::done;
    }
    return RootLayout::Export::none;
}

// Dismissing the export sheet puts the export setup away.
void closeSetup(AppModel& model) { model.closeExportSetup(); }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// [SECTION] Motion

struct RootView::Motion {
    Animated headerMove, footerMove, sideMove, columnOpacity{1};
    root_view_detail::Presence footer, side, deck, panel, exportSetup, glass;
    bool deckOwn = false;                 // the deck shown (or last shown) is the own controller's
    root_view_detail::Presence deckOver;  // the own deck over the expanded stage
    std::optional<StageRect> lastOverDeck;
    root_view_detail::Presence templates, library, settings;
    std::optional<RootLayout::Rect> lastFooter, lastFooterRule, lastHandle, lastPanel, lastDeck;
    double lastPanelShown = RootLayout::kPanelDefault;
    // The stage area: from where it was to where the state puts it.
    std::optional<RootLayout::StageArea> areaFrom, areaTo;
    std::optional<std::pair<bool, bool>> areaKey;  // (expanded, export setup) of areaTo
    Animated areaProgress{1};
    std::optional<ImVec2> paneSize;       // of the glass pane in the last frame
    ImDrawListSplitter wellLayers;        // the stage layer drawn before the picture and the well under it
    ImGuiRenderer::Layered layered;       // the glass over the stage's picture, this frame
    ImGuiWindow* columnWindow = nullptr;  // the column's, this frame
    // The palette easing to a new one.
    std::optional<Theme> themeFrom, themeTo;
    Animated themeProgress{1};
    bool started = false;
    std::optional<bool> lightAppearance;  // the ImGui style's appearance in use
    // The sheets open now, as popups.
    bool whatsNewOpen = false, welcomeOpen = false;
    std::string whatsNewVersion;  // of the notes the What's New sheet shows
    // The windows placed this frame, bottom first.
    std::vector<ImGuiWindow*> windows;
};

Theme RootView::easedTheme(const Theme& from, const Theme& to, double t) {
    Theme out = to;
    const double a = std::clamp(std::isfinite(t) ? t : 1.0, 0.0, 1.0);
    auto mix = [a](const RGB& x, const RGB& y) { return x.mixed(y, a); };
    out.bg = mix(from.bg, to.bg);
    out.stage = mix(from.stage, to.stage);
    out.ink = mix(from.ink, to.ink);
    out.orbEmpty = mix(from.orbEmpty, to.orbEmpty);
    out.chip = mix(from.chip, to.chip);
    out.accent = mix(from.accent, to.accent);
    out.live = mix(from.live, to.live);
    for (std::size_t i = 0; i < out.sources.size() && i < from.sources.size(); ++i)
        out.sources[i] = mix(from.sources[i], to.sources[i]);
    for (std::size_t i = 0; i < out.palette.size() && i < from.palette.size(); ++i)
        out.palette[i] = mix(from.palette[i], to.palette[i]);
    return out;
}

RootView::RootView(AppModel& model, Updater& updater, Defaults& defaults)
    : m_model(model),
      m_updater(updater),
      m_defaults(defaults),
      m_footer(std::make_unique<FooterView>(model, true)),
      m_motion(std::make_unique<Motion>()) {
    installViews();
    hooks.closeExportSetup = closeSetup;
}

RootView::~RootView() = default;

void RootView::installKeyMonitor() {
    if (m_appearedAt) return;
    m_appearedAt = KitContext::current().now();
    m_model.observeWindow();
    if (hooks.prewarmControllerKit) hooks.prewarmControllerKit(true, 3.0);
    if (hooks.startScrollNudge) hooks.startScrollNudge();
    if (hooks.installKeyMonitor) hooks.installKeyMonitor();
}

void RootView::removeKeyMonitor() {
    if (hooks.removeKeyMonitor) hooks.removeKeyMonitor();
}

std::optional<double> RootView::panelWidth() const { return m_defaults.find(settings::panelWidth); }

void RootView::dragChanged(double dx, double shown, double limit) {
    const PanelWidthDrag::Step step = m_drag.changed(dx, m_model.panelHidden.get(), shown, limit);
    if (step.showPanel) m_model.setPanelHidden(false);
    m_defaults.set(settings::panelWidth, step.width);
}

void RootView::dragEnded() { m_drag.ended(); }

void RootView::toggle() { m_model.setPanelHidden(!m_model.panelHidden.get()); }

void RootView::draw(ImVec2 pos, ImVec2 size) {
    KitContext& kit = KitContext::current();
    Motion& m = *m_motion;
    const double dt = kit.deltaTime();
    if (!m_appearedAt) installKeyMonitor();

    // The palette eases to a new one on the 0.55 s spring.
    const Theme& target = m_model.theme();
    if (!m.themeTo) {
        m.themeFrom = target;
        m.themeTo = target;
    } else if (m.themeTo->id != target.id || !(*m.themeTo == target)) {
        m.themeFrom = easedTheme(*m.themeFrom, *m.themeTo, m.themeProgress.value());
        m.themeTo = target;
        m.themeProgress.jump(0);
        m.themeProgress.animate(1, Animation::slowSpring);
    }
    m.themeProgress.step(dt);
    m_drawn.theme = easedTheme(*m.themeFrom, *m.themeTo, m.themeProgress.value());
    // The window's own controls (menus, sheets, tooltips) take the palette's light or dark appearance.
    if (m.lightAppearance != target.isLight) {
        m.lightAppearance = target.isLight;
        if (target.isLight) {
            ImGui::StyleColorsLight();
        } else {
            ImGui::StyleColorsDark();
        }
        // A sheet dims the window behind it as the overlays' backdrops do, towards black (ImGui's own
        // veil is a light grey that would wash a dark palette out).
        ImGui::GetStyle().Colors[ImGuiCol_ModalWindowDimBg] = {0, 0, 0, target.isLight ? 0.22f : 0.45f};
    }

    RootLayout::ShowsInput in;
    in.mini = m_model.mini.get();
    in.templatesOpen = m_model.templatesOpen.get();
    in.settingsOpen = m_model.settingsOpen.get();
    in.exportsShelfOpen = m_model.exportsShelfOpen.get();
    in.exportStage = exportOf(m_model.exportStage.get());
    in.whatsNew = m_model.whatsNew.get().has_value();
    in.welcome = m_model.welcome.get();
    const RootLayout::Shows shows = RootLayout::shows(in);
    m_drawn.shows = shows;
    m.windows.clear();
    if (!m.started) {
        // Every layer window is made on the first frame, before any sheet can open: ImGui 1.86 fails an
        // assertion when a window is first made while a modal popup is open.
        for (const char* name : {"##mini player", "##backdrop", "##column", "##export setup", "##stage area",
                                 "##drop veil", "##templates", "##library", "##settings", "##export sheet"}) {
            if (beginLayer(name, {pos, pos + ImVec2(1, 1)}, ImGuiWindowFlags_NoInputs)) {
            }
            ImGui::End();
        }
    }

    if (shows.miniPlayer) {
        // The mini player takes its finish's palette, or the window's.
        const std::optional<Theme> finish = Theme::finish(m_model.miniFinish.get());
        ThemeScope scope(finish ? *finish : m_drawn.theme);
        const Box window{pos, pos + size};
        if (beginLayer("##mini player", window)) views.miniPlayer(window);
        m.windows.push_back(ImGui::GetCurrentWindow());
        ImGui::End();
        m_drawn.column.reset();
    } else {
        ThemeScope scope(m_drawn.theme);
        drawColumn(pos, size, shows);
        drawStageArea(pos, size, shows);
        drawBackdrop(pos, size);
    }
    {
        ThemeScope scope(m_drawn.theme);
        // The drop veil over the content (the full window or the mini player), under the overlays; it
        // takes no pointer, so the drop reaches the window.
        if (views.dropVeil) {
            const Box window{pos, pos + size};
            if (beginLayer("##drop veil", window, ImGuiWindowFlags_NoInputs)) views.dropVeil(window);
            m.windows.push_back(ImGui::GetCurrentWindow());
            ImGui::End();
        }
        drawOverlays(pos, size, shows);
    }
    // Under every other window, in this order from the bottom: the column, the export setup, the stage
    // area, the drop veil, the overlays. Each call puts a window at the very bottom, so the top one goes
    // first.
    for (auto it = m.windows.rbegin(); it != m.windows.rend(); ++it)
        if (*it) ImGui::BringWindowToDisplayBack(*it);
    m.started = true;
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] The column

void RootView::drawColumn(ImVec2 pos, ImVec2 size, const RootLayout::Shows& shows) {
    KitContext& kit = KitContext::current();
    Motion& m = *m_motion;
    const double now = kit.now();
    const double dt = kit.deltaTime();
    const bool reduceMotion = kit.reduceMotion();
    const bool expanded = m_model.expanded.get();
    const bool liveMode = m_model.liveMode.get();

    std::vector<std::int32_t> ids;
    std::optional<std::int32_t> lastTouched;
    if (m_model.liveWatch) {
        for (const MIDIController& controller : m_model.liveWatch->controllers.get())
            ids.push_back(controller.id);
        lastTouched = m_model.liveWatch->lastTouched.get();
    }
    const bool ownDeck = RootLayout::showsOwnDeck(liveMode, ids, lastTouched);
    m_drawn.ownDeck = ownDeck;

    RootLayout::ColumnInput input;
    input.window = {pos.x, pos.y, size.x, size.y};
    input.headerHeight = HeaderView::height();
    input.footerHeight = FooterView::height(true);
    input.liveMode = liveMode;
    input.ownDeck = ownDeck;
    input.panelHidden = m_model.panelHidden.get();
    // Hiding or showing the panel fades it while the stage widens or narrows.
    m.panel.follow(!input.panelHidden, 0, 0, now, dt, Animation::softSpring);
    input.panelShare = m.panel.value();
    input.storedPanelWidth = panelWidth();
    const RootLayout::Column col = RootLayout::column(input);
    m_drawn.column = col;

    // The expanded stage's moves, on the model's spring.
    const RootLayout::Moves moves = RootLayout::moves(expanded, reduceMotion, col.panelShown);
    const bool first = !m.started;
    follow(m.headerMove, moves.header, first, Animation::softSpring, dt);
    follow(m.footerMove, moves.footer, first, Animation::softSpring, dt);
    follow(m.sideMove, moves.side, first, Animation::softSpring, dt);
    follow(m.columnOpacity, moves.columnOpacity, first, Animation::softSpring, dt);
    m_drawn.headerMove = m.headerMove.value();
    m_drawn.footerMove = m.footerMove.value();
    m_drawn.sideMove = m.sideMove.value();
    m_drawn.columnOpacity = std::clamp(m.columnOpacity.value(), 0.0, 1.0);
    m_drawn.columnInput = moves.columnInput;

    // The parts that come and go.
    const RootLayout::Transition footerIn = RootLayout::footerTransition(true, reduceMotion);
    const RootLayout::Transition footerOut = RootLayout::footerTransition(false, reduceMotion);
    m.footer.follow(!ownDeck, footerIn.delay, footerOut.delay, now, dt, Animation::softSpring);
    const RootLayout::Transition sideIn = RootLayout::sideTransition(true, reduceMotion, col.panelShown);
    const RootLayout::Transition sideOut = RootLayout::sideTransition(false, reduceMotion, col.panelShown);
    m.side.follow(!liveMode, sideIn.delay, sideOut.delay, now, dt, Animation::softSpring);
    // The deck keeps the transition of the deck it showed while it goes.
    if (liveMode) m.deckOwn = ownDeck;
    const bool device = hooks.hasGraphicsDevice ? hooks.hasGraphicsDevice() : true;
    const RootLayout::DeckTransition deckMotion = RootLayout::deckTransition(m.deckOwn, reduceMotion, device);
    followDeck(m.deck, liveMode, deckMotion, now, dt);

    if (col.footer) {
        m.lastFooter = col.footer;
        m.lastFooterRule = col.footerRule;
    }
    if (col.handle) m.lastHandle = col.handle;
    if (col.panel) m.lastPanel = col.panel;
    if (col.deck) m.lastDeck = col.deck;
    if (!liveMode) m.lastPanelShown = col.panelShown;

    const std::optional<double> since =
        m_appearedAt ? std::optional<double>(now - *m_appearedAt) : std::nullopt;
    using Part = RootLayout::Part;
    m_drawn.header = RootLayout::entrance(Part::header, since, reduceMotion);
    m_drawn.stage = RootLayout::entrance(Part::stage, since, reduceMotion);
    m_drawn.panel = RootLayout::entrance(Part::panel, since, reduceMotion);
    m_drawn.footer = RootLayout::entrance(Part::footer, since, reduceMotion);

    // The column's window, the window's drag area on its bare background (the backdrop under it has the
    // theme's bg).
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize({std::max(1.0f, size.x), std::max(1.0f, size.y)});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::Begin(
        "##column", nullptr,
        kLayerFlags | ImGuiWindowFlags_NoBackground | (moves.columnInput ? 0 : ImGuiWindowFlags_NoInputs));
    ImGui::PopStyleVar(3);
    m.windows.push_back(ImGui::GetCurrentWindow());
    m.columnWindow = ImGui::GetCurrentWindow();
    {
        Alpha column(m_drawn.columnOpacity);
        const float width = static_cast<float>(col.column.width);

        {  // The header.
            Alpha entrance(m_drawn.header.opacity);
            ImGui::SetCursorScreenPos(
                {static_cast<float>(col.header.x),
                 static_cast<float>(col.header.y + m_drawn.headerMove + m_drawn.header.drop)});
            ImGui::PushID("header");
            HeaderView{.updater = &m_updater}.show(m_model, width);
            ImGui::PopID();
        }
        ImGui::SetCursorScreenPos({static_cast<float>(col.topRule.x), static_cast<float>(col.topRule.y)});
        Rule{}.show(width);

        {  // The stage column.
            Alpha entrance(m_drawn.stage.opacity);
            ImGui::PushID("stage view");
            const std::optional<Box> anchor =
                views.stageView(boxOf(col.stage, 0, static_cast<float>(m_drawn.stage.drop)));
            ImGui::PopID();
            m_drawn.anchor = anchor;
        }

        // The side: the split handle and the panel, moving right while expanded and when Live mode
        // comes and goes.
        if (m.side.visible() && m.lastHandle) {
            const double sideDistance =
                RootLayout::sideTransition(true, reduceMotion, m.lastPanelShown).distance;
            const bool fade = reduceMotion;
            const float dx =
                static_cast<float>(m_drawn.sideMove + (fade ? 0 : sideDistance * (1 - m.side.value())));
            Alpha sideFade(fade ? m.side.value() : 1);
            const double shown = col.panelShown;
            const double limit = col.panelLimit;
            SplitHandle handle;
            handle.panelHidden = input.panelHidden;
            handle.onDrag = [this, shown, limit](double x) { dragChanged(x, shown, limit); };
            handle.onEnd = [this] { dragEnded(); };
            handle.onToggle = [this] { toggle(); };
            const Box at = boxOf(col.handle ? *col.handle : *m.lastHandle, dx);
            ImGui::PushID("split");
            handle.show(at.min, at.max);
            ImGui::PopID();
            if (m.panel.visible() && m.lastPanel) {
                Alpha panelFade(m.panel.value() * m_drawn.panel.opacity);
                const RootLayout::Rect frame = col.panel ? *col.panel : *m.lastPanel;
                ImGui::PushID("panel");
                views.panel(boxOf(frame, dx, static_cast<float>(m_drawn.panel.drop)));
                ImGui::PopID();
            }
        }

        // The Live deck under the stage.
        if (m.deck.visible() && m.lastDeck) {
            Alpha deckFade(m.deck.value());
            ImGui::PushID("live deck");
            views.liveDeck(boxOf(col.deck ? *col.deck : *m.lastDeck), false);
            ImGui::PopID();
        }

        // The footer block: a rule and the transport bar.
        if (m.footer.visible() && m.lastFooter) {
            const bool fade = reduceMotion;
            const float dy = static_cast<float>(
                m_drawn.footerMove + (fade ? 0 : RootLayout::kExpandMove * (1 - m.footer.value())));
            Alpha blockFade(fade ? m.footer.value() : 1);
            const RootLayout::Rect rule = col.footerRule ? *col.footerRule : *m.lastFooterRule;
            const RootLayout::Rect bar = col.footer ? *col.footer : *m.lastFooter;
            ImGui::SetCursorScreenPos({static_cast<float>(rule.x), static_cast<float>(rule.y) + dy});
            Rule{}.show(width);
            Alpha entrance(m_drawn.footer.opacity);
            ImGui::PushID("footer");
            m_footer->draw({static_cast<float>(bar.x), static_cast<float>(bar.y + m_drawn.footer.drop) + dy},
                           static_cast<float>(bar.width));
            ImGui::PopID();
        }
    }
    // A press on the bare background moves the window, as a title bar would.
    if (moves.columnInput) WindowDragArea::handle(hooks.window, pos.y);
    ImGui::End();

    // The export setup card over the column, under the stage area.
    m.exportSetup.follow(shows.exportSetup, 0, 0, now, dt, Animation::softSpring);
    if (m.exportSetup.visible()) {
        const Box window{pos, pos + size};
        Alpha fade(m.exportSetup.value());
        if (beginLayer("##export setup", window)) {
            const std::optional<Box> anchor = views.exportSetup(window);
            if (shows.exportSetup) m_drawn.anchor = anchor;
        }
        m.windows.push_back(ImGui::GetCurrentWindow());
        ImGui::End();
    }
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] The stage area

void RootView::drawStageArea(ImVec2 pos, ImVec2 size, const RootLayout::Shows& shows) {
    KitContext& kit = KitContext::current();
    Motion& m = *m_motion;
    const double dt = kit.deltaTime();
    const bool reduceMotion = kit.reduceMotion();
    const bool expanded = m_model.expanded.get();

    std::optional<StageRect> anchor;
    if (m_drawn.anchor) {
        anchor = StageRect{m_drawn.anchor->min.x - pos.x, m_drawn.anchor->min.y - pos.y,
                           m_drawn.anchor->width(), m_drawn.anchor->height()};
    }
    const RootLayout::StageArea target =
        RootLayout::stageArea(size.x, size.y, expanded, m_drawn.ownDeck, m_model.stageShape.get(), anchor);

    // The stage moves to its new place when the stage expands or collapses and when the export setup
    // comes or goes; other changes (the window's size, the slot's place) it follows at once.
    const std::pair<bool, bool> key{expanded, shows.exportSetup};
    if (!m.areaTo) {
        m.areaFrom = target;
    } else if (m.areaKey != key) {
        RootLayout::StageArea now = *m.areaTo;
        const double t = std::clamp(m.areaProgress.value(), 0.0, 1.0);
        now.fit = lerp(m.areaFrom->fit, m.areaTo->fit, t);
        now.shape = lerp(m.areaFrom->shape, m.areaTo->shape, t);
        now.layer = lerp(m.areaFrom->layer, m.areaTo->layer, t);
        now.well = lerp(m.areaFrom->well, m.areaTo->well, t);
        now.layerCorner = m.areaFrom->layerCorner + (m.areaTo->layerCorner - m.areaFrom->layerCorner) * t;
        now.wellCorner = m.areaFrom->wellCorner + (m.areaTo->wellCorner - m.areaFrom->wellCorner) * t;
        m.areaFrom = now;
        m.areaProgress.jump(0);
        if (reduceMotion) {
            m.areaProgress.jump(1);
        } else {
            m.areaProgress.animate(1, Animation::softSpring);
        }
    }
    m.areaTo = target;
    m.areaKey = key;
    m.areaProgress.step(dt);
    const double t = std::clamp(m.areaProgress.value(), 0.0, 1.0);
    RootLayout::StageArea area = target;
    if (t < 1) {
        area.fit = lerp(m.areaFrom->fit, target.fit, t);
        area.shape = lerp(m.areaFrom->shape, target.shape, t);
        area.layer = lerp(m.areaFrom->layer, target.layer, t);
        area.well = lerp(m.areaFrom->well, target.well, t);
        area.layerCorner = m.areaFrom->layerCorner + (target.layerCorner - m.areaFrom->layerCorner) * t;
        area.wellCorner = m.areaFrom->wellCorner + (target.wellCorner - m.areaFrom->wellCorner) * t;
    }
    m_drawn.stageArea = area;
    m.glass.follow(target.glass, 0, 0, kit.now(), dt, Animation::softSpring);
    // The own deck over the expanded stage, with the deck's transition.
    if (target.deck) m.lastOverDeck = target.deck;
    const bool device = hooks.hasGraphicsDevice ? hooks.hasGraphicsDevice() : true;
    followDeck(m.deckOver, target.deck.has_value(), RootLayout::deckTransition(true, reduceMotion, device),
               kit.now(), dt);

    // The window covers the whole area while expanded or during the export setup, else the stage's well.
    // The window covers the whole area while expanded or moving (taking no pointer while it moves), else
    // the stage's well, so that the column and the export setup keep the pointer around it.
    const bool whole = expanded || t < 1;
    const Box window = whole ? Box{pos, pos + size} : boxOf(area.well, pos);
    m_wellCover.reset();
    if (!beginLayer("##stage area", window, !expanded && t < 1 ? ImGuiWindowFlags_NoInputs : 0)) {
        m.windows.push_back(ImGui::GetCurrentWindow());
        ImGui::End();
        return;
    }
    m.windows.push_back(ImGui::GetCurrentWindow());
    const Theme& theme = kit.theme();
    ImDrawList* list = ImGui::GetWindowDrawList();
    const Box well = boxOf(area.well, pos);
    const Box shape = boxOf(area.shape, pos);
    const Box layer = boxOf(area.layer, pos);
    // The stage layer goes on the top one of three layers of the window's drawing, the stage's picture
    // under it and the well at the bottom, drawn once the stage layer has drawn: the well shows only
    // around the picture, and where the layer draws nothing over the picture the picture's inside and
    // the glass over it are drawn together.
    m.wellLayers.Split(list, 3);
    m.wellLayers.SetCurrentChannel(list, 2);
    m_stagePicture.reset();
    const int verticesBefore = list->VtxBuffer.Size;
    ImGui::PushID("stage layer");
    {
        // The framing overlay takes all pointer input over the stage while the export is set up: the
        // stage's own surface and handles take none meanwhile (and look the same).
        const bool framing = m.exportSetup.visible();
        ImGui::PushStyleVar(ImGuiStyleVar_DisabledAlpha, 1.0f);
        ImGui::BeginDisabled(framing);
        views.stageLayer(layer, static_cast<float>(area.layerCorner));
        ImGui::EndDisabled();
        ImGui::PopStyleVar();
    }
    ImGui::PopID();
    // Where the stage layer drew: around its shapes' points, and over the clip of any callback of its own.
    std::optional<Box> layerDrew;
    const auto drewIn = [&layerDrew](ImVec2 min, ImVec2 max) {
        layerDrew = layerDrew ? Box{{std::min(layerDrew->min.x, min.x), std::min(layerDrew->min.y, min.y)},
                                    {std::max(layerDrew->max.x, max.x), std::max(layerDrew->max.y, max.y)}}
                              : Box{min, max};
    };
    for (int i = verticesBefore; i < list->VtxBuffer.Size; ++i)
        drewIn(list->VtxBuffer[i].pos, list->VtxBuffer[i].pos);
    for (const ImDrawCmd& command : list->CmdBuffer)
        if (command.UserCallback && command.UserCallback != ImDrawCallback_ResetRenderState)
            drewIn({command.ClipRect.x, command.ClipRect.y}, {command.ClipRect.z, command.ClipRect.w});

    // The stage's opaque picture hides what lies under it inside its rounded corners and its edges'
    // anti-aliased pixel.
    std::optional<Box> hole;
    if (m_stagePicture && m_stagePicture->opaque && !drawHidden) {
        const float corner = std::max(m_stagePicture->corner, 1.0f);
        hole = wholePixelsInside(m_stagePicture->box, 1, corner);
    }
    // The pane is drawn afresh for every size it takes, so it waits while the stage's size changes (the
    // stage expanding, the split handle or the window being dragged) and comes back once it rests.
    const ImVec2 paneSize{shape.width(), shape.height()};
    const bool resting = m.paneSize && m.paneSize->x == paneSize.x && m.paneSize->y == paneSize.y;
    m.paneSize = paneSize;
    const bool paneShown = m.glass.visible() && resting;
    const GlassPane pane{static_cast<float>(RootLayout::kWellCorner), 0.3};
    // The glass at full strength over the hole, both pictures one texel a pixel: drawn as one where the
    // stage layer drew nothing between them.
    std::optional<HoleParts> layeredParts;
    if (hole && paneShown && m.glass.value() * ImGui::GetStyle().Alpha >= 1) {
        const ImageCache::Shown glass = pane.picture(paneSize, theme);
        const std::optional<ImGuiRenderer::Scissor> baseAt =
            texelPixels(m_stagePicture->box, m_stagePicture->width, m_stagePicture->height);
        const std::optional<ImGuiRenderer::Scissor> overAt = texelPixels(shape, glass.width, glass.height);
        if (glass.texture && baseAt && overAt) {
            m.layered = {m_stagePicture->texture, glass.texture, *baseAt, *overAt};
            layeredParts = partsBeside(*hole, layerDrew);
            if (layeredParts->beside.empty()) layeredParts.reset();
        }
    }

    m.wellLayers.SetCurrentChannel(list, 1);
    if (m_stagePicture) {
        // GL keeps the bottom row first: the V coordinate is flipped.
        const StagePicture& picture = *m_stagePicture;
        const auto drawPicture = [&] {
            list->AddImageRounded(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(picture.texture)),
                                  picture.box.min, picture.box.max, {0, 1}, {1, 0}, picture.tint,
                                  picture.corner);
        };
        if (layeredParts) {
            drawBesideParts(*hole, *layeredParts, drawPicture);
        } else {
            drawPicture();
        }
    }
    m.wellLayers.SetCurrentChannel(list, 0);
    const double opacity = ImGui::GetStyle().Alpha;
    const auto drawWell = [&] {
        list->AddRectFilled(well.min, well.max, toImColour(theme.stage, opacity),
                            static_cast<float>(area.wellCorner));
        if (m.glass.visible()) {
            Alpha fade(m.glass.value());
            GlassWell{static_cast<float>(RootLayout::kWellCorner)}.draw(list, shape.min, shape.max, theme);
        }
    };
    if (hole) {
        ImGuiRenderer::drawAroundHole(hole->min, hole->max, drawWell);
    } else {
        drawWell();
    }
    m.wellLayers.Merge(list);
    // The opaque well hides the window's bg under it, and the column, whose drawing then goes unseen,
    // when it has square corners and holds the whole window (the expanded stage at rest).
    if (opacity >= 1) {
        m_wellCover = wholePixelsInside(well, 1, std::max(static_cast<float>(area.wellCorner), 1.0f));
        const bool wholeWindow = area.wellCorner <= 0 && well.min.x <= pos.x && well.min.y <= pos.y &&
                                 well.max.x >= pos.x + size.x && well.max.y >= pos.y + size.y;
        if (wholeWindow && !drawHidden && m.columnWindow) m.columnWindow->Hidden = true;
    }
    if (paneShown) {
        Alpha fade(m.glass.value());
        Painter painter(list);
        const auto drawPane = [&] { pane.draw(painter, shape.min, shape.max, theme); };
        if (layeredParts) {
            drawBesideParts(*hole, *layeredParts, drawPane);
            for (const Box& part : layeredParts->beside) {
                ImGui::PushClipRect(part.min, part.max, true);
                ImGuiRenderer::drawLayered(list, &m.layered);
                ImGui::PopClipRect();
            }
        } else {
            drawPane();
        }
    }
    if (m.exportSetup.visible()) {
        Alpha fade(m.exportSetup.value());
        ImGui::PushID("export frames");
        views.exportFrames({pos, pos + size}, layer);
        ImGui::PopID();
    }
    if (m.deckOver.visible() && m.lastOverDeck && (expanded || t < 1)) {
        Alpha fade(m.deckOver.value());
        ImGui::PushID("live deck over");
        views.liveDeck(boxOf(area.deck ? *area.deck : *m.lastOverDeck, pos), true);
        ImGui::PopID();
    }
    if (expanded) {
        ImGui::PushID("expand bar");
        views.expandBar({pos, pos + size});
        ImGui::PopID();
    }
    ImGui::End();
}

// The theme's bg behind the column, under every other window, where the stage's opaque well does not
// cover it.
void RootView::drawBackdrop(ImVec2 pos, ImVec2 size) {
    Motion& m = *m_motion;
    const Box window{pos, pos + size};
    const bool open = beginLayer("##backdrop", window, ImGuiWindowFlags_NoInputs);
    m.windows.insert(m.windows.begin(), ImGui::GetCurrentWindow());
    if (open) {
        // The pixels a rectangle over the window would cover (those whose centres it holds), clipped
        // only by the display, as a window's own background is.
        const ImGuiViewport* viewport = ImGui::GetMainViewport();
        const ImVec2 scale = ImGui::GetIO().DisplayFramebufferScale;
        const auto covered = [&](float v, float origin, float s) {
            return origin + std::ceil((v - origin) * s - 0.5f) / s;
        };
        const ImVec2 min{std::max(viewport->Pos.x, covered(window.min.x, viewport->Pos.x, scale.x)),
                         std::max(viewport->Pos.y, covered(window.min.y, viewport->Pos.y, scale.y))};
        const ImVec2 max{
            std::min(viewport->Pos.x + viewport->Size.x, covered(window.max.x, viewport->Pos.x, scale.x)),
            std::min(viewport->Pos.y + viewport->Size.y, covered(window.max.y, viewport->Pos.y, scale.y))};
        ImGui::PushClipRect(min, max, false);
        ImDrawList* list = ImGui::GetWindowDrawList();
        const ImU32 bg = ImGui::GetColorU32(toImColour(KitContext::current().theme().bg, 1));
        const auto fill = [&] { ImGuiRenderer::fillClip(list, bg); };
        if (drawHidden) {
            list->AddRectFilled(window.min, window.max, bg);
        } else if (m_wellCover) {
            // The bands fill the window but for the well, which covers the rest.
            ImGuiRenderer::fillsCoverClip(list, bg);
            ImGuiRenderer::drawAroundHole(m_wellCover->min, m_wellCover->max, fill);
        } else {
            fill();
        }
        ImGui::PopClipRect();
    }
    ImGui::End();
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] Overlays and sheets

void RootView::drawOverlays(ImVec2 pos, ImVec2 size, const RootLayout::Shows& shows) {
    KitContext& kit = KitContext::current();
    Motion& m = *m_motion;
    const Box window{pos, pos + size};
    struct Overlay {
        const char* name;
        root_view_detail::Presence& presence;
        bool shown;
        std::function<void(Box)>& view;
        bool background;  // filled with bg; the templates and the settings draw their own backdrop
    };
    // Settings over the library over the templates.
    Overlay overlays[] = {{"##templates", m.templates, shows.templates, views.templates, false},
                          {"##library", m.library, shows.library, views.library, false},
                          {"##settings", m.settings, shows.settings, views.settings, false}};
    for (Overlay& overlay : overlays) {
        overlay.presence.follow(overlay.shown, 0, 0, kit.now(), kit.deltaTime(), Animation::uiSpring);
        if (!overlay.presence.visible()) continue;
        Alpha fade(overlay.presence.value());
        ImGui::PushStyleColor(ImGuiCol_WindowBg, toImColour(kit.theme().bg, 1));
        ImGui::SetNextWindowPos(window.min);
        ImGui::SetNextWindowSize({std::max(1.0f, size.x), std::max(1.0f, size.y)});
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
        const bool open = ImGui::Begin(
            overlay.name, nullptr, kLayerFlags | (overlay.background ? 0 : ImGuiWindowFlags_NoBackground));
        ImGui::PopStyleVar(3);
        ImGui::PopStyleColor();
        m.windows.push_back(ImGui::GetCurrentWindow());
        if (open) overlay.view(window);
        ImGui::End();
    }
    // The export sheet over everything, the mini player included: its scrim takes every click, so
    // nothing under it answers while it shows (ImGui's own modal popups would block the kit's
    // dropdowns, which the sheet's folder picker and share menu open).
    if (shows.exportSheet && views.exportSheet) {
        ImGui::SetNextWindowPos(window.min);
        ImGui::SetNextWindowSize({std::max(1.0f, size.x), std::max(1.0f, size.y)});
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
        ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 0));
        const bool open = ImGui::Begin("##export sheet", nullptr, kLayerFlags);
        ImGui::PopStyleColor();
        ImGui::PopStyleVar(3);
        m.windows.push_back(ImGui::GetCurrentWindow());
        if (open) views.exportSheet(window);
        ImGui::End();
    }
}

void RootView::drawSheets() {
    Motion& m = *m_motion;
    if (!m.started) return;
    const RootLayout::Shows& shows = m_drawn.shows;
    ThemeScope scope(m_drawn.theme);
    // A sheet is a modal popup: opened when the model asks for it, closed without a write when the model
    // stops asking, and `dismissed` only when the sheet itself goes (its content or its close button).
    auto sheet = [](const char* name, bool wanted, bool& open, const std::function<bool()>& content,
                    const std::function<void()>& dismissed, ImGuiWindowFlags flags = 0) {
        if (wanted && !open) {
            ImGui::OpenPopup(name);
            open = true;
        }
        if (!open) return;
        if (!wanted) {
            if (ImGui::BeginPopupModal(name)) {
                ImGui::CloseCurrentPopup();
                ImGui::EndPopup();
            }
            open = false;
            return;
        }
        bool keep = true;
        // A sheet without a title bar has no close button either: it closes through its content. Nor
        // can it be moved, so it stays centred as the window changes size.
        const bool titled = (flags & ImGuiWindowFlags_NoTitleBar) == 0;
        const ImGuiViewport* viewport = ImGui::GetMainViewport();
        ImGui::SetNextWindowPos(viewport->GetCenter(), titled ? ImGuiCond_Appearing : ImGuiCond_Always,
                                {0.5f, 0.5f});
        if (ImGui::BeginPopupModal(
                name, titled ? &keep : nullptr,
                ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings | flags)) {
            if (content()) keep = false;
            if (!keep) ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        } else {
            keep = false;
        }
        if (!keep) {
            open = false;
            dismissed();
        }
    };
    // The What's New sheet is the sheet of one version: notes of another version make a new sheet.
    const std::optional<WhatsNew>& notes = m_model.whatsNew.get();
    const bool sameNotes = notes && notes->version == m.whatsNewVersion;
    if (m.whatsNewOpen && !sameNotes) sheet("What's New##sheet", false, m.whatsNewOpen, {}, {});
    if (notes) m.whatsNewVersion = notes->version;
    // The notes draw their own background to the sheet's edges.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    sheet(
        "What's New##sheet", shows.whatsNewSheet, m.whatsNewOpen,
        [this, &notes] { return notes ? views.whatsNew(*notes) : true; },
        [this] { m_model.whatsNew.set(std::nullopt); }, ImGuiWindowFlags_NoTitleBar);
    ImGui::PopStyleVar();
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    sheet(
        "Welcome##sheet", shows.welcomeSheet, m.welcomeOpen, views.welcome,
        [this] { m_model.welcome.set(false); }, ImGuiWindowFlags_NoTitleBar);
    ImGui::PopStyleVar();
    drawMessageOver(shows);
}

void RootView::drawMessageOver(const RootLayout::Shows& shows) {
    m_drawn.messageOver.clear();
    const std::optional<std::string>& message = m_model.message.get();
    // The message line is in the stage column, under whatever overlay or sheet covers it: there the
    // message shows over everything, at the window's foot.
    const bool covered = shows.templates || shows.library || shows.settings || shows.exportSheet ||
                         shows.whatsNewSheet || shows.welcomeSheet;
    if (!message || message->empty() || shows.miniPlayer || !covered) return;
    KitContext& kit = KitContext::current();
    const Theme& theme = m_drawn.theme;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const FontFace face = Font::ui13();
    constexpr float kMargin = 24, kPadX = 14, kPadY = 8;
    const float most = std::max(40.0f, viewport->Size.x - 2 * kMargin - 2 * kPadX);
    m_drawn.messageOver = StageView::messageLines(face, *message, most, 3);
    float width = 0;
    for (const std::string& line : m_drawn.messageOver) width = std::max(width, face.measure(line).x);
    const float lineHeight = face.measure("Ag").y;
    const float height = lineHeight * static_cast<float>(m_drawn.messageOver.size());
    const ImVec2 max{viewport->Pos.x + (viewport->Size.x + width) / 2 + kPadX,
                     viewport->Pos.y + viewport->Size.y - kMargin};
    const ImVec2 min{max.x - width - 2 * kPadX, max.y - height - 2 * kPadY};
    Painter painter(ImGui::GetForegroundDrawList());
    painter.record(kit.recording());
    painter.rect(min, max, theme.bg, 0.96, 8);
    painter.outline(min, max, theme.ink.movedTowards(theme.bg, 0.8), 1, 1, 8);
    float top = min.y + kPadY;
    for (const std::string& line : m_drawn.messageOver) {
        painter.text(face, {(min.x + max.x - face.measure(line).x) / 2, top}, line, theme.ink);
        top += lineHeight;
    }
}

void RootView::installViews() {
    // The stage column: the chips, the stage's slot, the notice line and the scene keys.
    auto stageColumn = std::make_shared<StageView>();
    StageView::Chips& chips = stageColumn->chips;
    chips.song = {[this] { return SongChip::width(m_model); }, [this] { SongChip::show(m_model); }};
    chips.layer = {[this] { return LayerChip::width(m_model); }, [this] { LayerChip::show(m_model); }};
    chips.stage = {[this] { return StageChip::width(m_model); }, [this] { StageChip::show(m_model); }};
    chips.media = {[this] { return MediaChip::width(m_model); }, [this] { MediaChip::show(m_model); }};
    chips.layerMediaWidth = [](const MediaLayer& layer) { return LayerMediaChip::width(layer); };
    chips.layerMedia = [this](const MediaLayer& layer) { LayerMediaChip::show(m_model, layer); };
    chips.chainLabel = {[this] { return ChainLabel::width(m_model); },
                        [this] { ChainLabel::show(m_model, StageView::kRowHeight); }};
    views.stageView = [this, stageColumn](Box slot) -> std::optional<Box> {
        const std::optional<StageBox> canvas = stageColumn->show(m_model, {slot.min, slot.max});
        if (!canvas) return std::nullopt;
        return Box{canvas->min, canvas->max};
    };
    views.stageLayer = [this](Box layer, float corner) {
        const ImVec2 scale = ImGui::GetIO().DisplayFramebufferScale;
        const int width = std::max(1, static_cast<int>(std::lround(layer.width() * scale.x)));
        const int height = std::max(1, static_cast<int>(std::lround(layer.height() * scale.y)));
        m_drawn.stagePixelsWidth = width;
        m_drawn.stagePixelsHeight = height;
        const unsigned texture = hooks.stageTexture ? hooks.stageTexture(width, height) : 0;
        // The stage area draws the picture under the layer. The stage's pictures are opaque: drawn
        // without fading, it hides what lies under it.
        if (texture != 0) {
            const float alpha = ImGui::GetStyle().Alpha;
            m_stagePicture =
                StagePicture{texture,   layer,  corner,
                             width,     height, IM_COL32(255, 255, 255, static_cast<int>(255 * alpha)),
                             alpha >= 1};
        }
        // The layer over the stage lives while it is drawn: a frame without it ends its drag and cursor.
        struct Held {
            std::unique_ptr<StageLayer> layer;
        };
        Held& held = KitContext::current().state<Held>(ImGui::GetID("##stage layer state"));
        if (!held.layer) held.layer = std::make_unique<StageLayer>(m_model);
        held.layer->show({layer.min, layer.max}, corner);
    };
    auto miniPlayer = std::make_shared<MiniPlayerView>(m_model);
    views.miniPlayer = [this, miniPlayer](Box window) {
        miniPlayer->stageTexture = hooks.stageTexture;
        miniPlayer->window = hooks.window;
        miniPlayer->show(window.min, window.max);
    };
    // The side panel: the layers, the shown layer's first card and its effect cards.
    auto panel = std::make_shared<PanelView>(m_model);
    views.panel = [panel](Box frame) { panel->show(frame.min, frame.max); };
    views.liveDeck = [this](Box frame, bool overStage) {
        LiveDeck{.model = m_model, .overStage = overStage}.show("##live deck", frame.min, frame.max);
    };
    // The export setup card; its stage window is the stage's slot.
    views.exportSetup = [this](Box window) -> std::optional<Box> {
        const ExportSetupView::Box stage = ExportSetupView{m_model}.show(window.min, window.max);
        return Box{stage.min, stage.max};
    };
    views.exportFrames = [this](Box, Box stage) {
        ExportFrames{m_model, {stage.width(), stage.height()}}.show(stage.min, stage.max);
    };
    views.expandBar = [](Box) {};
    m_templates = std::make_shared<TemplatesView>(m_model);
    views.templates = [templates = m_templates](Box window) { templates->show(window.min, window.max); };
    auto library = std::make_shared<LibraryView>(m_model);
    ExportQueueList::install();
    views.library = [library](Box window) { library->show(window.min, window.max); };
    m_settings = std::make_shared<SettingsView>(m_model, m_updater);
    m_settings->hooks.controllersPane = [this](SettingsView::Box area) {
        ControllerSettings::show(m_model, "##controllers pane", area.min, area.max);
    };
    installPadSetShareStill();
    views.settings = [settings = m_settings](Box window) { settings->show(window.min, window.max); };
    m_settings->hooks.miniPane = [pane = std::make_shared<MiniPlayerSettings>(m_model)](
                                     SettingsView::Box area) { pane->show(area.min, area.max); };
    views.exportSheet = [this](Box window) { ExportSheet{m_model}.show(window.min, window.max); };
    m_whatsNew = std::make_shared<WhatsNewView>(m_model, m_updater);
    views.whatsNew = [view = m_whatsNew](const WhatsNew& notes) { return view->show(notes); };
    // The welcome marks itself seen as it first shows.
    m_welcome = std::make_shared<WelcomeView>(m_model);
    views.welcome = [view = m_welcome] { return view->show(); };
}

}  // namespace tessaron
