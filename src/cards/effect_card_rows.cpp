// The rows of the Shape and Layer tabs. Each row is laid out by hand in its 30 points: the label at the
// left, a flexible space, and a 22-point column at the right edge (a diamond, or a clear spacer) so the
// value fields of all rows line up. Every change is a card edit made through AppModel, by the card's id.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cards/animate_card.h"
#include "cards/effect_card.h"
#include "cards/live_rows.h"
#include "cards/param_rows.h"
#include "cards/setting_rows.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/panel_keys.h"
#include "kit/spring.h"
#include "kit/tab_path.h"
#include "model/effect_kind.h"
#include "platform/core/haptics.h"

namespace tessaron {

namespace {

// tabHeight and the placing of the Layer rows count a row as a literal 30, so a change to this
// height has to be made there too.
constexpr float kHeight = SettingRowLayout::kHeight;

// The row's frame: where it starts and how wide it is offered.
struct Frame {
    ImVec2 at;
    float width = 0;

    static Frame here() {
        // At least one point wide, so end() never claims an empty or negative width in a cramped
        // window.
        return {ImGui::GetCursorScreenPos(), std::max(ImGui::GetContentRegionAvail().x, 1.0f)};
    }
    // Centres a piece of the given height in the row: a piece 16 points high in a 30-point row
    // starts 7 points down.
    void place(float x, float height) const { ImGui::SetCursorScreenPos({x, at.y + (kHeight - height) / 2}); }
    float right() const { return at.x + width; }
    // Claims the row, with `help` over its whole rectangle when given.
    void end(const std::string& help = {}) const {
        // The pieces have moved the cursor about, so it goes back to the start before the whole
        // row is claimed. Call this after the last piece.
        ImGui::SetCursorScreenPos(at);
        ImGui::Dummy({width, kHeight});
        // The test is on the rectangle, so the help also shows over the pieces inside the row. It
        // stays away while any item is active, as during a drag. The "%s" keeps a percent sign in
        // the help from being read as a format.
        if (!help.empty() && ImGui::IsMouseHoveringRect(at, {at.x + width, at.y + kHeight}) &&
            !ImGui::IsAnyItemActive() &&
            ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem))
            ImGui::SetTooltip("%s", help.c_str());
    }
};

// Draws the label and returns where the next piece starts.
float label(const Frame& row, const std::string& title) {
    const RowLabel label{title};
    // Measured before it is drawn, because place() needs the height to centre the label, and the
    // width gives the caller its next x.
    const ImVec2 size = label.size();
    row.place(row.at.x, size.y);
    label.show("label");
    return row.at.x + size.x + SettingRowLayout::kSpacing;
}

std::string madeTitle(Made made) {
    switch (made) {
        case Made::ink:
            return "Ink";
        case Made::picture:
            return "Picture";
        case Made::window:
            return "Window";
        case Made::glass:
            return "Glass";
    }
    // Reached only by a value outside the enum. The two functions below end in the same way, each
    // falling back to its first title.
    return "Ink";
}

std::string regionTitle(Region region) {
    switch (region) {
        case Region::all:
            return "All";
        case Region::lights:
            return "Lights";
        case Region::shadows:
            return "Shadows";
        case Region::center:
            return "Center";
        case Region::grown:
            return "Grown";
    }
    return "All";
}

std::string printTitle(PrintColour colour) {
    switch (colour) {
        case PrintColour::palette:
            return "Palette";
        case PrintColour::picture:
            return "Picture";
        case PrintColour::pick:
            return "Pick";
    }
    return "Palette";
}

const std::vector<std::string>& blendTitles() {
    // The order must follow the blend enum's values: layerTab casts the card's blend to an index
    // into this list, and passes the chosen index to setBlend. The list is built once and shared
    // by reference.
    static const std::vector<std::string> titles{"Normal",  "Screen", "Multiply",   "Overlay",   "Add",
                                                 "Lighten", "Darken", "Difference", "Soft light"};
    return titles;
}

RGB colourOf(const std::optional<std::vector<double>>& field, const RGB& unset) {
    // A colour counts only with exactly three numbers. A missing field, or one of two or four
    // numbers, shows the fallback.
    if (!field || field->size() != 3) return unset;
    return {(*field)[0], (*field)[1], (*field)[2]};
}

// The live value of Mix or Spread on a frame.
double moved(const EffectLayer& card, double value, bool reacts, double reach, const LiveFrame& frame) {
    // A setting that doesn't react is returned as it is, without the clamp below.
    if (!reacts) return value;
    // With value 0.5, reach 0.4, amount 1 and level 0.5 the result is 0.7. With reach 0.8 and
    // level 1 the sum is 1.3 and is held at 1.
    return std::clamp(value + reach * card.amount * frame.level(card.pulse, card.feel), 0.0, 1.0);
}

}  // namespace

