// The device gallery: every mini player device the user keeps as a card with a still of the device, to
// open (make it the mini player), duplicate, make a trading card of or remove, and a card that adds a
// new device. Shown by the mini player's settings, which says what follows opening and sharing. Main
// thread, inside a kit frame.
#pragma once

#include <imgui.h>

#include <functional>
#include <memory>
#include <vector>

#include "chrome/menu_anchor.h"
#include "controller_settings/gallery_cards.h"
#include "platform/core/uuid.h"

namespace tessaron {

class AppModel;
class DeviceStills;
struct DeviceStudio;

struct DeviceGallery {
    AppModel& model;
    std::function<void()> open;   // after a device was opened or added
    std::function<void()> share;  // after "Make a Card…" chose the device
    const DeviceStudio& studio;
    bool scrolls = true;  // the gallery scrolls itself; else its owner scrolls it
    // The pictures, kept by the owner; none: the gallery's own, made when it first shows and dropped
    // when it goes.
    std::shared_ptr<DeviceStills> stills = nullptr;

    static constexpr AdaptiveGrid kColumns{230, 300, 28, 30};
    static constexpr const char* kHeading = "Devices";
    static constexpr const char* kText =
        "Mini players of your own, each with its own colour, shape, readout and key. Open one to change it; "
        "the one you open is the mini player.";

    // Draws the gallery at the cursor over `size` points (the backdrop fills it). `id` names its state:
    // the stills live as long as the gallery stays on screen.
    void show(const char* id, ImVec2 size) const;

    // A device card's menu: Open, Duplicate, Make a Card…, a divider, Remove (disabled under two devices).
    std::vector<ActionItem> menu(const Uuid& device) const;
    // What clicking a device's card and the new card do.
    void openDevice(const Uuid& device) const;
    void addDevice() const;
    // The content's height for a gallery `width` points wide (the heading, the cards and the margins).
    float contentHeight(float width) const;
};

}  // namespace tessaron
