/*
 * Draws a text label that opens a dropdown list of new layers to add. The label is drawn anew each
 * frame, while the list is built from `sections` on its first draw and then kept by the content
 * closure. Choosing an entry runs its closure on the model, and the list gets the dropdown's close
 * action to call when done.
 */
#include "panel/add_layer_menu.h"

#include <imgui.h>

#include "app/app_model.h"
#include "cards/animate_source.h"
#include "kit/dropdown.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"

namespace tessaron {

std::vector<ActionSection> AddLayerMenu::sections(AppModel& model) {
    // The entries' closures hold this pointer beyond the call, so the model has to outlive the
    // sections made here.
    AppModel* m = &model;
    return {{.title = "New layer",
             .items = {{.title = "Ground",
                        .detail = "Black, for effects that draw their own: Bloom, Mycelium, Colony, Flock.",
                        .icon = "Backdrop",
                        .run = [m] { animateSource([m] { m->addMediaLayer(SourceKind::ground); }); }},
                       {.title = "Aura",
                        .detail = "A glow of its own, in other colours.",
                        .icon = "Hue",
                        .run = [m] { animateSource([m] { m->addMediaLayer(SourceKind::aura); }); }},
                       {.title = "Picture or video\u2026",
                        .detail = "One of yours, from a file.",
                        .icon = "Media",
                        .run = [m] { m->addLayerButton(); }}}}};
}

RGB AddLayerMenu::labelColour(const Theme& theme, bool hovering) {
    return hovering ? theme.ink : theme.ink.movedTowards(theme.bg, 0.1);
}

void AddLayerMenu::show(const char* id) const {
    const Theme& theme = KitContext::current().theme();
    const FontFace face = Font::ui13();
    Painter painter = Painter::window();
    AppModel* m = model;
    DropdownButton{
        .trailing = true,
        .help = kHelp,
        .labelSize = face.measure(kLabel),
        // The button's own item is the last one drawn here: its rectangle is the text's.
        .label = [&](ImVec2 at,
                     bool) { painter.text(face, at, kLabel, labelColour(theme, ImGui::IsItemHovered())); },
        // The list is made when the dropdown first draws it, so each opening starts afresh.
        .content =
            [m, list = std::optional<ActionsList>()](const Dropdown::CloseAction& close) mutable {
                // Without a model the label still draws and opens, but its list stays empty.
                if (!m) return;
                if (!list) {
                    // `sections` returns by value, so the list owns its entries. `close` is stored
                    // along with them and stays the one from this first draw.
                    list = ActionsList{
                        .sections = sections(*m), .searchable = false, .width = kWidth, .done = close};
                }
                list->show("layers");
            }}
        .show(id);
}

}  // namespace tessaron
