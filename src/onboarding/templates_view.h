// The templates browser: a rounded panel over a dimmed backdrop covering the main window, with a header
// (title, source tabs, search field, kind menu, close key), a scrolled grid of template tiles in three
// columns and, while a template is picked, the apply pane under a rule. The grid lists the model's
// templates that pass the source, kind and search filters, in the model's order; a tile's click chooses
// its template, a double-click uses it, its context menu uses it and, for the user's own, shows its file
// or moves it to the Trash. The pane offers what to keep of the present look (palette, scenes, picture)
// and applies the template in one undoable step through the model.
//
// The browser's state (source, search text, kind, chosen template, the pane's three choices) starts
// afresh at each opening, when the template the model asks to show (`templateFocus`) is taken. Esc is
// the key rules' (it closes the browser through the model); Return presses "Use Template". Main thread,
// inside an ImGui window filling the main window (the root view's templates overlay, which draws no
// background).
#pragma once

#include <imgui.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/template.h"

namespace tessaron {

class AppModel;
struct ActionSection;

class TemplatesView {
public:
    // Which templates the grid lists; the raw value is the source tab's index.
    enum class Source { all = 0, tessaron = 1, yours = 2 };
    // The source of a tab index; none for an index other than 0, 1 or 2.
    static std::optional<Source> sourceOf(int raw);

    // The kinds the kind menu offers, in order, whatever the templates hold.
    static constexpr std::array<std::string_view, 6> kinds = {"Print", "Lens", "Liquid",
                                                              "Grid",  "Time", "Layers"};

    static constexpr float kMargin = 48;  // points of the window left around the panel, both sides
    inline static const ImVec2 kMaxPanel{1280, 900};
    static constexpr float kCorner = 12;
    static constexpr float kHeader = 72;  // points: the header row's height
    static constexpr float kClose = 28;   // points: the close key's square
    static constexpr const char* kCloseHelp = "Close (Esc)";
    static constexpr const char* kNoneOfYours =
        "None of yours yet. Make a look you like, then File \u25B8 Save as Template.";
    static constexpr const char* kNoMatch = "No templates match.";

    // Screen rectangles in points.
    struct Box {
        ImVec2 min;
        ImVec2 max;
        float width() const { return max.x - min.x; }
        float height() const { return max.y - min.y; }
        ImVec2 centre() const { return {(min.x + max.x) / 2, (min.y + max.y) / 2}; }
    };

    // The browser's state, as each opening starts it.
    struct State {
        Source source = Source::all;
        std::string query;                  // the search field's text as typed
        std::optional<std::string> kind;    // none: every kind
        std::optional<std::string> chosen;  // the id of the template last clicked
        bool usePalette = true;
        bool replaceScenes = false;
        bool useItsGround = false;
    };

    // One choice row of the apply pane.
    struct ChoiceRow {
        std::string title;                // "Palette", "Scenes", "Picture"
        std::array<std::string, 2> tabs;  // the two tab texts
        int selected = 0;                 // the selected tab
        std::string sentence;
    };

    // The file manager's "show these files": runs on a worker (it blocks on the session bus). The
    // default is showInFolder.
    using Reveal = std::function<void(const std::vector<std::string>& paths)>;

    explicit TemplatesView(AppModel& model);

    // The panel's size in a window of `window` points: min(W − 48, 1280) × min(H − 48, 900), never below 0.
    static ImVec2 panelSize(ImVec2 window);

    // Draws the browser over the window min…max and acts on its clicks and keys.
    void show(ImVec2 min, ImVec2 max);

    State& state() { return m_state; }
    const State& state() const { return m_state; }

    // --- What the grid and the header show, worked out afresh each time ---

    // The search text: the query without blanks at its ends, lower-cased and in composed form.
    static std::string searchText(std::string_view query);
    // Whether `t` passes the source, the kind and the search text (as searchText gives it).
    bool matches(const Template& t, std::string_view search) const;
    // The model's templates that pass, in the model's order.
    std::vector<Template> filtered() const;
    // The chosen template among all of the model's, else the first listed one; none when neither is.
    std::optional<Template> picked() const;
    // "All  11", "Tessaron  9", "Yours  2": counts of the model's templates, whatever the filters.
    std::vector<std::string> tabItems() const;
    // The kind menu's one section "Show": "All kinds", then one item per kind with its count.
    ActionSection kindSection();
    // The text under an empty grid, from the source and the query as typed.
    std::string emptyText() const;

    // Closes the browser on the shared spring.
    void close();

    // --- Tiles and the pane ---

    // A tile's click: the alignment tap, then the template is chosen on the tap spring.
    void choose(const Template& t);
    // What use() passes for `t`: its palette when asked and its id differs from the theme in use (as
    // text); its scenes when it carries any and they are to replace the saved ones or none are saved;
    // its ground as chosen.
    struct UseFlags {
        bool palette = false;
        bool scenes = false;
        bool ground = false;
        friend bool operator==(const UseFlags&, const UseFlags&) = default;
    };
    UseFlags useFlags(const Template& t) const;
    // Applies `t` with the pane's three choices, in one call of the model.
    void use(const Template& t);
    // A tile's context menu: "Use Template"; for the user's own also "Show in Folder" and "Delete
    // Template" in a section of their own (after a divider).
    std::vector<ActionSection> tileMenu(const Template& t);
    // Shows the template's listed file in the file manager, on a worker; nothing without a file.
    void showInFolder(const Template& t);
    // Moves the user's template file to the Trash and reloads the model's templates; nothing for a
    // built-in template.
    void deleteTemplate(const Template& t);

    // "1 layer · 3 effects · 0 scenes".
    static std::string countsLine(const Template& t);
    // The pane's choice rows for `t`, each under its condition.
    std::vector<ChoiceRow> choiceRows(const Template& t) const;

    Reveal reveal;

    // What the last frame drew, for tests (screen points).
    struct Drawn {
        Box panel;
        Box close;
        Box tabs;
        Box search;
        Box kindMenu;
        std::vector<std::pair<std::string, Box>> tiles;  // id and tile, in the grid's order
        std::optional<std::string> ringed;               // the id of the tile wearing the chosen ring
        std::optional<std::string> pane;                 // the id of the template the pane shows
        std::optional<Box> paneName;                     // the pane's name as drawn
        std::optional<Box> useKey;
        std::optional<Box> cancel;
        std::optional<std::string> empty;  // the empty grid's text
    };
    const Drawn& drawn() const { return m_drawn; }

private:
    void drawPanel(const Box& panel);
    void drawHeader(const Box& header);
    void drawGrid(const Box& area, const std::vector<Template>& shown, const std::optional<Template>& pick);
    void drawTile(const Template& t, const Box& tile, bool isChosen);
    float paneHeight(const Template& t, float width) const;
    void drawPane(const Template& t, const Box& pane);
    // The choice of tab `tab` of the row titled `title`.
    void setChoice(const std::string& title, int tab);

    AppModel& m_model;
    State m_state;
    bool m_wasOpen = false;
    std::uint64_t m_lastFrame = 0;  // the kit's frame of the last showing
    Drawn m_drawn;
};

}  // namespace tessaron