// [SECTION] Parameter rows

void EffectCard::paramRowBody(int param, const ParamSpec& spec) const {
    // The number must be the place of spec in params(layer.kind), since the row gets both and uses
    // the number as its index.
    const std::string id = "param" + std::to_string(param);
    if (isGrown(layer.kind)) {
        PlainParamRow{.model = model, .layer = layer, .index = param, .spec = spec}.show(id.c_str());
    } else {
        ParamRow{.model = model, .layer = layer, .index = param, .spec = spec}.show(id.c_str());
    }
}

void EffectCard::paramRow(int param, const ParamSpec& spec) const {
    const std::string id = "param" + std::to_string(param);
    // The row has to be a named local: it then lives until the function ends, around the body
    // drawn inside it. An unnamed temporary would be gone before the body is drawn.
    CardRow row(id.c_str(), spec.name, param);
    paramRowBody(param, spec);
}

// [SECTION] The Shape tab

void EffectCard::shapeTab() const {
    // Rows are placed from this fixed start and not from where ImGui leaves the cursor, so row i
    // stands at i times the height plus spacing, the step that tabHeight counts with.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    float y = at.y;
    const auto next = [&] {
        ImGui::SetCursorScreenPos({at.x, y});
        y += kHeight + kRowSpacing;
    };
    const auto& specs = params(layer.kind);
    for (std::size_t i = 0; i < specs.size(); ++i) {
        next();
        paramRow(static_cast<int>(i), specs[i]);
    }
    // Both rows after the parameters are given this same position, one past the last parameter's
    // index.
    const int specCount = static_cast<int>(specs.size());
    // This test and the one for the point row are the ones tabHeight counts by. A row added here
    // alone would be cut off at the bottom, because the area's height isn't measured.
    if (!colourChoices().empty()) {
        next();
        CardRow row("colours", "Colours", specCount);
        coloursRow();
    }
    if (hasPointRow()) {
        next();
        CardRow row("point", "Point", specCount);
        pointRow();
    }
}

std::vector<EffectCard::ColourWell> EffectCard::colourWells(const Theme& theme) const {
    AppModel* m = model;
    const Uuid id = layer.id;
    using Setter = void (AppModel::*)(const Uuid&, AppModel::Colour, std::optional<std::string>);
    // Ties a well's name to the field it shows, the colour shown while that field is unset, and
    // the setter it calls. The fallback is only shown here and not written to the card.
    const auto well = [&](std::string name, const std::optional<std::vector<double>>& field, const RGB& unset,
                          Setter setter) {
        // The setter captures by value, so a well stays usable after this function and its local
        // lambda are gone.
        return ColourWell{
            .name = name, .colour = colourOf(field, unset), .set = [m, id, name, setter](const RGB& c) {
                // Writes three numbers, the form colourOf accepts. The name goes into the last
                // argument, so the second riso well passes "Change Ink 2". Without a model,
                // picking does nothing.
                if (m) (m->*setter)(id, std::vector<double>{c.r, c.g, c.b}, "Change " + name);
            }};
    };
    switch (layer.kind) {
        case EffectKind::riso:
            return {well("Ink", layer.inkColour, theme.ink, &AppModel::setInkColour),
                    well("Ink 2", layer.ink2Colour, theme.live, &AppModel::setInk2Colour),
                    well("Paper", layer.paperColour, theme.stage, &AppModel::setPaperColour)};
        case EffectKind::ascii:
            // Back is the paper colour under another name: it reads and sets the same field as
            // Paper does for the other kinds.
            return {well("Ink", layer.inkColour, theme.ink, &AppModel::setInkColour),
                    well("Back", layer.paperColour, theme.stage, &AppModel::setPaperColour)};
        case EffectKind::halftone:
        case EffectKind::dither:
            // An unset paper falls back to the theme's bg here, where riso and ascii fall back to
            // its stage.
            return {well("Ink", layer.inkColour, theme.ink, &AppModel::setInkColour),
                    well("Paper", layer.paperColour, theme.bg, &AppModel::setPaperColour)};
        default:
            // Kinds that land here have no colour choices either, so shapeTab doesn't draw the row
            // for them.
            return {};
    }
}

