/*
 * Lays out one row over the stage from left to right, moving a running x past each part. `width`
 * adds up the same parts and gaps that `show` draws, so the two must change together; both take
 * the list button's text from `labelText`. The glyph buttons' actions hold the model weakly and
 * lock it when they run. Whether the list is open is kept by the kit under the caller's ID, and
 * each draw ends by storing what it drew in one static record that `lastDrawn` returns.
 */
#include "window/stage/media_chip.h"

#include <imgui_internal.h>

#include "app/app_model.h"
#include "kit/dropdown.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/panel_keys.h"
#include "kit/values/time_texts.h"
#include "model/clip_settings.h"
#include "window/stage/chip_parts.h"
#include "window/stage/picture_list.h"

namespace tessaron {

namespace {

struct MediaChipChipState {
    bool showingList = false;
};

MediaChip::Drawn& mediaChipDrawnChip() {
    static MediaChip::Drawn drawn;
    return drawn;
}

// The glyph buttons sit on the row's text line.
float mediaChipGlyphTop(float rowTop) { return rowTop + (chip::kHeight - Font::ui13().size) / 2 - 1; }

}  // namespace

std::string MediaChip::labelText(const AppModel& model, std::optional<std::int64_t> p, std::int64_t n) {
    if (!p) return model.sourceTitle();
    std::string text = twoDigits(*p + 1) + " of " + twoDigits(n);
    // A setting without a label adds nothing. With p = 2 and n = 12 the text is "03 of 12", plus
    // the suffix when there is one; the early return above never carries it.
    if (const std::optional<std::string_view> every = label(model.pictureAuto.get()))
        text += " \u00b7 " + std::string(*every);
    return text;
}

float MediaChip::width(const AppModel& model) {
    const FontFace face = Font::ui13();
    const auto n = static_cast<std::int64_t>(model.pictures.get().size());
    float w = face.measure("Picture").x + chip::kLabelPadding;
    if (n == 0) return w + chip::kSpacing + face.measure(kAddTitle).x;
    if (n >= 2) {
        // One gap after each arrow and one after the slash. The gap before the first part is added
        // in the return below.
        w += 3 * chip::kSpacing + face.measure("\u2190").x + face.measure("\u2192").x + face.measure("/").x;
    }
    return w + chip::kSpacing + chip::MenuButton{.text = labelText(model, model.pictureIndex(), n)}.width();
}

const MediaChip::Drawn& MediaChip::lastDrawn() { return mediaChipDrawnChip(); }

void MediaChip::show(AppModel& model, const char* id) {
    KitContext& kit = KitContext::current();
    const Theme theme = kit.theme();
    const FontFace face = Font::ui13();
    ImGui::PushID(id);
    // The ID is taken inside PushID(id), so chips drawn under different ids open and close their
    // lists separately.
    MediaChipChipState& state = kit.state<MediaChipChipState>(ImGui::GetID("state"));
    Drawn drawn;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    drawn.centreY = at.y + chip::kHeight / 2;
    const auto n = static_cast<std::int64_t>(model.pictures.get().size());
    const std::optional<std::int64_t> p = model.pictureIndex();
    chip::rowText(face, at.x, at.y, "Picture", chip::inkTowardsBg(theme, chip::kLabel));
    float x = at.x + face.measure("Picture").x + chip::kLabelPadding + chip::kSpacing;
    // The pop at the end makes the same test, which keeps ImGui's font stack balanced when the
    // face has no font.
    if (face.font) ImGui::PushFont(face.font);
    AppModel::Weak weak = model.weak();
    if (n == 0) {
        drawn.addButton = true;
        ImGui::SetCursorScreenPos({x, mediaChipGlyphTop(at.y)});
        GlyphButton{.glyph = kAddTitle,
                    .help = kAddHelp,
                    .dim = false,
                    .action =
                        [weak] {
                            if (AppModel* m = weak.lock()) m->pickPictures();
                        }}
            .show("add");
    } else {
        // With a single picture there is nothing to step to, so the row goes straight to the list
        // button.
        if (n >= 2) {
            drawn.arrows = true;
            ImGui::SetCursorScreenPos({x, mediaChipGlyphTop(at.y)});
            GlyphButton{.glyph = "\u2190",
                        .help = "Previous picture ([)",
                        .dim = false,
                        .action =
                            [weak] {
                                if (AppModel* m = weak.lock()) m->stepPicture(-1);
                            }}
                .show("previous");
            x += face.measure("\u2190").x + chip::kSpacing;
            ImGui::SetCursorScreenPos({x, mediaChipGlyphTop(at.y)});
            GlyphButton{.glyph = "\u2192",
                        .help = "Next picture (])",
                        .dim = false,
                        .action =
                            [weak] {
                                if (AppModel* m = weak.lock()) m->stepPicture(1);
                            }}
                .show("next");
            x += face.measure("\u2192").x + chip::kSpacing;
            chip::rowText(face, x, at.y, "/", chip::inkTowardsBg(theme, chip::kFaint));
            x += face.measure("/").x + chip::kSpacing;
        }
        ImGui::SetCursorScreenPos({x, at.y});
        const std::string text = labelText(model, p, n);
        // With a picture on stage the label is only a number, so the help carries the title.
        // Without one the label is the title itself, dimmed, and the help describes the list.
        const chip::MenuButton button{.text = text,
                                      .help = p ? model.sourceTitle() : std::string(kListHelp),
                                      .rest = p ? theme.ink : chip::inkTowardsBg(theme, chip::kLabel),
                                      .hovered = theme.ink};
        drawn.label = text;
        drawn.labelDimmed = !p;
        drawn.listButtonX = x + button.width() / 2;
        // A second click closes the list. The flag flips before `attach` is given it, so the
        // change counts in this frame.
        if (button.show("list button")) state.showingList = !state.showingList;
        DropdownPresenter{.trailing = true,
                          .panel =
                              [weak, theme] {
                                  if (AppModel* m = weak.lock()) PictureList{*m, theme}.show();
                              }}
            .attach("list", state.showingList);
    }
    if (face.font) ImGui::PopFont();
    ImGui::PopID();
    mediaChipDrawnChip() = drawn;
}

}  // namespace tessaron
