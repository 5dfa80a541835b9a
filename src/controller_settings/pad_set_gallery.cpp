// The gallery reads the pad-set book afresh every frame and asks the stills cache for each card's picture,
// so a rename or a new set shows at once and the pictures follow as they are drawn.
#include "controller_settings/pad_set_gallery.h"

#include <algorithm>

#include "app/app_model.h"
#include "controller_settings/controller_tweaks.h"
#include "controller_settings/pad_set_stills.h"
#include "device_views/sharing.h"
#include "devices/render/device_look.h"
#include "kit/gallery_heading.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "platform/core/haptics.h"

namespace tessaron {

namespace {

constexpr float kPadSetGalleryPadX = 32;  // points left and right of the content
constexpr float kPadSetGalleryPadTop = 30;
constexpr float kPadSetGalleryPadBottom = 40;
constexpr float kPadSetGalleryHeadingGap = 4;
constexpr float kPadSetGallerySectionGap = 26;  // between the header and the cards
constexpr float kPadSetGalleryTextWidth = 560;  // at most, the header's text
// Added on top of the heading gap, and only when chips are drawn: 4 + 10 puts them 14 points under
// the header.
constexpr float kPadSetGalleryChipsAbove = 10;
constexpr float kPadSetGalleryChipGap = 6;

}  // namespace

// The colours come back by value, so a menu item can carry them without holding on to the studio.
SharePicture::Colours padSetShareColours(const DeviceStudio& studio) {
    return {.backdrop = RGB{studio.backdrop[0], studio.backdrop[1], studio.backdrop[2]},
            .title = studio.title.rgb,
            .body = studio.body.rgb,
            .faint = studio.faint.rgb};
}

// Counts the jobs the set stores and compares nothing with the default: an empty set reads as the
// default, and one job gets the singular wording.
std::string PadSetGallery::detail(const PadSet& set) {
    const std::size_t n = set.jobs.size();
    if (n == 0) return "The same as the default";
    if (n == 1) return "1 part changed";
    return std::to_string(n) + " parts changed";
}

// The own controller is recognised by its id, so a plugged-in one that happens to share its name
// keeps that name on its chip.
std::string PadSetGallery::chipTitle(const MIDIController& controller) {
    return controller.id == ControllerWatch::ownController ? "Tessaron's own" : controller.name;
}

// Default comes first, then the sets in the model's order, then the card that adds one, so two
// sets give four cards. The choice is read once for the whole list; without a chosen set, Default
// is the card in use.
std::vector<PadSetGallery::Card> PadSetGallery::cards() const {
    const std::optional<PadSet> chosen = model.chosenPadSet(standard.model);
    std::vector<Card> all;
    all.push_back(Card{
        .kind = Card::Kind::standard, .title = "Default", .detail = "As Tessaron sets it", .inUse = !chosen});
    for (const PadSet& set : model.padSets(standard.model))
        all.push_back(Card{.kind = Card::Kind::set,
                           .set = set,
                           .title = set.name,
                           .detail = detail(set),
                           .inUse = chosen && chosen->id == set.id});
    all.push_back(Card{.kind = Card::Kind::add, .title = "New pad set", .detail = "Starts as the default"});
    return all;
}

// A card without a set is drawn as the plain standard profile; a set's jobs are laid over that
// same profile.
ControllerProfile PadSetGallery::picture(const Card& card) const {
    return card.set ? standard.applying(card.set->jobs) : standard;
}

// Pressing the chip of the controller already shown does nothing: no haptic tap and no call to
// `choose`.
void PadSetGallery::chip(const MIDIController& controller) const {
    if (shownID == controller.id) return;
    KitContext::current().haptics().perform(Haptics::Pattern::alignment);
    if (choose) choose(controller.id);
}

// Relies on a card of kind `set` carrying its set, as cards() builds it; the id is read without a
// check. Default is chosen by passing no id.
void PadSetGallery::click(const Card& card) const {
    switch (card.kind) {
        case Card::Kind::standard:
            model.choosePadSet(std::nullopt, standard.model);
            break;
        case Card::Kind::set:
            model.choosePadSet(card.set->id, standard.model);
            break;
        case Card::Kind::add:
            model.newPadSet(standard.model);
            break;
    }
    // Called last, after the model has been told of the choice or the new set.
    if (open) open();
}

std::vector<ActionItem> PadSetGallery::menu(const Card& card) const {
    // Items run after the menu has closed, when this gallery value has gone: they keep copies.
    AppModel* m = &model;
    const std::string name = standard.model;
    const std::function<void()> then = open;
    // Empty for the Default card, which then gets only Open and Duplicate; Share and Remove need a
    // set's id.
    const std::optional<Uuid> id = card.set ? std::optional(card.set->id) : std::nullopt;
    std::vector<ActionItem> items;
    items.push_back(ActionItem{.title = "Open", .run = [m, name, id, then] {
                                   m->choosePadSet(id, name);
                                   if (then) then();
                               }});
    items.push_back(ActionItem{.title = "Duplicate", .run = [m, name, id] { m->duplicatePadSet(id, name); }});
    if (id) {
        const ControllerProfile profile = standard;
        // The same anchor show() hands to this set's card. CardAnchors keeps each one in its own
        // allocation, so the pointer stays good while other cards are added to the map.
        const MenuAnchor* anchor = &anchors.anchor(*id);
        const SharePicture::Colours colours = padSetShareColours(studio);
        items.push_back(ActionItem{.title = "Share\u2026", .run = [m, id, profile, anchor, colours] {
                                       Sharing::share(*m, *id, profile, anchor, colours);
                                   }});
        items.push_back(ActionItem::divider());
        items.push_back(ActionItem{.title = "Remove", .run = [m, id] { m->removePadSet(*id); }});
    }
    return items;
}

void PadSetGallery::show(const char* id, ImVec2 size) const {
    ImGui::PushID(id);
    // Lasts to the end of show(), so the header, chips and cards are all drawn under the studio's
    // chrome.
    ThemeScope themed(studio.chrome);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    Painter backdrop = Painter::window();
    backdrop.rect(origin, {origin.x + size.x, origin.y + size.y},
                  RGB{studio.backdrop[0], studio.backdrop[1], studio.backdrop[2]});

    // Both pushes are meant for the child window alone: BeginChild reads them, and they are popped
    // before any content is drawn so that nothing inside inherits them.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::PushStyleColor(ImGuiCol_ScrollbarBg, IM_COL32(0, 0, 0, 0));
    ImGui::BeginChild("##pad sets", size, false, ImGuiWindowFlags_NoBackground);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    // Read inside the child, so it already includes the scroll offset; everything placed from
    // `top` moves as the gallery scrolls.
    const ImVec2 top = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    // Keeps the content width positive when the window is narrower than the two 32-point margins.
    const float inner = std::max(1.0f, width - 2 * kPadSetGalleryPadX);
    const float left = top.x + kPadSetGalleryPadX;
    float y = top.y + kPadSetGalleryPadTop;

    // The header: the title, what the sets are, and the chips.
    Painter painter = Painter::window();
    const GalleryHeading heading{.heading = title,
                                 .text = kText,
                                 .textWidth = kPadSetGalleryTextWidth,
                                 .headingColour = studio.title,
                                 .textColour = studio.body};
    y += heading.draw(painter, {left, y}, inner);
    // With a single controller there is nothing to switch between, so the row and the gap above it
    // are left out.
    if (controllers.size() > 1) {
        y += kPadSetGalleryHeadingGap + kPadSetGalleryChipsAbove;
        float x = left;
        float chipHeight = 0;
        for (const MIDIController& c : controllers) {
            const std::string label = chipTitle(c);
            const bool selected = shownID == c.id;
            ImGui::SetCursorScreenPos({x, y});
            // Every chip uses the label id "##chip"; the controller's id is what tells them apart.
            ImGui::PushID(c.id);
            if (ControllerTweaks::keyButton("##chip", label, {}, selected, selected)) chip(c);
            ImGui::PopID();
            const ImVec2 chipSize = ControllerTweaks::keyButtonSize(label);
            x += chipSize.x + kPadSetGalleryChipGap;
            chipHeight = std::max(chipHeight, chipSize.y);
        }
        y += chipHeight;
    }
    y += kPadSetGallerySectionGap;

    // The cards, row by row.
    const int columns = kColumns.columns(inner);
    // With AdaptiveGrid's default figures, 800 points hold 3 columns (3 × 230 + 2 × 28 = 746),
    // each (800 − 56) / 3 = 248 wide.
    const float column = kColumns.columnWidth(inner);
    const std::vector<Card> all = cards();
    float rowHeight = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Card& card = all[i];
        const auto place = static_cast<int>(i % static_cast<std::size_t>(columns));
        // A new row starts below the tallest card of the one before. With 3 columns, card 3 has
        // place 0 and opens the second row; card 0 is excluded because no row precedes it.
        if (i > 0 && place == 0) {
            y += rowHeight + kColumns.rowSpacing;
            rowHeight = 0;
        }
        ImGui::SetCursorScreenPos({left + static_cast<float>(place) * (column + kColumns.spacing), y});
        if (card.kind == Card::Kind::add) {
            const NewGalleryCard add{
                .title = card.title, .detail = card.detail, .studio = studio, .action = [this, card] {
                    click(card);
                }};
            rowHeight = std::max(rowHeight, add.show("##new pad set", column));
            continue;
        }
        // The still and the waiting flag are asked for with the same profile, so both answers
        // concern one picture.
        const ControllerProfile pictured = picture(card);
        const GalleryCard shown{
            .title = card.title,
            .detail = card.detail,
            .still = stills.still(pictured),
            .studio = studio,
            .waiting = stills.waiting(pictured),
            .inUse = card.inUse,
            .action = [this, card] { click(card); },
            .menu = [this, card] { return menu(card); },
            .anchor = card.set ? &anchors.anchor(card.set->id) : nullptr,
        };
        // The set's id rather than its title names the card's state, so a rename or two equal
        // titles do not disturb it. Default is the only card without a set that gets this far.
        const std::string cardID = card.set ? card.set->id.text() : std::string("##default");
        rowHeight = std::max(rowHeight, shown.show(cardID.c_str(), column));
    }
    // The loop adds a row's height only when the next row begins, so the last row is added here.
    y += rowHeight + kPadSetGalleryPadBottom;
    ImGui::SetCursorScreenPos({top.x, y});
    // An empty item at the final position makes the child's scrollable content reach past the
    // bottom padding; moving the cursor alone does not count as content.
    ImGui::Dummy({0, 0});
    ImGui::EndChild();
    ImGui::PopID();
    // Leaves the cursor at the left edge just under the gallery's area, however far its content
    // scrolled.
    ImGui::SetCursorScreenPos({origin.x, origin.y + size.y});
}

}  // namespace tessaron