void EffectCard::coloursRow() const {
    const Theme& theme = KitContext::current().theme();
    const FontFace face{ImGui::GetFont(), ImGui::GetFontSize()};
    ImGui::PushID("colours");
    const Frame row = Frame::here();
    const float x = label(row, "Colours");
    AppModel* m = model;
    const Uuid id = layer.id;
    row.place(x, ImGui::GetTextLineHeight());
    TabPath<PrintColour>{.items = colourChoices(),
                         .title = [](const PrintColour& c) { return printTitle(c); },
                         .selection = layer.printColour,
                         .onSelect =
                             [m, id](const PrintColour& c) {
                                 if (m)
                                     animateCard(CardAnimation::kQuick,
                                                 [&] { m->setPrintColour(id, c, "Change Colour"); });
                             }}
        .show("choices");
    // Has to be read straight after the choices are shown, since it asks for the last item's
    // rectangle.
    const float choicesEnd = ImGui::GetItemRectMax().x;

    // The wells, right-aligned before the clear diamond column, only while Pick is chosen; they fade in
    // and out on the quick spring.
    KitContext& kit = KitContext::current();
    bool appeared = false;
    Animated& fade = kit.state<Animated>(ImGui::GetID("wells"), &appeared);
    const double wanted = layer.printColour == PrintColour::pick ? 1 : 0;
    if (appeared || kit.reduceMotion()) {
        // On the first frame the wells take their final state at once, so a card opened with Pick
        // already chosen doesn't fade them in.
        fade.jump(wanted);
    } else if (fade.target() != wanted) {
        // Started only when the target changes. Starting it on every frame would keep the fade
        // from running its course.
        fade.animate(wanted, CardAnimation::kQuick);
    }
    fade.step(kit.deltaTime());
    // A spring may run past its target, and an alpha must stay between 0 and 1.
    const double shownWells = std::clamp(fade.value(), 0.0, 1.0);
    // The test is on the fade and not on the choice, so the wells are still drawn while they fade
    // out after Pick is left.
    if (shownWells > 0.001) {
        // Multiplied into the alpha in force, so the wells also follow a fade of the row around
        // them.
        ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * static_cast<float>(shownWells));
        const std::vector<ColourWell> wells = colourWells(theme);
        const ImVec2 kWell{22, 16};
        constexpr float kNameGap = 5, kWellGap = 10;
        float width = 0;
        // Each well takes 22 points, a gap of 5 and its name. Names of 20, 30 and 30 points make
        // 161, and the two gaps of 10 between the wells bring it to 181.
        for (const ColourWell& w : wells) width += kWell.x + kNameGap + face.measure(w.name).x;
        // The size is unsigned, so taking 1 from an empty list would wrap round to a huge count.
        width += kWellGap * static_cast<float>(wells.size() > 0 ? wells.size() - 1 : 0);
        // Right-aligned before the clear column, yet never over the choices.
        float wx =
            std::max(row.right() - SettingRowLayout::kDiamondColumn - SettingRowLayout::kSpacing - width,
                     choicesEnd + SettingRowLayout::kSpacing);
        const RGB quiet = theme.ink.movedTowards(theme.bg, 0.38);
        for (const ColourWell& w : wells) {
            // The name keeps the wells' "picker" popups apart, so names must differ within one
            // kind.
            ImGui::PushID(w.name.c_str());
            row.place(wx, kWell.y);
            const ImVec4 shown{static_cast<float>(w.colour.r), static_cast<float>(w.colour.g),
                               static_cast<float>(w.colour.b), 1};
            // The button comes first in the test, so it is drawn whatever wanted is. Once Pick is
            // left, wells still fading out take no clicks.
            if (ImGui::ColorButton(w.name.c_str(), shown,
                                   ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoTooltip, kWell) &&
                wanted > 0)
                ImGui::OpenPopup("picker");
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s colour", w.name.c_str());
            // Asked on every frame for every well, since a popup is drawn only while this returns
            // true. EndPopup belongs inside the branch for the same reason.
            if (ImGui::BeginPopup("picker")) {
                // Filled again from the card's colour on each frame, so the picker follows changes
                // made elsewhere. During a drag in the picker, set can run on many frames in a
                // row.
                float c[3] = {shown.x, shown.y, shown.z};
                // ImGui's colours are sRGB 0…1 already: nothing to convert.
                if (ImGui::ColorPicker3(w.name.c_str(), c,
                                        ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoSidePreview |
                                            ImGuiColorEditFlags_NoLabel))
                    w.set({c[0], c[1], c[2]});
                ImGui::EndPopup();
            }
            const ImVec2 nameSize = face.measure(w.name);
            const float nx = wx + kWell.x + kNameGap;
            Painter::window().text(face, {nx, row.at.y + (kHeight - nameSize.y) / 2}, w.name, quiet);
            // Moves on past the name just drawn, with the same gaps that went into the width
            // above.
            wx = nx + nameSize.x + kWellGap;
            ImGui::PopID();
        }
        ImGui::PopStyleVar();
    }
    // The last text is for Pick, the one choice left after the other two tests.
    const char* help = layer.printColour == PrintColour::palette ? "Ink and paper from the palette"
                       : layer.printColour == PrintColour::picture
                           ? "The dots take the colour of whatever is under this card: the picture, a "
                             "video, the layers so far"
                           : "Your own ink and paper";
    row.end(help);
    ImGui::PopID();
}

