// The menu reads the model afresh each frame, so a shape chosen from anywhere else moves its dot at once.
// Every pick closes the menu before it acts: a new shape moves the chip, and an open menu would be left
// standing where the chip was. Rows run their action after the whole menu is drawn, so that a row closing
// the dropdown never cuts the drawing short.
#include "window/stage/stage_chip.h"

#include <cfloat>

#include "app/app_model.h"
#include "cards/menu_row.h"
#include "kit/colour.h"
#include "kit/dropdown.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/tab_path.h"
#include "stage/stage_output.h"
#include "window/stage/chip_parts.h"

namespace tessaron {

namespace {

// Added to `y` once before the first header and once after the last row, so both belong to the
// height that `show` reserves.
constexpr float kStageChipInset = 6;       // points above and below the menu's rows
constexpr float kStageChipRuleMargin = 4;  // points above and below a rule

// A function-local static holds the last drawn menu. It is empty until `StageMenu::show` has run
// once, and each later run overwrites it, so a reference got from `lastDrawn` shows the new
// contents from then on.
std::optional<StageMenu::Drawn>& drawnMenu() {
    static std::optional<StageMenu::Drawn> drawn;
    return drawn;
}

// Kept by the kit between frames under an id made inside the chip's own ID scope, so chips drawn
// under different ids open and close separately.
struct StageChipChipState {
    bool showingMenu = false;
};

}  // namespace

std::string StageChip::label(StageShape shape) {
    switch (shape) {
        case StageShape::window:
            return "Window";
        case StageShape::wide:
            return "16:9";
        case StageShape::classic:
            return "4:3";
        case StageShape::square:
            return "1:1";
        case StageShape::post:
            return "4:5";
        case StageShape::tall:
            return "9:16";
    }
    // Reached only by a value outside the six enumerators. The switch has no default, which lets a
    // compiler warn when a new shape has no label.
    return "Window";
}

// While an output is open, the name starts as the stored screen number and gives way to the
// display's own name once a listed screen matches. With the wide shape on a display called
// Projector the result is "16:9 · Projector".
std::string StageChip::shapeLabel(const AppModel& model) {
    std::string text = label(model.stageShape.get());
    if (!model.output.get()) return text;
    std::string name = model.outputScreenNumber.value_or("");
    for (const WindowControl::Display& display : model.otherScreens()) {
        if (model.outputScreenIsCurrent(display)) name = display.name;
    }
    return text + " \u00b7 " + name;
}

// Adds up the same parts that `show` lays out: the word, its padding, the spacing and a button
// with the same text. Change the two together, or the row will place the chip by a wrong width.
float StageChip::width(const AppModel& model) {
    const FontFace face = Font::ui13();
    return face.measure("Stage").x + chip::kLabelPadding + chip::kSpacing +
           chip::MenuButton{.text = shapeLabel(model)}.width();
}

void StageChip::show(AppModel& model, const char* id) {
    KitContext& kit = KitContext::current();
    const Theme theme = kit.theme();
    const FontFace face = Font::ui13();
    ImGui::PushID(id);
    StageChipChipState& state = kit.state<StageChipChipState>(ImGui::GetID("state"));
    const ImVec2 at = ImGui::GetCursorScreenPos();
    chip::rowText(face, at.x, at.y, "Stage", chip::inkTowardsBg(theme, chip::kLabel));
    const float buttonLeft = at.x + face.measure("Stage").x + chip::kLabelPadding + chip::kSpacing;
    ImGui::SetCursorScreenPos({buttonLeft, at.y});
    const chip::MenuButton button{.text = shapeLabel(model),
                                  .help = kHelp,
                                  .rest = chip::inkTowardsBg(theme, 0.1),
                                  .hovered = theme.ink};
    if (button.show("menu button")) state.showingMenu = !state.showingMenu;
    // The panel holds the model by address and the theme by value, so it needs none of this call's
    // locals. The model must outlive the panel.
    AppModel* owner = &model;
    DropdownPresenter{.trailing = true,
                      .panel =
                          [owner, theme] {
                              StageMenu{*owner, theme}.show();
                          }}
        .attach("menu", state.showingMenu);
    ImGui::PopID();
}

// The actions hold the model by reference and run after the list is built, so the model has to
// outlive the rows.
std::vector<StageMenu::Row> StageMenu::shapeRows(AppModel& model) {
    std::vector<Row> rows;
    for (StageShape shape : {StageShape::window, StageShape::wide, StageShape::classic, StageShape::square,
                             StageShape::post, StageShape::tall}) {
        rows.push_back({StageChip::label(shape), model.stageShape.get() == shape, true,
                        [&model, shape] { model.setStageShape(shape); }});
    }
    return rows;
}

// The first row is there whatever the displays are, so the list is never empty. `show` relies on
// this: it draws row 0 apart and reads a size of 1 as no other display.
std::vector<StageMenu::Row> StageMenu::showOnRows(AppModel& model) {
    std::vector<Row> rows;
    rows.push_back(
        {"This window only", !model.output.get(), true, [&model] { model.setOutputScreen(std::nullopt); }});
    for (const WindowControl::Display& display : model.otherScreens()) {
        // The display is captured by copy, because the loop's reference no longer holds when the
        // row is chosen.
        rows.push_back({display.name, model.output.get() && model.outputScreenIsCurrent(display), true,
                        [&model, display] { model.setOutputScreen(display); }});
    }
    return rows;
}

const std::optional<StageMenu::Drawn>& StageMenu::lastDrawn() { return drawnMenu(); }

// Lays the menu out by hand: `y` runs down from the inset, and headers, rows, rule and note each
// move it on by their own height.
void StageMenu::show() const {
    ThemeScope scope(theme);
    const FontFace small = Font::ui10_5();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    Painter painter = Painter::window();
    Drawn drawn;
    float y = origin.y + kStageChipInset;
    std::function<void()> chosen;
    const auto header = [&](const char* title) {
        y += 4;
        painter.text(small, {origin.x + 14, y}, title, chip::inkTowardsBg(theme, chip::kLabel));
        y += small.size + 2;
    };
    const auto rows = [&](const std::vector<Row>& list, std::size_t from, std::size_t to) {
        // The second bound lets a range that reaches past the list stop at its end.
        for (std::size_t i = from; i < to && i < list.size(); ++i) {
            const Row& row = list[i];
            ImGui::SetCursorScreenPos({origin.x, y});
            const MenuRow::Result result =
                MenuRow{.title = row.title, .plain = true, .dot = row.checked}.show(row.title.c_str(),
                                                                                    kWidth);
            drawn.rows.push_back({row.title, {origin.x + kWidth / 2, y + result.height / 2}});
            if (result.clicked) {
                const bool closes = row.closes;
                // Copies the flag and the action, so the pick does not lean on the row. There is
                // one slot for it: a later click in the same frame would replace an earlier one.
                chosen = [closes, action = row.action] {
                    if (closes) Dropdown::shared().close();
                    if (action) action();
                };
            }
            y += result.height;
        }
    };
    ImGui::PushID("stage menu");
    header("Shape");
    const std::vector<Row> shapes = shapeRows(model);
    rows(shapes, 0, shapes.size());
    ImGui::SetCursorScreenPos({origin.x, y + kStageChipRuleMargin});
    Rule{}.show(kWidth);
    // 4 points above, 1 for the rule and 4 below make 9.
    y += 2 * kStageChipRuleMargin + 1;
    header("Show on");
    const std::vector<Row> showOn = showOnRows(model);
    rows(showOn, 0, 1);
    if (showOn.size() == 1) {
        drawn.note = true;
        // 14 points of indent on both sides leave 212 of the 240 for the note.
        const float wrap = kWidth - 28;
        const ImVec2 size =
            small.font ? small.font->CalcTextSizeA(small.size, FLT_MAX, wrap, kNote) : ImVec2{wrap, 26};
        y += 6;
        ImGui::GetWindowDrawList()->AddText(small.font, small.size, {origin.x + 14, y},
                                            toImColour(chip::inkTowardsBg(theme, chip::kFaint)), kNote,
                                            nullptr, wrap);
        y += size.y + 6;
    }
    rows(showOn, 1, showOn.size());
    y += kStageChipInset;
    // Rows were placed at absolute positions, so the cursor goes back to the origin and one item
    // of the full size tells the surrounding window how large its content is.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy({kWidth, y - origin.y});
    ImGui::PopID();
    drawn.min = origin;
    drawn.max = {origin.x + kWidth, y};
    // Stored before the pick runs, so the record is complete whatever the action does.
    drawnMenu() = drawn;
    if (chosen) chosen();
}

}  // namespace tessaron
