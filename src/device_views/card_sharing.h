// The card sharing sheet: the current device's trading card large on one side, with the device drawn
// live on it by one device view (two on the Both shot, the second still), and on the other a 330-point
// column with the framing panel (the back key; Card, Shot, Fade, Camera and Position) over a slot for the
// output area. The name on the card is a field whose text becomes the device's name when it is
// submitted, when the sheet closes (the back key or Esc) and before the card is copied or saved. The
// card's style and shot are stored at each change; everything else lives while the sheet shows. Shown
// by the Mini player pane, which gives it its studio and the action that closes it. Main thread, inside a
// kit frame with the window's context current.
#pragma once

#include <imgui.h>

#include <functional>
#include <memory>

#include "devices/card_camera.h"
#include "devices/render/device_look.h"

namespace tessaron {

class AppModel;

struct DeviceCardSharing {
    static constexpr float kColumnWidth = 330;
    static constexpr float kPadding = 32;  // around the card

    AppModel& model;
    DeviceStudio studio;         // the opener's: the ground round the card and the shadow's strength
    std::function<void()> done;  // closes the sheet
    // Draws the output area in the column's slot, `width` points wide, and gives its height; none leaves
    // the slot empty.
    std::function<float(float width)> outputArea = nullptr;

    // Draws the sheet at the cursor over `size` points; `id` names its state, which starts afresh each
    // time the sheet appears.
    void show(const char* id, ImVec2 size) const;

    // The sheet's state under `id` in the current ID scope, for tests and the output area; made when
    // missing.
    static CardSheet& sheet(const char* id);

    // Stores the typed name as the device's name, then shows the name as stored.
    static void commitName(AppModel& model, CardSheet& sheet);
    // The back key and Esc: commits the name, then closes.
    void back(CardSheet& sheet) const;
    // The device's geometry for the model's layout and stage shape.
    static DeviceGeometry geometry(const AppModel& model);
};

// The sheet as the card's art sees it and the panel shows it: the sheet's state with the model.
namespace card_sharing {
// Every state change that is stored: the style and the shot under their keys.
void storeStyle(AppModel& model, CardStyle style);
void storeShot(AppModel& model, CardShot shot);
// The sheet opened on the stored style and shot for the current device.
CardSheet openedSheet(AppModel& model);
}  // namespace card_sharing

}  // namespace tessaron
