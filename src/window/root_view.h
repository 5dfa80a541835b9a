// `RootView`: the content of the main window. It chooses between the mini player and the full column (the
// header, a rule, the stage row with the split handle and the side panel or the Live deck, and the
// footer), lays the stage area over the column (the stage's well, the glass and the stage layer, placed
// over the stage's slot, or over the whole window while the stage is expanded), the export setup card
// between the two, the templates, library and settings over everything, and the export, What's New and
// welcome sheets as modal popups. It keeps the panel's stored width and its drag, the entrance of the
// window's parts, the moves of the expanded stage and the theme, whose colours ease to a new palette.
//
// The views enter through `Views`, each a draw function over its frame: the constructor installs the
// application's own (the stage column with its chips, publishing its bounds as the stage's slot; the
// panel, the Live deck, the mini player, the sheets and the overlays), and the application or a test may
// replace any of them; one left empty draws nothing. ImGui windows: the column, the export setup, the
// stage area and the overlays are windows of their own, kept under every other window (menus, dropdowns,
// alerts) in that order. Main thread, inside a kit frame.
#pragma once

#include <imgui.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/spring.h"
#include "kit/theme.h"
#include "window/root_layout.h"
#include "window/split_handle.h"
#include "window/window_drag_area.h"

namespace tessaron {

class AppModel;
class Defaults;
class FooterView;
class SettingsView;
class TemplatesView;
class Updater;
class WelcomeView;
class WhatsNewView;
struct WhatsNew;

class RootView {
public:
    // Screen rectangles in points.
    struct Box {
        ImVec2 min;
        ImVec2 max;
        float width() const { return max.x - min.x; }
        float height() const { return max.y - min.y; }
    };

    // The views of later slices. A sheet's content answers true to be dismissed.
    struct Views {
        std::function<void(Box window)> miniPlayer;  // MiniPlayerView, over the whole window
        // StageView in the stage row's slot; answers the stage canvas's bounds (the stage's anchor), or
        // none (while the export setup shows).
        std::function<std::optional<Box>(Box slot)> stageView;
        std::function<void(Box frame)> panel;                     // PanelView at its shown width
        std::function<void(Box frame, bool overStage)> liveDeck;  // LiveDeck
        // ExportSetupView over the column; answers the stage's anchor when the card holds the stage.
        std::function<std::optional<Box>(Box column)> exportSetup;
        std::function<void(Box area, Box stage)> exportFrames;    // ExportFrames over the stage area
        std::function<void(Box layer, float corner)> stageLayer;  // StageLayer: the stage and its handles
        std::function<void(Box window)> expandBar;                // ExpandBar over the expanded stage
        std::function<void(Box window)> dropVeil;                 // DropVeil over the window's content
        std::function<void(Box window)> templates;                // TemplatesView
        std::function<void(Box window)> library;                  // LibraryView
        std::function<void(Box window)> settings;                 // SettingsView
        std::function<void(Box window)> exportSheet;              // ExportSheet over everything
        std::function<bool(const WhatsNew& notes)> whatsNew;      // WhatsNewView
        std::function<bool()> welcome;                            // WelcomeView
    };

    // What the root view asks of the application around it.
    struct Hooks {
        // Draws the stage's frame at the given size in pixels; answers the GL texture that shows it
        // (0: nothing drawn).
        std::function<unsigned(int width, int height)> stageTexture;
        // Prepares the controller models' drawing in the background after `delay` seconds (only when a
        // controller model was drawn in an earlier run, with `onlyIfDrawnBefore`).
        std::function<void(bool onlyIfDrawnBefore, double delay)> prewarmControllerKit;
        std::function<void()> startScrollNudge;  // the shared scroll-wheel monitor
        WindowDragArea::Window window;           // moves, minimises and maximises the window
        // Dismissing the export sheet closes the export setup.
        std::function<void(AppModel&)> closeExportSetup;
        // Whether the stage has a graphics device (the own deck's quick transition needs one).
        std::function<bool()> hasGraphicsDevice;
        // The key monitor and its watch of the window's focus: installed at the first showing, removed
        // with removeKeyMonitor.
        std::function<void()> installKeyMonitor;
        std::function<void()> removeKeyMonitor;
    };

    RootView(AppModel& model, Updater& updater, Defaults& defaults);
    ~RootView();
    RootView(const RootView&) = delete;
    RootView& operator=(const RootView&) = delete;

