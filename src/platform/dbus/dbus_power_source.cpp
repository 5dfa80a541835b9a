#include "platform/dbus/dbus_power_source.h"

#include <sdbus-c++/sdbus-c++.h>

#include <chrono>

#include "platform/core/clock.h"
#include "platform/core/serial_queue.h"

namespace tessaron {
namespace {

constexpr auto kTimeout = std::chrono::microseconds(500'000);

// A boolean property, or false when it cannot be read.
bool readFlag(sdbus::IConnection& connection, const char* service, const char* path, const char* interface,
              const char* name) {
    try {
        auto proxy = sdbus::createProxy(connection, service, path);
        sdbus::Variant value;
        proxy->callMethod("Get")
            .onInterface("org.freedesktop.DBus.Properties")
            .withTimeout(kTimeout)
            .withArguments(std::string(interface), std::string(name))
            .storeResultsTo(value);
        return value.containsValueOfType<bool>() && value.get<bool>();
    } catch (const sdbus::Error&) {
        return false;
    }
}

}  // namespace

DbusPowerSource::DbusPowerSource() : m_queue(std::make_unique<SerialQueue>("tessaron.power")) {}

DbusPowerSource::~DbusPowerSource() = default;

std::shared_ptr<DbusPowerSource> DbusPowerSource::make() {
    return std::shared_ptr<DbusPowerSource>(new DbusPowerSource());
}

PowerSource::State DbusPowerSource::state() {
    const double now = hostSeconds();
    if (now - m_readAt.load() > refreshSeconds && !m_refreshing.exchange(true)) {
        m_readAt = now;
        std::weak_ptr<DbusPowerSource> weak = weak_from_this();
        m_queue->async([weak] {
            if (const std::shared_ptr<DbusPowerSource> self = weak.lock()) self->refresh();
        });
    }
    return {m_onBattery.load(), m_lowPower.load()};
}

void DbusPowerSource::refresh() {
    bool onBattery = false, lowPower = false;
    try {
        auto system = sdbus::createSystemBusConnection();
        onBattery = readFlag(*system, "org.freedesktop.UPower", "/org/freedesktop/UPower",
                             "org.freedesktop.UPower", "OnBattery");
    } catch (const sdbus::Error&) {
    }
    try {
        auto session = sdbus::createSessionBusConnection();
        lowPower = readFlag(*session, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                            "org.freedesktop.portal.PowerProfileMonitor", "power-saver-enabled");
    } catch (const sdbus::Error&) {
    }
    m_onBattery = onBattery;
    m_lowPower = lowPower;
    m_refreshing = false;
}

}  // namespace tessaron
