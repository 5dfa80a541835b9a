// The D-Bus session bus: one connection whose event loop runs on its own thread (signals: name owner
// changes, property changes) and one for blocking calls (property reads, method calls, the bus's own
// questions). Everything above this layer speaks in DbusValue and DbusError.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dbus/dbus_value.h"

namespace sdbus {
class IConnection;
}

namespace tessaron {

class SessionBus : public std::enable_shared_from_this<SessionBus> {
public:
    // Opens two connections to the session bus (DBUS_SESSION_BUS_ADDRESS) and starts the event-loop
    // thread ("tessaron.dbus"). Any thread. Returns nullptr when there is no session bus.
    static std::shared_ptr<SessionBus> open();
    // The process-wide bus, opened on first use (a failed open is tried again on the next call).
    // Any thread. nullptr when there is no session bus.
    static std::shared_ptr<SessionBus> shared();

    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // A subscription to signals; dropping it stops the handler (a call already running finishes).
    class Watch {
    public:
        Watch() = default;
        ~Watch() { reset(); }
        Watch(Watch&&) noexcept = default;
        Watch& operator=(Watch&& other) noexcept;
        void reset();
        explicit operator bool() const { return m_slot != nullptr; }

    private:
        friend class SessionBus;
        std::shared_ptr<SessionBus> m_bus;  // outlives the slot: declared first, dropped last
        std::shared_ptr<void> m_slot;
    };

    // Calls `handler` on the bus thread whenever a name in `nameNamespace` (the name itself or one
    // below it, "org.mpris.MediaPlayer2") changes owner; an empty owner means none. Any thread.
    // The returned Watch is empty when the match could not be added.
    using NameOwnerHandler = std::function<void(const std::string& name, const std::string& oldOwner,
                                                const std::string& newOwner)>;
    Watch watchNameOwners(const std::string& nameNamespace, NameOwnerHandler handler);

    // Calls `handler` on the bus thread for every PropertiesChanged signal sent from the object
    // `path`, with the sender's unique name, the interface, the changed values and the names of the
    // invalidated ones. Any thread.
    using PropertiesHandler =
        std::function<void(const std::string& sender, const std::string& interface,
                           const DbusValue::Dict& changed, const std::vector<std::string>& invalidated)>;
    Watch watchProperties(const std::string& path, PropertiesHandler handler);

    // Blocking calls. Any thread but the bus thread; calls from several threads take turns. Each gives
    // up after `callTimeoutSeconds` with the error the bus reports.
    static constexpr double callTimeoutSeconds = 5;

    // Every name on the bus, unique and well-known.
    DbusResult<std::vector<std::string>> listNames();
    // The unique name (":1.42") that owns `name`.
    DbusResult<std::string> nameOwner(const std::string& name);
    // The process id of the connection that owns `name`.
    DbusResult<std::uint32_t> connectionPid(const std::string& name);
    // org.freedesktop.DBus.Properties.Get / GetAll.
    DbusResult<DbusValue> property(const std::string& destination, const std::string& path,
                                   const std::string& interface, const std::string& name);
    DbusResult<DbusValue::Dict> properties(const std::string& destination, const std::string& path,
                                           const std::string& interface);
    // Calls a method and waits for its (ignored) reply.
    DbusResult<bool> call(const std::string& destination, const std::string& path,
                          const std::string& interface, const std::string& method,
                          const std::vector<DbusArg>& args = {});

    // This connection's unique name on the bus (the call connection's).
    std::string uniqueName() const;

private:
    SessionBus() = default;

    std::unique_ptr<sdbus::IConnection> m_events;  // its event loop runs on m_loop
    std::thread m_loop;                            // "tessaron.dbus"; ends quietly when the bus goes away
    std::unique_ptr<sdbus::IConnection> m_calls;   // blocking calls, one at a time under m_callLock
    std::mutex m_callLock;
};

}  // namespace tessaron
