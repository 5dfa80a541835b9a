/*
 * Computes the window's geometry, visibility and motion from its arguments alone, keeping no state
 * between calls. The column is stacked from the top, each part starting where the one above ends,
 * and its side panel's width comes from panelLimit and then shownPanelWidth. The stage area is a
 * chain instead: a fitting rectangle gives the shape, and the shape gives the layer and the well.
 * The entrance combines a delay for each part with one spring curve.
 */
#include "window/root_layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessaron {

namespace {

constexpr double kEntranceSpring = 0.34;  // seconds: the window's layout spring

// NaN and infinity become 0 as well as negative values, so a bad size from a caller cannot spread
// through the sums.
double atLeastZero(double value) { return std::isfinite(value) && value > 0 ? value : 0; }

// The origin moves in by the full inset even when the size has run out: a width of 6 inset by 4
// gives width 0 at x + 4.
StageRect inset(const StageRect& rect, double dx, double dy) {
    return {rect.x + dx, rect.y + dy, atLeastZero(rect.width - 2 * dx), atLeastZero(rect.height - 2 * dy)};
}

}  // namespace

// A row of 1000 leaves 507; 1400 leaves 907, held to 720; 900 leaves 407, raised to 480. A row
// that is not finite gets 480.
double RootLayout::panelLimit(double rowWidth) {
    const double room = std::isfinite(rowWidth) ? rowWidth - kStageReserve : kPanelMin;
    return std::min(std::max(room, kPanelMin), kPanelMax);
}

double RootLayout::shownPanelWidth(std::optional<double> stored, double limit) {
    const double width = stored && std::isfinite(*stored) ? *stored : kPanelDefault;
    // The limit is applied last and so wins: a stored 700 shows as 507 in a row of 1000.
    return std::min(std::max(width, kPanelMin), limit);
}

std::optional<std::int32_t> RootLayout::shownController(const std::vector<std::int32_t>& ids,
                                                        std::optional<std::int32_t> lastTouched) {
    if (lastTouched) {
        // The last touched controller may no longer be in the list; then the first one stands in
        // for it.
        auto found = std::find(ids.begin(), ids.end(), *lastTouched);
        if (found != ids.end()) return *found;
    }
    if (ids.empty()) return std::nullopt;
    return ids.front();
}

bool RootLayout::showsOwnDeck(bool liveMode, const std::vector<std::int32_t>& ids,
                              std::optional<std::int32_t> lastTouched) {
    if (!liveMode) return false;
    const std::optional<std::int32_t> shown = shownController(ids, lastTouched);
    return !shown || *shown == -1;
}

RootLayout::Column RootLayout::column(const ColumnInput& in) {
    Column c;
    const Rect& w = in.window;
    c.column = {w.x + kSidePadding, w.y, atLeastZero(w.width - 2 * kSidePadding), atLeastZero(w.height)};
    const double width = c.column.width;
    const double header = atLeastZero(in.headerHeight);
    const bool footer = !in.ownDeck;
    // The 1 is the footer's rule, which goes together with the footer when the own deck shows.
    const double footerBlock = footer ? 1 + atLeastZero(in.footerHeight) : 0;
    c.header = {c.column.x, w.y, width, header};
    c.topRule = {c.column.x, c.header.maxY(), width, 1};
    c.row = {c.column.x, c.topRule.maxY(), width, atLeastZero(c.column.height - header - 1 - footerBlock)};
    if (footer) {
        c.footerRule = Rect{c.column.x, c.row.maxY(), width, 1};
        c.footer = Rect{c.column.x, c.row.maxY() + 1, width, atLeastZero(in.footerHeight)};
    }

    c.panelLimit = panelLimit(c.row.width);
    c.panelShown = shownPanelWidth(in.storedPanelWidth, c.panelLimit);
    c.liveTop = in.liveMode ? kLiveTop : 0;
    const double rowHeight = c.row.height;
    double deckHeight = 0;
    // The own deck takes half the row: of 700 points it gets 350, and after 18 above and 4
    // between, 328 are left for the stage.
    if (in.liveMode) deckHeight = in.ownDeck ? std::min(0.5 * rowHeight, kOwnDeckMax) : kControllerDeck;
    const double lineHeight =
        atLeastZero(rowHeight - c.liveTop - (in.liveMode ? kDeckSpacing + deckHeight : 0));
    const double lineTop = c.row.y + c.liveTop;
    double stageWidth = width;
    if (!in.liveMode) {
        // A given share overrides panelHidden, so a panel already marked hidden can still give up
        // its room gradually.
        double share = in.panelShare.value_or(in.panelHidden ? 0 : 1);
        share = std::isfinite(share) ? std::clamp(share, 0.0, 1.0) : 0;
        // With share 0 the handle and its lead still take 41 points, which keeps the handle at the
        // row's right edge. In a row of 1284 with a panel of 560 and share 1, the side is 41 + 592
        // = 633 and the stage 651.
        const double side = kSideLead + kHandleWidth + share * (kSideLead + c.panelShown);
        stageWidth = atLeastZero(width - side);
        c.handle = Rect{c.row.x + stageWidth + kSideLead, lineTop + kHandleVertical, kHandleWidth,
                        atLeastZero(lineHeight - 2 * kHandleVertical)};
        if (share > 0) {
            // The panel keeps its full width at a partial share and runs past the row's right edge
            // rather than being squeezed.
            c.panel = Rect{c.handle->maxX() + kSideLead, lineTop, c.panelShown, lineHeight};
        }
    } else {
        c.deck = Rect{c.row.x, lineTop + lineHeight + kDeckSpacing, width, deckHeight};
    }
    c.stage = {c.row.x, lineTop, stageWidth, lineHeight};
    return c;
}