std::string EffectCard::pointText() const {
    // At home the place is given as a word and not in numbers. Mycelium's home is the bottom; the
    // other kinds have theirs in the center.
    if (layer.pointIsHome()) return layer.kind == EffectKind::mycelium ? "Bottom" : "Center";
    // Cuts the fraction off instead of rounding: 0.336 shows as 33, while percentText would make
    // it 34%. A point at 0.25 and 0.5 reads "25, 50".
    const auto whole = [](double v) { return std::to_string(static_cast<long long>(std::trunc(v * 100))); };
    return whole(layer.pointX) + ", " + whole(layer.pointY);
}

void EffectCard::editOnStage() const {
    // Played before the tests, so the press is felt even when nothing follows it.
    KitContext::current().haptics().perform(Haptics::Pattern::alignment);
    // expandedLayers is the set of open cards and expandedLayer the single one picked out. Only a
    // card already in the set may become that one.
    if (!model || !model->expandedLayers.get().count(layer.id)) return;
    AppModel* m = model;
    const Uuid id = layer.id;
    animateCard(CardAnimation::kQuick, [&] { m->expandedLayer.set(id); });
}

void EffectCard::resetPoint() const {
    KitContext::current().haptics().perform(Haptics::Pattern::alignment);
    if (!model) return;
    AppModel* m = model;
    const Uuid id = layer.id;
    // Across, home is the middle for every kind; down, it depends on the kind. These are the
    // values written below, and pointText goes back to its word once pointIsHome agrees with them.
    const double homeX = 0.5, homeYValue = homeY(layer.kind);
    animateCard(CardAnimation::kQuick, [&] {
        // Both coordinates are written in one edit. The lambdas borrow the locals by reference, so
        // they rely on being called before this function returns.
        m->editCard(id, std::nullopt, [&](EffectLayer& c) {
            c.pointX = homeX;
            c.pointY = homeYValue;
        });
    });
}

