/*
 * Shows the note on one feature in the shared dropdown, hung under the feature's anchor. Views
 * report where their anchors are through places(); the presenter then matches those against
 * discovery->note() and opens, swaps or closes the panel to suit. DiscoverNote draws the content,
 * and its buttons act on the discovery, not on the dropdown, so the panel follows on the
 * presenter's next run. Reports must come before the presenter's call that uses them, because that
 * call empties the map.
 */
#include "onboarding/discover_note.h"

#include <imgui_internal.h>

#include <algorithm>
#include <memory>

#include "app/app_model.h"
#include "kit/dot_glyph_views.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/view_keys.h"
#include "onboarding/group_effects_preview.h"
#include "onboarding/objects_preview.h"
#include "onboarding/preview_canvas.h"

namespace tessaron {

namespace {

constexpr float kDiscoverNoteSpacing = 10, kDiscoverNoteHeaderSpacing = 9, kAfterPicture = 4,
                kButtonsAbove = 2;
constexpr double kDiscoverNoteSecondary = 0.38, kDiscoverNoteFaint = 0.66;

struct NoteState {
    std::uint64_t frame = 0;
    DiscoverNote::Drawn drawn;
};

struct DiscoverNotePresenterState {
    Dropdown::Owner owner = 0;
    std::optional<std::string> openFor;  // the entry whose note our dropdown holds
    // Shared with the dropdown's close callback, which can still read it if this state is gone.
    std::shared_ptr<bool> closingOurselves = std::make_shared<bool>(false);
};

ImGuiID noteId(const char* id) { return ImHashStr(id, 0, ImHashStr("DiscoverNote")); }

}  // namespace

ImVec2 DiscoverPicture::size(const Discover::Entry& entry) {
    // Both previews draw on the same canvas.
    return entry.place.preview ? PreviewCanvas::kSize : ImVec2{0, 0};
}

void DiscoverPicture::show(const char* id) const {
    if (!entry || !entry->place.preview) return;
    if (*entry->place.preview == Discover::Preview::objects)
        ObjectsPreview{}.show(id);
    else
        GroupEffectsPreview{}.show(id);
}

std::optional<DiscoverNote::Drawn> DiscoverNote::drawn(const char* id) {
    KitContext& kit = KitContext::current();
    const ImGuiID key = noteId(id);
    if (!kit.onScreen(key)) return std::nullopt;
    const NoteState& state = kit.state<NoteState>(key);
    if (state.frame != kit.frame()) return std::nullopt;
    return state.drawn;
}

void DiscoverNote::show(AppModel& model, const char* id) const {
    if (!discovery || !entry) return;
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    NoteState& state = kit.state<NoteState>(noteId(id));
    const RGB secondary = theme.ink.movedTowards(theme.bg, kDiscoverNoteSecondary);
    const RGB faint = theme.ink.movedTowards(theme.bg, kDiscoverNoteFaint);
    Painter painter = Painter::window();
    const FontFace body = Font::ui13();
    const FontFace mono = Font::mono12();
    const Discover::Entry shown = *entry;  // the buttons below may change what `entry` points at
    // Copied before the buttons act, so it stays usable after the current note is dismissed.
    const std::optional<Discover::Entry> following = discovery->next();

    Drawn drawn;
    const bool picture = shown.place.preview.has_value();
    const float width = picture ? kWide : kNarrow;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float left = origin.x + kPadding, right = left + width;
    float y = origin.y + kPadding;
    ImGui::PushID(id);
    if (picture) {
        ImGui::SetCursorScreenPos({left, y});
        DiscoverPicture{&shown}.show("##picture");
        y += DiscoverPicture::size(shown).y + kAfterPicture + kDiscoverNoteSpacing;
        drawn.picture = true;
    }

    // The header: icon, title, and the version on the right.
    const std::string version = "New in " + shown.version;
    const ImVec2 titleSize = body.measure(shown.item.title);
    const ImVec2 versionSize = mono.measure(version);
    // The tallest of the three sets the row and each is centred in it: in a 16-point header, a
    // version 14 points high starts 1 point down.
    const float headerHeight = std::max({DotIconView::kSize, titleSize.y, versionSize.y});
    DotIconView{.icon = &shown.item.icon, .colour = theme.ink, .playing = false, .once = 1}.draw(
        painter, {left, y + (headerHeight - DotIconView::kSize) / 2}, ImGui::GetID("##icon"));
    painter.text(
        body, {left + DotIconView::kSize + kDiscoverNoteHeaderSpacing, y + (headerHeight - titleSize.y) / 2},
        shown.item.title, theme.ink);
    painter.text(mono, {right - versionSize.x, y + (headerHeight - versionSize.y) / 2}, version, faint);
    y += headerHeight + kDiscoverNoteSpacing;

    const float lineHeight = body.measure("Ag").y;
    // Draws wrapped lines at y and moves y on, ending 10 points below the last one; with
    // kButtonsAbove the buttons start 12 points below the text.
    auto paragraph = [&](const std::string& text) {
        for (std::string_view line : wrappedLines(body, text, width)) {
            painter.text(body, {left, y}, line, secondary);
            y += lineHeight;
        }
        y += kDiscoverNoteSpacing;
    };
    paragraph(shown.item.detail);
    if (shown.place.more) paragraph(*shown.place.more);

    // The buttons.
    y += kButtonsAbove;
    const char* gotIt = "Got it";
    const ImVec2 gotItSize = body.measure(gotIt);
    ImGui::SetCursorScreenPos({left, y});
    bool dismiss = KeyStyle{.sunk = false, .padding = {5, 10, 5, 10}}.button(
        "##gotIt", gotItSize, [&](ImVec2 topLeft) { painter.text(body, topLeft, gotIt, theme.ink); });
    // Read straight after the button is drawn, since its padding makes it larger than gotItSize
    // and the next item would replace it as ImGui's last item.
    drawn.gotItMin = ImGui::GetItemRectMin();
    drawn.gotItMax = ImGui::GetItemRectMax();
    const float buttonsHeight = drawn.gotItMax.y - drawn.gotItMin.y;
    if (viewReturnPressed()) dismiss = true;
    bool goNext = false;
    if (following) {
        const std::string text = "Next: " + following->item.title;
        const ImVec2 size = body.measure(text);
        const ImVec2 min{right - size.x, y + (buttonsHeight - size.y) / 2};
        ImGui::SetCursorScreenPos(min);
        goNext = ImGui::InvisibleButton("##next", size);
        painter.text(body, min, text, secondary);
        drawn.next = text;
        drawn.nextMin = min;
        drawn.nextMax = {min.x + size.x, min.y + size.y};
    }
    y += buttonsHeight + kPadding;
    ImGui::PopID();
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy({width + 2 * kPadding, y - origin.y});
    drawn.min = origin;
    drawn.max = {origin.x + width + 2 * kPadding, y};
    drawn.contentWidth = width;
    state.drawn = drawn;
    state.frame = kit.frame();

    // Next wins when Return is pressed in the same frame. The old note is dismissed before the new
    // one is shown, as dismissing afterwards would act on the new one.
    if (goNext) {
        discovery->dismissNote();
        discovery->show(*following, model);
    } else if (dismiss) {
        discovery->dismissNote();
    }
}

std::map<std::string, Dropdown::Rect>& DiscoverNotePresenter::places() {
    static std::map<std::string, Dropdown::Rect> drawn;
    return drawn;
}

void DiscoverNotePresenter::show(AppModel& model) const {
    std::map<std::string, Dropdown::Rect> anchors;
    // Taking the map before the null check keeps reports from piling up with no discovery, and an
    // anchor not reported since the last call counts as gone.
    std::swap(anchors, places());  // each frame's views report afresh
    if (!discovery) return;
    KitContext& kit = KitContext::current();
    const ImGuiID key = ImHashStr("DiscoverNotePresenter");
    bool appeared = false;
    DiscoverNotePresenterState& state = kit.state<DiscoverNotePresenterState>(key, &appeared);
    if (appeared || state.owner == 0) state.owner = Dropdown::newOwner();
    Dropdown& dropdown = Dropdown::shared();
    const bool ours = dropdown.owner() == state.owner;
    // Once the dropdown no longer has our owner, what we opened is forgotten; otherwise the check
    // below would take it as still open and not open the note again.
    if (!ours) state.openFor.reset();

    const std::optional<Discover::Entry>& note = discovery->note();
    const auto anchor = note ? anchors.find(note->place.anchor) : anchors.end();
    const bool wanted = anchor != anchors.end();
    if (ours && (!wanted || state.openFor != note->id())) {
        // The note cleared or went elsewhere: this close is not the user's.
        *state.closingOurselves = true;
        // Moving from note A to note B closes A's panel with the flag up, so the callback leaves B
        // alone, and B's panel opens later in this same call. The flag covers just this call to
        // close().
        dropdown.close();
        *state.closingOurselves = false;
        state.openFor.reset();
    }
    if (!wanted || state.openFor) return;
    // The panel opens under a 1-point strip along the anchor's bottom edge.
    const Dropdown::Rect strip{{anchor->second.min.x, anchor->second.max.y - 1}, anchor->second.max};
    // The closures can run after this call returns, so they hold plain pointers to the discovery
    // and the model, which must both outlive the panel, and nothing of this presenter.
    Discovery* d = discovery;
    AppModel* m = &model;
    std::shared_ptr<bool> closingOurselves = state.closingOurselves;
    dropdown.open(
        [d, m] {
            // Asks afresh at each draw and keeps a copy, so a note cleared in between draws
            // nothing and `entry` stays valid while its buttons change the discovery.
            if (const std::optional<Discover::Entry> shown = d->note())
                DiscoverNote{.discovery = d, .entry = &*shown}.show(*m, "##discoverNote");
        },
        strip, false, state.owner,
        [d, closingOurselves] {
            // A close we did not start counts as the user putting the note away.
            if (!*closingOurselves) d->dismissNote();
        },
        kit.theme());
    state.openFor = note->id();
}

}  // namespace tessaron
