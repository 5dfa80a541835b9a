// The settings window's Mini player pane: the gallery of the user's devices, the editor of the current
// device, or the card sheet that makes it into a trading card, one at a time and cross-faded. The editor
// shows the device as a live, lit model on the studio's backdrop, which can be turned and played, with
// its name field, a line of help, a summary and two keys over it, and the settings column beside it.
//
// The pane keeps only view state (which screen shows, the name being typed, the key picker, the measured
// heights of the editor's header and bottom row); every setting lives in the model and changes through
// its operations. The state starts afresh whenever the pane comes back after a frame without it, so the
// pane always opens on the gallery. The studio is the light or the dark one by the settings palette.
// Main thread, inside a kit frame.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/observable.h"

namespace tessaron {

class AppModel;
class DeviceStills;
template <class Key>
class Crossfade;
struct DeviceGallery;
struct DeviceStudio;
struct DeviceView;

class MiniPlayerSettings {
public:
    static constexpr float kPadX = 32;              // points left and right of the header and the bottom row
    static constexpr float kHeaderTop = 30;         // points above the header
    static constexpr float kHeaderSpacing = 4;      // points between the header's lines
    static constexpr float kBackBelow = 4;          // points under the back key
    static constexpr float kNameMaxWidth = 360;     // points, at most, of the name field
    static constexpr float kDeviceBelowHeader = 8;  // points between the header block and the device
    static constexpr float kRowBottom = 26;         // points under the bottom row
    static constexpr float kRowMinGap = 20;         // points, at least, between the summary and the keys
    static constexpr float kKeySpacing = 8;         // points between the bottom row's keys
    static constexpr float kPickerMove = 6;         // points the key picker slides down as it comes and goes
    static constexpr const char* kBack = "\u2039 Devices";
    static constexpr const char* kBackHelp = "All your devices";
    static constexpr const char* kNameHelp = "The device's name. Click to rename it.";
    static constexpr const char* kHint =
        "Drag it to turn it over. Click the readout to change it, or the empty place for a key. Roll the "
        "crown on its side for the volume.";
    static constexpr const char* kMakeCard = "Make a Card\u2026";
    static constexpr const char* kMakeCardHelp = "A card of it, to save or copy";
    static constexpr const char* kOpenMini = "Open the mini player";

    enum class Screen { gallery, editor, sheet };

    // What the pane draws through; none draws the real view (the sheet is set to the real one when the
    // pane is made). Tests put recording fakes here. `device` draws the live device at the cursor over
    // `size` points; `gallery` draws the gallery at the cursor over `size`; `sheet` draws the card sheet
    // for the studio at the cursor over `size` and calls `done` when its back key (or Esc) closes it.
    // Without a sheet there is no card sheet and no "Make a Card…" key.
    using DeviceDrawing = std::function<void(const DeviceView& view, ImVec2 size)>;
    using GalleryDrawing = std::function<void(const DeviceGallery& gallery, ImVec2 size)>;
    using SheetDrawing =
        std::function<void(const DeviceStudio& studio, const std::function<void()>& done, ImVec2 size)>;
    DeviceDrawing device;
    GalleryDrawing gallery;
    SheetDrawing sheet;

    explicit MiniPlayerSettings(AppModel& model);
    ~MiniPlayerSettings();
    MiniPlayerSettings(const MiniPlayerSettings&) = delete;
    MiniPlayerSettings& operator=(const MiniPlayerSettings&) = delete;

    // Draws the pane over min…max (screen points) and acts on its clicks and keys.
    void show(ImVec2 min, ImVec2 max);

    // The studio for a settings palette: the light one on a light palette, else the dark one.
    static const DeviceStudio& studioFor(bool lightPalette);
    // The bottom row's summary: the finish's name, the shape's title and the readout's title, joined by
    // " · ", the readout also for Stage Only.
    static std::string summary(const AppModel& model);

    // What the device's keys and readout do: 0 Play / Pause; 1 Loop (turning it off also resets the
    // region); 2 opens or closes the key picker, never the key's own job; 3 the next shape; the others
    // nothing. A readout click shows the next face.
    void pressDeviceKey(int index);
    void nextFace();
    // Renames the current device to the typed text when it differs from the name, then shows the name
    // as the model keeps it (trimmed and cut, or the finish's name back for a blank one).
    void commitName();

    // The view state.
    Screen screen() const;
    bool pickingKey() const { return m_pickingKey; }
    bool sharing() const { return m_sharing; }
    bool editing() const { return m_editing; }
    const std::string& draftName() const { return m_draftName; }
    bool naming() const { return m_naming; }
    float topRoom() const { return m_topRoom; }        // points: the header block's height
    float bottomRoom() const { return m_bottomRoom; }  // points: the bottom row block's height

    // What the last frame drew, for tests (screen points).
    struct Box {
        ImVec2 min{}, max{};
        ImVec2 centre() const { return {(min.x + max.x) / 2, (min.y + max.y) / 2}; }
    };
    struct Drawn {
        Box column;                   // the device column
        Box device;                   // the live device
        Box back, name;               // the back key and the name field
        Box hint;                     // the hint's lines
        Box summary;                  // the summary's text
        std::optional<Box> makeCard;  // "Make a Card…", when there is a sheet
        Box openMini;                 // "Open the mini player"
        std::optional<Box> picker;    // the key picker while it shows
        Box tweaks;                   // the settings column
        float rule = 0;               // the vertical rule's x
    };
    const Drawn& drawn() const { return m_drawn; }

private:
    void reset();
    void drawScreen(Screen screen, ImVec2 min, ImVec2 max);
    void drawEditor(ImVec2 min, ImVec2 max);
    void drawDevice(ImVec2 min, ImVec2 max, const DeviceStudio& studio);
    float drawHeader(ImVec2 min, ImVec2 max, const DeviceStudio& studio);
    float drawBottomRow(ImVec2 min, ImVec2 max, const DeviceStudio& studio);
    void drawPicker(ImVec2 min, ImVec2 max, float rowTop, const DeviceStudio& studio);
    void keepNameInStep();
    void setEditing(bool on);
    void setSharing(bool on);
    void openMiniPlayer();

    AppModel& m_model;
    Observable<bool>::Token m_openToken = 0;
    Observable<bool>::Token m_sectionToken = 0;
    std::uint64_t m_lastFrame = 0;  // the kit's frame of the last showing
    bool m_shownBefore = false;

    bool m_pickingKey = false;
    bool m_sharing = false;
    bool m_editing = false;
    std::string m_draftName;
    bool m_naming = false;
    float m_topRoom = 0;
    float m_bottomRoom = 0;
    std::shared_ptr<DeviceStills> m_stills;
    std::unique_ptr<Crossfade<Screen>> m_screens;
    bool m_editorShown = false;  // the name field's text was taken for the editor on screen
    std::string m_nameSeen;      // the device's name as last seen
    Drawn m_drawn;
};

}  // namespace tessaron
