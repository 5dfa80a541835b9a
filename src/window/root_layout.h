// The main window's layout as plain numbers: where the header, the stage row (the stage's slot, the split
// handle, the side panel and the Live deck) and the footer lie in the full window, which of the window's
// views show, the stage area's rectangles (the fitting rectangle R, the shape's rectangle S, the stage
// layer's rectangle L and the well) with their corners, and the motion of the window's parts: the
// entrance, the moves of the expanded stage and the insertions of the footer, the side and the deck.
// Pure functions of a few model fields, the window's size and the stage's place; no UI include, so the
// rules can be run and tested without a window. All lengths are points; no size comes out below 0. Any
// thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "stage/stage_shape.h"

namespace tessaron {

struct RootLayout {
    // Fixed sizes of the layout, points.
    static constexpr double kSidePadding = 58;             // left and right of the whole column
    static constexpr double kDeckSpacing = 4;              // between the stage row and the Live deck
    static constexpr double kLiveTop = 18;                 // above the stage row while Live mode is on
    static constexpr double kSideLead = 32;                // leading the split handle and the panel
    static constexpr double kHandleVertical = 28;          // above and below the split handle
    static constexpr double kHandleWidth = 9;              // the split handle's hit width
    static constexpr double kPanelMin = 480;               // the narrowest shown panel
    static constexpr double kPanelMax = 720;               // the widest shown panel
    static constexpr double kStageReserve = 420 + 64 + 9;  // the row keeps this much beside the panel
    static constexpr double kPanelDefault = 560;           // the panel's width when none is stored
    static constexpr double kOwnDeckMax = 560;             // the own deck under the stage, at most
    static constexpr double kControllerDeck = 170.8;       // the deck of a connected controller
    static constexpr double kOverDeckShare = 0.42;  // the own deck over the expanded stage: of the height
    static constexpr double kOverDeckMax = 440;     // and at most
    static constexpr double kExpandedInsetX = 40;   // the expanded stage above the own deck, inset
    static constexpr double kExpandedInsetY = 24;
    static constexpr double kWellCorner = 10;  // the well, the glass well and the glass pane
    static constexpr double kLayerInset = 4;   // the stage layer inside the well
    static constexpr double kLayerCorner = 6;
    static constexpr double kEntranceDrop = 6;  // the parts start this far below their place
    static constexpr double kExpandMove = 140;  // header and footer move out this far when expanded

    // ---- The panel's width ------------------------------------------------------------------------

    // The widest the panel may show in a stage row `rowWidth` wide: the row less 493, held to 480…720.
    static double panelLimit(double rowWidth);
    // The width the panel shows: the stored width (560 when none or not a number) held to 480…limit.
    // The stored value itself is never rewritten by this.
    static double shownPanelWidth(std::optional<double> stored, double limit);

    // ---- The shown live controller ----------------------------------------------------------------

    // The controller Live mode shows: the first of `ids` equal to `lastTouched`, else the first of
    // `ids`; none for an empty list. An id of −1, like none, is the own controller.
    static std::optional<std::int32_t> shownController(const std::vector<std::int32_t>& ids,
                                                       std::optional<std::int32_t> lastTouched);
    // Live mode is on and shows the own controller (its deck replaces the footer).
    static bool showsOwnDeck(bool liveMode, const std::vector<std::int32_t>& ids,
                             std::optional<std::int32_t> lastTouched);

    // ---- The full column ---------------------------------------------------------------------------

    struct Rect {
        double x = 0, y = 0, width = 0, height = 0;
        double maxX() const { return x + width; }
        double maxY() const { return y + height; }
        friend bool operator==(const Rect&, const Rect&) = default;
    };

    // What the column's layout reads.
    struct ColumnInput {
        Rect window;              // the window's content area
        double headerHeight = 0;  // HeaderView's height
        double footerHeight = 0;  // FooterView's height
        bool liveMode = false;
        bool ownDeck = false;  // showsOwnDeck
        bool panelHidden = false;
        // How much of the panel's room the row gives it now (0…1), while it fades in or out; none:
        // all of it when shown, nothing when hidden.
        std::optional<double> panelShare;
        std::optional<double> storedPanelWidth;
    };
    // Where the column's parts lie while nothing moves (no entrance, not expanded).
    struct Column {
        Rect column;  // the window less the side paddings
        Rect header;
        Rect topRule;
        Rect row;                        // the area of the stage row: W × H
        double liveTop = 0;              // 18 in Live mode, else 0
        Rect stage;                      // the stage's slot (StageView)
        std::optional<Rect> handle;      // the split handle's 9-point frame; none in Live mode
        std::optional<Rect> panel;       // none in Live mode or while hidden
        std::optional<Rect> deck;        // the Live deck under the stage; none outside Live mode
        std::optional<Rect> footerRule;  // none while the own deck shows
        std::optional<Rect> footer;
        double panelLimit = kPanelMin;  // of this row
        double panelShown = kPanelMin;  // of this row, also while hidden
    };
    static Column column(const ColumnInput& in);