RootLayout::StageArea RootLayout::stageArea(double width, double height, bool expanded, bool ownDeck,
                                            StageShape shape, std::optional<StageRect> anchor) {
    StageArea a;
    const double W = atLeastZero(width);
    const double H = atLeastZero(height);
    const bool deckOver = expanded && ownDeck;
    // A height of 1000 gives a deck of 420; 1200 would give 504 and is held to 440.
    const double d = std::min(kOverDeckShare * H, kOverDeckMax);
    if (deckOver) {
        a.fit = inset({0, 0, W, atLeastZero(H - d)}, kExpandedInsetX, kExpandedInsetY);
        a.deck = StageRect{0, H - d, W, d};
    } else if (expanded) {
        a.fit = {0, 0, W, H};
    } else if (anchor) {
        a.fit = {anchor->x, anchor->y, atLeastZero(anchor->width), atLeastZero(anchor->height)};
    } else {
        a.fit = {0, 0, W, H};
    }
    a.shape = rect(shape, a.fit);
    // Not expanded, the layer lies 4 points inside the shape, and its corner of 6 is the well's 10
    // less that inset, so the two curves run parallel.
    a.layer = expanded ? a.shape : inset(a.shape, kLayerInset, kLayerInset);
    a.layerCorner = expanded ? (deckOver ? kWellCorner : 0) : kLayerCorner;
    a.well = expanded ? StageRect{0, 0, W, H} : a.shape;
    a.wellCorner = expanded ? 0 : kWellCorner;
    a.glass = !expanded;
    return a;
}

// The mini player suppresses the panels, the export setup and the welcome sheet, but not the
// export sheet or the release notes. The library also gives way to an export at any stage.
RootLayout::Shows RootLayout::shows(const ShowsInput& in) {
    Shows s;
    s.miniPlayer = in.mini;
    s.templates = in.templatesOpen && !in.mini;
    s.library = in.exportsShelfOpen && in.exportStage == Export::none && !in.mini;
    s.settings = in.settingsOpen && !in.mini;
    s.exportSetup = in.exportStage == Export::setup && !in.mini;
    s.exportSheet = in.exportStage == Export::exporting || in.exportStage == Export::done;
    s.whatsNewSheet = in.whatsNew;
    s.welcomeSheet = in.welcome && !in.mini;
    return s;
}

double RootLayout::springProgress(double elapsed, double response) {
    // Written as negated comparisons so that NaN also ends here with 0.
    if (!(elapsed > 0) || !(response > 0)) return 0;
    // With a response of 0.34 s, 0.17 s makes omegaT equal to pi and the progress about 0.82; at
    // 0.34 s it is about 0.99.
    const double omegaT = 2 * std::numbers::pi / response * elapsed;
    return 1 - (1 + omegaT) * std::exp(-omegaT);
}

double RootLayout::entranceDelay(Part part) {
    switch (part) {
        case Part::header:
            return 0;
        case Part::stage:
            return 0.04;
        case Part::panel:
            return 0.08;
        case Part::footer:
            return 0.12;
    }
    return 0;
}

RootLayout::Entrance RootLayout::entrance(Part part, std::optional<double> sinceAppeared, bool reduceMotion) {
    const double drop = reduceMotion ? 0 : kEntranceDrop;
    if (!sinceAppeared) return {0, drop};
    // Before its delay is over a part gets a negative time, hence progress 0: it stays transparent
    // at its full drop.
    const double p = springProgress(*sinceAppeared - entranceDelay(part), kEntranceSpring);
    return {p, drop * (1 - p)};
}

RootLayout::Moves RootLayout::moves(bool expanded, bool reduceMotion, double panelShown) {
    Moves m;
    m.columnInput = !expanded;
    if (!expanded) return m;
    // With Reduce Motion the column vanishes by opacity and stays in place; otherwise it stays
    // opaque and its parts move out.
    if (reduceMotion) {
        m.columnOpacity = 0;
        return m;
    }
    m.header = -kExpandMove;
    m.footer = kExpandMove;
    // From its left edge to the window's, the side takes the panel's width plus 99 (handle 9, lead
    // 32, padding 58), so 140 more carries it wholly out.
    m.side = panelShown + kExpandMove;
    return m;
}

RootLayout::Transition RootLayout::footerTransition(bool inserting, bool reduceMotion) {
    if (reduceMotion) return {true, 0, 0};
    // Only the way in waits; a part that leaves starts at once.
    return {false, kExpandMove, inserting ? 0.12 : 0};
}

RootLayout::Transition RootLayout::sideTransition(bool inserting, bool reduceMotion, double panelShown) {
    if (reduceMotion) return {true, 0, 0};
    return {false, panelShown + kSideLead + kSidePadding, inserting ? 0.06 : 0};
}

RootLayout::DeckTransition RootLayout::deckTransition(bool ownDeck, bool reduceMotion, bool hasDevice) {
    if (ownDeck && !reduceMotion && hasDevice) return {true, 0.4, 0.05};
    return {};
}

}  // namespace tessaron
