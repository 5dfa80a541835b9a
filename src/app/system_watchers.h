// Watchers of the desktop that the application follows for the whole run: the light or dark appearance
// and Reduce Motion, both from the desktop portal's Settings. Views read them here (and the model's
// `systemIsLight` follows the appearance through AppServices::watchAppearance).
//
// Appearance: the portal's "org.freedesktop.appearance" "color-scheme": 1 is dark, 2 is light and 0 (no
// preference) counts as light. Without a portal the GTK theme named in $GTK_THEME decides (a ":dark"
// variant or a name ending in "-dark" is dark), else light.
// Reduce Motion: on exactly when the desktop has "org.gnome.desktop.interface" "enable-animations" and
// it is false; a desktop without that setting keeps motion on.
// Title bar double click: "org.gnome.desktop.wm.preferences" "action-double-click-titlebar", the text
// the desktop gives ("toggle-maximize", "minimize", "none", …); none where the desktop has no such setting.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/observable.h"

namespace tessaron {

class PortalSettings;
struct DbusValue;

class SystemWatchers {
public:
    // Reads both settings at once (each read waits at most a second for the portal) and follows their
    // changes from then on. Never fails: without a session bus or a portal the fallbacks hold and never
    // change. Main thread.
    static std::unique_ptr<SystemWatchers> start();
    ~SystemWatchers();
    SystemWatchers(const SystemWatchers&) = delete;
    SystemWatchers& operator=(const SystemWatchers&) = delete;

    // The desktop's appearance is light. Changes arrive on the main queue; observers hear only real
    // changes. Main thread.
    Observable<bool> isLight{true};
    // The desktop asks for less motion. Main thread.
    Observable<bool> reduceMotion{false};
    // What a double click on a title bar does on this desktop; none when unknown. Main thread.
    Observable<std::optional<std::string>> doubleClickTitlebar;

    // Reports the appearance to `report` at once and after every real change, for as long as the
    // returned handle is kept (and this object lives). This is the model's appearance watch
    // (AppServices::watchAppearance). Main thread.
    std::shared_ptr<void> watchAppearance(std::function<void(bool isLight)> report);

    // The sound server's device list: calls `refresh` at once, then on the main queue after every change
    // of its sources (inputs) or of its default devices. The watch lasts as long as the returned handle;
    // the handle is null, and nothing after the first call happens, when no sound server answers. Main
    // thread.
    static std::shared_ptr<void> watchAudioDevices(std::function<void()> refresh);

    // The appearance a colour-scheme value means, or the fallback when there is none.
    static bool lightFromScheme(const std::optional<DbusValue>& colorScheme);
    // Reduce Motion from an enable-animations value: on only for a present false.
    static bool reduceMotionFromAnimations(const std::optional<DbusValue>& enableAnimations);
    // The double-click setting from its value: the text, none for a missing value or one of another type.
    static std::optional<std::string> actionFromValue(const std::optional<DbusValue>& value);

private:
    SystemWatchers() = default;
    void settingChanged(const std::string& nameSpace, const std::string& key, const DbusValue& value);

    std::shared_ptr<int> m_life = std::make_shared<int>(0);  // expires with this object
    std::unique_ptr<PortalSettings> m_portal;                // stopped first in the destructor
};

}  // namespace tessaron