    // ---- The stage area ----------------------------------------------------------------------------

    struct StageArea {
        StageRect fit;    // R, the rectangle the shape is fitted into
        StageRect shape;  // S
        StageRect layer;  // L, where the stage layer draws
        double layerCorner = kLayerCorner;
        StageRect well;
        double wellCorner = kWellCorner;
        bool glass = true;              // the glass well and pane show (not while expanded)
        std::optional<StageRect> deck;  // the own deck over the expanded stage
    };
    // The stage area in `area` (the whole window, origin at its top-left): fitted to the stage's slot
    // `anchor` when not expanded (to the whole area when there is none, as while the export setup
    // shows), to the area when expanded, or above the own deck over the expanded stage.
    static StageArea stageArea(double width, double height, bool expanded, bool ownDeck, StageShape shape,
                               std::optional<StageRect> anchor);

    // ---- What shows -------------------------------------------------------------------------------

    enum class Export { none, setup, exporting, done };
    struct ShowsInput {
        bool mini = false;
        bool templatesOpen = false;
        bool settingsOpen = false;
        bool exportsShelfOpen = false;
        Export exportStage = Export::none;
        bool whatsNew = false;  // release notes wait
        bool welcome = false;
    };
    struct Shows {
        bool miniPlayer = false;  // else the full column
        bool templates = false;
        bool library = false;
        bool settings = false;
        bool exportSetup = false;  // the setup card and the export frames over the stage
        bool exportSheet = false;
        bool whatsNewSheet = false;
        bool welcomeSheet = false;
        friend bool operator==(const Shows&, const Shows&) = default;
    };
    static Shows shows(const ShowsInput& in);

    // ---- Motion -----------------------------------------------------------------------------------

    // How far a critically damped spring of `response` seconds has come from 0 towards 1 after
    // `elapsed` seconds: 0 up to the start, approaching 1.
    static double springProgress(double elapsed, double response);

    enum class Part { header, stage, panel, footer };
    // Seconds after the window's first showing at which each part starts its entrance: 0, 0.04, 0.08,
    // 0.12.
    static double entranceDelay(Part part);
    struct Entrance {
        double opacity = 1;
        double drop = 0;  // points below its place
    };
    // A part `sinceAppeared` seconds after the first showing (none: not shown yet): transparent and 6
    // below, then fading in and rising on the 0.34 s spring from its delay; with Reduce Motion it only
    // fades.
    static Entrance entrance(Part part, std::optional<double> sinceAppeared, bool reduceMotion);

    // Where the parts head for the expanded stage (points; the side moves right, the header up).
    struct Moves {
        double header = 0;
        double footer = 0;
        double side = 0;
        double columnOpacity = 1;
        bool columnInput = true;  // the column takes the pointer
    };
    static Moves moves(bool expanded, bool reduceMotion, double panelShown);

    // How a part comes and goes: moved from `distance` points (down for the footer, right for the side)
    // on the 0.34 s spring, starting `delay` seconds after the change, or by fading with Reduce Motion.
    struct Transition {
        bool fade = false;
        double distance = 0;
        double delay = 0;
    };
    // The footer block's coming back (`inserting`) when the own deck goes, or its going.
    static Transition footerTransition(bool inserting, bool reduceMotion);
    // The side's coming back when Live mode ends, or its going when Live mode starts.
    static Transition sideTransition(bool inserting, bool reduceMotion, double panelShown);
    // The Live deck: the own deck with motion and a graphics device shows at once and goes by a linear
    // fade of 0.05 s after 0.4 s; any other deck fades in and out.
    struct DeckTransition {
        bool instantIn = false;
        double fadeOutDelay = 0;
        double fadeOutSeconds = 0;  // 0: the spring's fade
    };
    static DeckTransition deckTransition(bool ownDeck, bool reduceMotion, bool hasDevice);
};

}  // namespace tessaron