void EffectCard::pointRow() const {
    const Theme& theme = KitContext::current().theme();
    const FontFace face{ImGui::GetFont(), ImGui::GetFontSize()};
    const FontFace mono = Font::mono12();
    const RGB quiet = theme.ink.movedTowards(theme.bg, 0.38);
    ImGui::PushID("point");
    const Frame row = Frame::here();
    const float x = label(row, "Point");
    Painter painter = Painter::window();
    const std::optional<EffectLayer> focused = model ? model->focusedEffect() : std::nullopt;
    // The card in focus gets plain words in place of the button.
    if (focused && focused->id == layer.id) {
        const ImVec2 size = face.measure("Drag on the stage");
        painter.text(face, {x, row.at.y + (kHeight - size.y) / 2}, "Drag on the stage", quiet);
    } else {
        row.place(x, face.measure("Edit on stage").y);
        // The action outlives this statement's locals, so it holds its own copy of the card. The
        // body is dropped from the copy because editOnStage reads only the model and the layer.
        EffectCard self = *this;
        self.body = nullptr;
        GlyphButton{.glyph = "Edit on stage",
                    .help =
                        "Its ring is on the stage to drag. Choose this so a press anywhere on the stage "
                        "puts it there",
                    .dim = false,
                    .action = [self] { self.editOnStage(); }}
            .show("edit");
    }

    const std::string text = pointText();
    const ImVec2 size = mono.measure(text);
    // Right-aligned before the clear diamond column, in line with the other rows' values. The
    // width is measured in the mono face that the text is drawn with.
    const float tx = row.right() - SettingRowLayout::kDiamondColumn - SettingRowLayout::kSpacing - size.x;
    // At home there is nothing to reset, so the text is drawn quiet and is no button.
    if (layer.pointIsHome()) {
        painter.text(mono, {tx, row.at.y + (kHeight - size.y) / 2}, text, quiet);
    } else {
        row.place(tx, size.y);
        EffectCard self = *this;
        self.body = nullptr;
        if (QuietButtonStyle{}.button("reset", size,
                                      [&](ImVec2 at) { Painter::window().text(mono, at, text, theme.ink); }))
            self.resetPoint();
        // Refers to the button just drawn, so it must stay directly after it.
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("Across and down, in percent. Click to put it back where it started.");
    }
    // No help for the whole row, since its pieces bring their own tooltips.
    row.end();
    ImGui::PopID();
}

// [SECTION] The Layer tab

std::vector<std::string> EffectCard::layerRowTitles() const {
    // The titles are also keys: openBody keeps each row's moving place under its title, and
    // layerTab picks the row to draw by it. A word changed here must be changed there too. A grown
    // card made of glass with region All has three rows, Made of, Mix and Where; a card that isn't
    // grown, with region Lights, has four, Mix, Blend, Where and Spread.
    const bool grown = isGrown(layer.kind);
    std::vector<std::string> titles;
    if (grown) titles.emplace_back("Made of");
    titles.emplace_back("Mix");
    // What the card is made of counts only for a grown kind, so the other kinds keep Blend
    // whatever value that field holds.
    if (!(grown && (layer.made == Made::window || layer.made == Made::glass))) titles.emplace_back("Blend");
    titles.emplace_back("Where");
    // Spread sets how far a region reaches, so it has no place while the region is All.
    if (layer.region != Region::all) titles.emplace_back("Spread");
    return titles;
}

std::vector<Region> EffectCard::whereChoices() const {
    std::vector<Region> choices{Region::all, Region::lights, Region::shadows, Region::center};
    // Grown is offered when a grown card comes before this one. It also stays on offer while it is
    // chosen, even if that earlier card has gone, so the selection is always among the choices. It
    // must come last, because layerTab looks for it at the back.
    if (layer.region == Region::grown || (model && model->hasGrownBefore(layer.id)))
        choices.push_back(Region::grown);
    return choices;
}

std::string EffectCard::percentText(double value) {
    // Rounds to the nearest whole percent: 0.336 gives "34%".
    return std::to_string(static_cast<long long>(std::round(value * 100))) + "%";
}

void EffectCard::layerRow(const std::string& title, int position) const {
    // Lives until the end of the function, around the row drawn by layerTab. The position is the
    // row's index among the titles shown now, so it changes when a row above comes or goes.
    CardRow row(("layer." + title).c_str(), title, position);
    layerTab(title);
}

