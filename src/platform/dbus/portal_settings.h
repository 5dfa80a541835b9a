// The desktop portal's Settings (org.freedesktop.portal.Settings on org.freedesktop.portal.Desktop): the
// desktop's own preferences that Tessaron follows, read once and watched for changes. Tessaron reads two
// of them: the light or dark colour scheme ("org.freedesktop.appearance" "color-scheme") and whether the
// desktop animates ("org.gnome.desktop.interface" "enable-animations"), which stands in for Reduce Motion.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/dbus/dbus_value.h"

namespace sdbus {
class IConnection;
class IProxy;
}  // namespace sdbus

namespace tessaron {

class PortalSettings {
public:
    static constexpr const char* kService = "org.freedesktop.portal.Desktop";
    static constexpr const char* kPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* kInterface = "org.freedesktop.portal.Settings";

    // Called on the connection's own thread ("tessaron.portal") for every SettingChanged signal sent by
    // the portal's current owner.
    using ChangeHandler =
        std::function<void(const std::string& nameSpace, const std::string& key, const DbusValue& value)>;

    // Opens a connection of its own to the session bus and starts listening for SettingChanged. Any
    // thread. nullptr when there is no session bus.
    static std::unique_ptr<PortalSettings> open(ChangeHandler onChange);
    ~PortalSettings();
    PortalSettings(const PortalSettings&) = delete;
    PortalSettings& operator=(const PortalSettings&) = delete;

    // Reads one setting (blocking, at most `timeoutSeconds`). The value as the portal gives it, with the
    // variant wrappings of the older Read method removed; none when there is no portal, the setting is
    // unknown or the call fails. Any thread but the connection's own.
    std::optional<DbusValue> read(const std::string& nameSpace, const std::string& key,
                                  double timeoutSeconds = 1.0);

    // The colour scheme: 1 asks for dark, 2 for light, 0 has no preference. Other values are outside
    // the portal's set and read as no preference. Returns true for light (0 and 2).
    static bool isLightScheme(const DbusValue& colorScheme);

private:
    PortalSettings() = default;
    std::unique_ptr<sdbus::IConnection> m_connection;  // signals; its loop runs on m_loop
    std::unique_ptr<sdbus::IProxy> m_proxy;
    std::thread m_loop;  // "tessaron.portal"
    ChangeHandler m_onChange;
};

}  // namespace tessaron
