// The gallery reads the device list afresh every frame and asks the stills cache for each card's
// picture, so a rename shows at once over the old picture and the new picture follows when drawn.
#include "controller_settings/device_gallery.h"

#include <algorithm>
#include <memory>
#include <string>

#include "app/app_model.h"
#include "controller_settings/device_stills.h"
#include "devices/render/device_look.h"
#include "kit/gallery_heading.h"
#include "kit/kit_context.h"
#include "kit/painter.h"

namespace tessaron {

namespace {

constexpr float kDeviceGalleryPadX = 32;  // points left and right of the content
constexpr float kDeviceGalleryPadTop = 30;
constexpr float kDeviceGalleryPadBottom = 40;
constexpr float kDeviceGallerySectionGap = 26;  // between the heading and the cards
constexpr float kDeviceGalleryTextWidth = 520;  // at most, the heading's text

// What a gallery keeps while it stays on screen.
struct DeviceGalleryState {
    // Made for each gallery, but used only when the caller hasn't passed a stills cache of its
    // own.
    std::shared_ptr<DeviceStills> stills = std::make_shared<DeviceStills>();
};

// contentHeight() and show() both build the heading here, so the height measured and the one drawn
// come from the same text and width limit.
GalleryHeading deviceGalleryHeading(const DeviceStudio& studio) {
    return {.heading = DeviceGallery::kHeading,
            .text = DeviceGallery::kText,
            .textWidth = kDeviceGalleryTextWidth,
            .headingColour = studio.title,
            .textColour = studio.body};
}

}  // namespace

std::vector<ActionItem> DeviceGallery::menu(const Uuid& device) const {
    // A plain pointer, so the model has to outlive any menu made here.
    AppModel* m = &model;
    const std::function<void()> then = open;
    const std::function<void()> shared = share;
    std::vector<ActionItem> items;
    // Items run after the menu has closed, when this gallery value has gone: they keep copies.
    items.push_back(ActionItem{.title = "Open", .run = [m, device, then] {
                                   // The device is chosen before the callback runs, so whatever
                                   // that opens finds it already in use.
                                   m->chooseDevice(device);
                                   if (then) then();
                               }});
    items.push_back(ActionItem{.title = "Duplicate", .run = [m, device] { m->duplicateDevice(device); }});
    items.push_back(ActionItem{.title = "Make a Card\u2026", .run = [m, device, shared] {
                                   m->chooseDevice(device);
                                   if (shared) shared();
                               }});
    items.push_back(ActionItem::divider());
    items.push_back(ActionItem{.title = "Remove",
                               .run = [m, device] { m->removeDevice(device); },
                               .enabled = model.devices.get().size() >= 2});
    return items;
}

void DeviceGallery::openDevice(const Uuid& device) const {
    model.chooseDevice(device);
    if (open) open();
}

void DeviceGallery::addDevice() const {
    model.addDevice();
    if (open) open();
}

float DeviceGallery::contentHeight(float width) const {
    // Kept to at least 1 so that a window narrower than the side padding doesn't pass a negative
    // width to the columns.
    const float inner = std::max(1.0f, width - 2 * kDeviceGalleryPadX);
    const int columns = kColumns.columns(inner);
    const std::size_t cards = model.devices.get().size() + 1;
    // Rounds up: five devices and the new card make 6 cards, which in 4 columns is (6 + 3) / 4 = 2
    // rows. The new card is always counted, so there is at least one row and rows - 1 can't wrap
    // below zero.
    const std::size_t rows =
        (cards + static_cast<std::size_t>(columns) - 1) / static_cast<std::size_t>(columns);
    const float rowHeight = std::max(GalleryCard::height(), NewGalleryCard::height());
    return kDeviceGalleryPadTop + deviceGalleryHeading(studio).height(inner) + kDeviceGallerySectionGap +
           rowHeight * static_cast<float>(rows) + kColumns.rowSpacing * static_cast<float>(rows - 1) +
           kDeviceGalleryPadBottom;
}

void DeviceGallery::show(const char* id, ImVec2 size) const {
    KitContext& kit = KitContext::current();
    ImGui::PushID(id);
    DeviceGalleryState& state = kit.state<DeviceGalleryState>(ImGui::GetID("##gallery"));
    DeviceStills& pictures = stills ? *stills : *state.stills;
    // Stays in force until the function returns, so the heading, the cards and the scroll bar all
    // use the studio's own colours.
    ThemeScope themed(studio.chrome);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    Painter backdrop = Painter::window();
    // Painted before the child window begins, so it stays still while the cards scroll over it.
    backdrop.rect(origin, {origin.x + size.x, origin.y + size.y},
                  RGB{studio.backdrop[0], studio.backdrop[1], studio.backdrop[2]});

    if (scrolls) {
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
        ImGui::PushStyleColor(ImGuiCol_ScrollbarBg, IM_COL32(0, 0, 0, 0));
        ImGui::BeginChild("##devices", size, false, ImGuiWindowFlags_NoBackground);
        // BeginChild has already used both styles, so they are dropped at once and the cards
        // inside don't inherit the zero padding.
        ImGui::PopStyleColor();
        ImGui::PopStyleVar();
    }
    const ImVec2 top = ImGui::GetCursorScreenPos();
    // When scrolling, the width comes from inside the child, where a visible scroll bar has
    // already been taken off. The number of columns follows from it.
    const float width = scrolls ? ImGui::GetContentRegionAvail().x : size.x;
    const float inner = std::max(1.0f, width - 2 * kDeviceGalleryPadX);
    const float left = top.x + kDeviceGalleryPadX;
    float y = top.y + kDeviceGalleryPadTop;

    // The heading.
    Painter painter = Painter::window();
    y += deviceGalleryHeading(studio).draw(painter, {left, y}, inner) + kDeviceGallerySectionGap;

    // The cards, row by row.
    const int columns = kColumns.columns(inner);
    const float column = kColumns.columnWidth(inner);
    // A copy, so an action that changes the model's devices partway through the loop doesn't
    // disturb the cards still to be drawn.
    const std::vector<MiniDevice> devices = model.devices.get();
    const Uuid inUse = model.deviceID.get();
    const std::size_t cards = devices.size() + 1;
    float rowHeight = 0;
    for (std::size_t i = 0; i < cards; ++i) {
        const auto place = static_cast<int>(i % static_cast<std::size_t>(columns));
        // A new row starts below the tallest card of the last one. With 4 columns, card 4 has
        // place 0 and moves y down, while the test on i keeps card 0 on the first row.
        if (i > 0 && place == 0) {
            y += rowHeight + kColumns.rowSpacing;
            rowHeight = 0;
        }
        ImGui::SetCursorScreenPos({left + static_cast<float>(place) * (column + kColumns.spacing), y});
        if (i < devices.size()) {
            const MiniDevice& device = devices[i];
            const Uuid deviceID = device.id;
            const GalleryCard card{
                .title = device.name,
                .detail = device.summary(),
                .still = pictures.still(device, model, studio),
                .studio = studio,
                .waiting = pictures.waiting(device, studio),
                .inUse = device.id == inUse,
                .action = [this, deviceID] { openDevice(deviceID); },
                .menu = [this, deviceID] { return menu(deviceID); },
            };
            // The ID is the device's own and not its name or place, so devices with equal names
            // stay apart and a rename keeps the card's state.
            rowHeight = std::max(rowHeight, card.show(device.id.text().c_str(), column));
        } else {
            const NewGalleryCard card{.title = "New device",
                                      .detail = "In the next colour none has yet",
                                      .studio = studio,
                                      .action = [this] { addDevice(); }};
            rowHeight = std::max(rowHeight, card.show("##new device", column));
        }
    }
    // The loop moves y only when a new row starts, so the last row's height is added here.
    y += rowHeight + kDeviceGalleryPadBottom;
    ImGui::SetCursorScreenPos({top.x, y});
    // Moving the cursor alone doesn't extend the content. An item, even an empty one, makes the
    // scroll range reach the bottom padding.
    ImGui::Dummy({0, 0});
    if (scrolls) ImGui::EndChild();
    ImGui::PopID();
    // Leaves the cursor below the given size and not below the drawn cards, so a gallery that
    // doesn't scroll needs a size.y of at least contentHeight().
    ImGui::SetCursorScreenPos({origin.x, origin.y + size.y});
}

}  // namespace tessaron