void EffectCard::layerTab(const std::string& title) const {
    AppModel* m = model;
    const Uuid id = layer.id;
    // The live closures read this copy, so they don't depend on the card object that drew the row.
    const EffectLayer card = layer;
    // The way back from percentText: turns typed text into a position on the percent scale.
    const auto percentParse = [](const std::string& text) { return ParamScale::percent().position(text); };
    // Keeps apart the ids "tabs" and "row", which several of these rows use.
    ImGui::PushID(title.c_str());
    if (title == "Made of" || title == "Where") {
        const Frame row = Frame::here();
        const float x = label(row, title);
        row.place(x, ImGui::GetTextLineHeight());
        std::string help;
        if (title == "Made of") {
            TabPath<Made>{.items = {Made::ink, Made::picture, Made::window, Made::glass},
                          .title = [](const Made& made) { return madeTitle(made); },
                          .selection = layer.made,
                          .onSelect =
                              [m, id](const Made& made) {
                                  // Choosing Window or Glass takes the Blend row away, and Ink or
                                  // Picture brings it back, so the change is made inside the quick
                                  // spring for the rows below to move with it.
                                  if (m) animateCard(CardAnimation::kQuick, [&] { m->setMade(id, made); });
                              }}
                .show("tabs");
            help =
                "Ink paints it in the palette. Picture colours it from the picture it grows on, and it "
                "carries that colour when the music moves it. Window shows the picture through it, and the "
                "ground round it. Glass bends the picture through it.";
        } else {
            const std::vector<Region> choices = whereChoices();
            TabPath<Region>{.items = choices,
                            .title = [](const Region& r) { return regionTitle(r); },
                            .selection = layer.region,
                            .onSelect =
                                [m, id](const Region& r) {
                                    // Leaving All adds the Spread row and going back to it takes
                                    // the row away, hence the spring here too.
                                    if (m) animateCard(CardAnimation::kQuick, [&] { m->setRegion(id, r); });
                                }}
                .show("tabs");
            // The list always holds the four basic regions, so there is a last one to look at. The
            // help appears only when Grown is on offer; otherwise the text stays empty and end()
            // shows none.
            if (choices.back() == Region::grown)
                help = "Grown: only where the grown cards before this one have grown";
        }
        row.end(help);
    } else if (title == "Mix") {
        LiveValueRow{.layer = layer,
                     .title = "Mix",
                     .value = layer.mix,
                     .reacts = layer.mixReacts,
                     .reach = layer.mixReach,
                     .detent = 1.0,
                     .format = percentText,
                     .parse = percentParse,
                     .live =
                         [card](const LiveFrame& f) {
                             // Works out the moving value for a frame from the copied card. The
                             // stored mix is not changed by it.
                             return moved(card, card.mix, card.mixReacts, card.mixReach, f);
                         },
                     .help = "How much of the effect shows",
                     .onChange =
                         [m, id](double v) {
                             // Called without a spring, unlike the choices above, as are the row's
                             // other callbacks.
                             if (m) m->setMix(id, v);
                         },
                     .onReset =
                         [m, id] {
                             if (m) m->resetMix(id);
                         },
                     .onToggle =
                         [m, id] {
                             if (m) m->toggleMixReacts(id);
                         },
                     .onReach =
                         [m, id](double r) {
                             if (m) m->setMixReach(id, r);
                         }}
            .show("row");
    } else if (title == "Blend") {
        // Selection, live value and the index handed to onSelect are all places in blendTitles, so
        // index 2 means Multiply in each of them.
        ChoiceRow{.layer = layer,
                  .title = "Blend",
                  .options = blendTitles(),
                  .selection = static_cast<int>(layer.blend),
                  .steps = layer.blendSteps,
                  .live = [card](const LiveFrame& f) { return static_cast<int>(card.liveBlend(f)); },
                  .onSelect =
                      [m, id](int k) {
                          if (m) m->setBlend(id, k);
                      },
                  .onToggle =
                      [m, id] {
                          if (m) m->toggleBlendSteps(id);
                      },
                  .inlineCount = 3}
            .show("row");
    } else {
        // This last branch takes any title not tested above, so a new Layer row needs a test of
        // its own before it. Spread differs from Mix in its detent, 0.5 instead of 1, and in the
        // fields and setters it uses.
        LiveValueRow{.layer = layer,
                     .title = "Spread",
                     .value = layer.spread,
                     .reacts = layer.spreadReacts,
                     .reach = layer.spreadReach,
                     .detent = 0.5,
                     .format = percentText,
                     .parse = percentParse,
                     .live =
                         [card](const LiveFrame& f) {
                             return moved(card, card.spread, card.spreadReacts, card.spreadReach, f);
                         },
                     .help = "How far Where reaches, with a soft edge",
                     .onChange =
                         [m, id](double v) {
                             if (m) m->setSpread(id, v);
                         },
                     .onReset =
                         [m, id] {
                             if (m) m->resetSpread(id);
                         },
                     .onToggle =
                         [m, id] {
                             if (m) m->toggleSpreadReacts(id);
                         },
                     .onReach =
                         [m, id](double r) {
                             if (m) m->setSpreadReach(id, r);
                         }}
            .show("row");
    }
    ImGui::PopID();
}

}  // namespace tessaron
