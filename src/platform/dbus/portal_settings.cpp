#include "platform/dbus/portal_settings.h"

#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include <sdbus-c++/sdbus-c++.h>

namespace tessaron {

namespace {

// The settings read here are numbers, flags and text; the older Read method wraps its answer in one more
// variant, which is unwrapped (a few levels at most: a peer cannot make us recurse without end).
DbusValue plain(const sdbus::Variant& v, int depth = 0) {
    try {
        const std::string t = v.peekValueType();
        if (t == "v" && depth < 4) return plain(v.get<sdbus::Variant>(), depth + 1);
        if (t == "b") return DbusValue{v.get<bool>()};
        if (t == "u") return DbusValue{static_cast<std::uint64_t>(v.get<std::uint32_t>())};
        if (t == "i") return DbusValue{static_cast<std::int64_t>(v.get<std::int32_t>())};
        if (t == "y") return DbusValue{static_cast<std::uint64_t>(v.get<std::uint8_t>())};
        if (t == "s") return DbusValue{v.get<std::string>()};
    } catch (const sdbus::Error&) {
        // a malformed value reads as empty
    }
    return DbusValue{};
}

}  // namespace

std::unique_ptr<PortalSettings> PortalSettings::open(ChangeHandler onChange) {
    std::unique_ptr<PortalSettings> settings(new PortalSettings());
    settings->m_onChange = std::move(onChange);
    try {
        settings->m_connection = sdbus::createSessionBusConnection();
        settings->m_proxy = sdbus::createProxy(*settings->m_connection, kService, kPath);
        // The match names the portal's well-known name, so only its current owner is heard.
        settings->m_proxy->uponSignal("SettingChanged")
            .onInterface(kInterface)
            .call([self = settings.get()](const std::string& nameSpace, const std::string& key,
                                          const sdbus::Variant& value) {
                if (self->m_onChange) self->m_onChange(nameSpace, key, plain(value));
            });
        settings->m_proxy->finishRegistration();
    } catch (const sdbus::Error& e) {
        std::fprintf(stderr, "tessaron: desktop settings not available: %s\n", e.getMessage().c_str());
        return nullptr;
    }
    // Our own thread, so that a bus that goes away ends the loop quietly.
    settings->m_loop = std::thread([connection = settings->m_connection.get()] {
        pthread_setname_np(pthread_self(), "tessaron.portal");
        try {
            connection->enterEventLoop();
        } catch (const sdbus::Error&) {
            // the bus is gone: no more changes
        }
    });
    return settings;
}

PortalSettings::~PortalSettings() {
    if (m_loop.joinable()) {
        try {
            m_connection->leaveEventLoop();
        } catch (const sdbus::Error&) {
            // the loop has already ended
        }
        m_loop.join();
    }
    m_proxy.reset();
}

std::optional<DbusValue> PortalSettings::read(const std::string& nameSpace, const std::string& key,
                                              double timeoutSeconds) {
    try {
        // Blocking calls go over a connection of their own: the signal connection's loop owns it.
        auto connection = sdbus::createSessionBusConnection();
        auto proxy = sdbus::createProxy(*connection, kService, kPath);
        sdbus::Variant value;
        proxy->callMethod("Read")
            .onInterface(kInterface)
            .withTimeout(std::chrono::microseconds(static_cast<std::int64_t>(timeoutSeconds * 1e6)))
            .withArguments(nameSpace, key)
            .storeResultsTo(value);
        DbusValue result = plain(value);
        if (std::holds_alternative<std::monostate>(result.value)) return std::nullopt;
        return result;
    } catch (const sdbus::Error&) {
        return std::nullopt;  // no portal, no such setting, or no answer in time
    }
}

bool PortalSettings::isLightScheme(const DbusValue& colorScheme) {
    const std::optional<double> n = colorScheme.number();
    return !(n && *n == 1.0);
}

}  // namespace tessaron