    Views views;
    Hooks hooks;
    // Draws the window's bg and the stage's well whole, also where the stage's opaque picture and well
    // hide them, as one rectangle and one well. The frame looks the same and costs more; for comparison.
    bool drawHidden = false;

    // Draws the window's content over `area` (the window less the menu bar atop it). The first call
    // installs what the first showing starts (installKeyMonitor).
    void draw(ImVec2 pos, ImVec2 size);
    // The sheets, as modal popups over everything: last in the frame, after every other window (ImGui
    // 1.86 fails an assertion when a window is first made while a modal is open).
    // Opens a sheet the model asks for, closes one it no longer asks for without a write, and writes
    // the dismissal when the sheet itself goes.
    void drawSheets();

    // The first showing: starts the entrance, the model's window observation, the controller models'
    // preparation after 3 s, the scroll-wheel monitor and the key monitor. Once; later calls do nothing.
    // removeKeyMonitor removes the key monitor only.
    void installKeyMonitor();
    void removeKeyMonitor();
    bool appeared() const { return m_appearedAt.has_value(); }

    // The split handle's actions, for the layout whose panel shows `shown` and may show `limit` points.
    void dragChanged(double dx, double shown, double limit);
    void dragEnded();
    void toggle();
    // The stored panel width; none when nothing is stored (560 shows).
    std::optional<double> panelWidth() const;

    // A palette on its way from `from` to `to`: every colour mixed by `t` (0…1), the rest `to`'s.
    static Theme easedTheme(const Theme& from, const Theme& to, double t);

    // The settings window that `views.settings` shows, for the hooks of its later panes.
    SettingsView& settingsView() { return *m_settings; }
    // The templates browser that `views.templates` shows, for its window filter.
    TemplatesView& templatesView() { return *m_templates; }
    // The release notes' sheet that `views.whatsNew` shows, for its window filter.
    WhatsNewView& whatsNewView() { return *m_whatsNew; }
    // The Welcome that `views.welcome` shows, for its window filter.
    WelcomeView& welcomeView() { return *m_welcome; }

    // What the last frame drew, for tests (screen points).
    struct Drawn {
        RootLayout::Shows shows;
        std::optional<RootLayout::Column> column;  // none in the mini player
        RootLayout::StageArea stageArea;           // as placed (in motion, where it is now)
        std::optional<Box> anchor;
        bool ownDeck = false;
        RootLayout::Entrance header, stage, panel, footer;
        double headerMove = 0, footerMove = 0, sideMove = 0, columnOpacity = 1;
        bool columnInput = true;
        Theme theme;
        std::optional<int> stagePixelsWidth, stagePixelsHeight;  // asked of the stage texture
        std::vector<std::string> messageOver;  // the message's lines over an overlay or sheet, when shown
    };
    const Drawn& drawn() const { return m_drawn; }

private:
    struct Motion;
    void drawColumn(ImVec2 pos, ImVec2 size, const RootLayout::Shows& shows);
    void drawStageArea(ImVec2 pos, ImVec2 size, const RootLayout::Shows& shows);
    void drawBackdrop(ImVec2 pos, ImVec2 size);
    void drawOverlays(ImVec2 pos, ImVec2 size, const RootLayout::Shows& shows);
    // Sets every entry of `views` to the application's own view.
    void installViews();
    // The message over whatever overlay or sheet hides the message line.
    void drawMessageOver(const RootLayout::Shows& shows);

    AppModel& m_model;
    Updater& m_updater;
    Defaults& m_defaults;
    std::unique_ptr<FooterView> m_footer;
    std::shared_ptr<SettingsView> m_settings;
    std::shared_ptr<TemplatesView> m_templates;
    std::shared_ptr<WhatsNewView> m_whatsNew;
    std::shared_ptr<WelcomeView> m_welcome;
    std::unique_ptr<Motion> m_motion;
    std::optional<double> m_appearedAt;  // host seconds of the first showing
    PanelWidthDrag m_drag;
    Drawn m_drawn;
    // The stage's picture this frame, drawn by the stage area under the stage layer.
    struct StagePicture {
        unsigned texture = 0;  // GL texture, rows from the bottom
        Box box;
        float corner = 0;  // points
        int width = 0;     // the texture's size in pixels
        int height = 0;
        ImU32 tint = 0;
        bool opaque = false;  // drawn unfaded: it hides what lies under it
    };
    std::optional<StagePicture> m_stagePicture;
    // This frame's opaque cover of the well inside its rounded corners and edge pixels; what lies under
    // it is not drawn.
    std::optional<Box> m_wellCover;
};

}  // namespace tessaron
