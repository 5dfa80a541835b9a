/*
 * Keeps two sdbus-c++ connections to the session bus. Signals arrive on the first, whose loop runs
 * on m_loop, and reach the handlers given to the watch methods. Blocking calls go out on the
 * second, one at a time under m_callLock. Variants in replies and signals pass through convert, so
 * callers see plain DbusValue data, and sdbus errors from calls come back as DbusError. A
 * non-empty Watch holds a shared reference to the bus, so the connections and the loop thread last
 * until the final holder lets go.
 */
#include "platform/dbus/session_bus.h"

#include <cassert>
#include <chrono>
#include <cstdio>
#include <map>

#include <pthread.h>

#include <sdbus-c++/sdbus-c++.h>

namespace tessaron {

namespace {

constexpr const char* kBusName = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";

// An error without a name gets the bus's generic Failed name, so the name in a DbusError made here
// is not blank.
DbusError errorOf(const sdbus::Error& e) {
    return DbusError{e.getName().empty() ? "org.freedesktop.DBus.Error.Failed" : e.getName(), e.getMessage()};
}

// The variant must be read as exactly the integer type it carries; only then is it widened,
// keeping its sign: an int16 of -5 becomes an int64 of -5, a byte of 200 a uint64 of 200.
template <class Int>
DbusValue whole(const sdbus::Variant& v) {
    Int n = v.get<Int>();
    if constexpr (std::is_signed_v<Int>)
        return DbusValue{static_cast<std::int64_t>(n)};
    else
        return DbusValue{static_cast<std::uint64_t>(n)};
}

// Declared ahead because listOf and dictOf convert nested variants while convert calls both of
// them.
DbusValue convert(const sdbus::Variant& v);

template <class T>
DbusValue listOf(const sdbus::Variant& v) {
    DbusValue::List out;
    for (const auto& e : v.get<std::vector<T>>()) {
        // The order of these tests matters. A bool counts as unsigned and a double as signed, so
        // without their own branch true would turn into the integer 1 and 2.5 would be cut to 2.
        if constexpr (std::is_same_v<T, sdbus::Variant>)
            out.push_back(convert(e));
        else if constexpr (std::is_same_v<T, sdbus::ObjectPath>)
            out.push_back(DbusValue{std::string(e)});
        else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, double> ||
                           std::is_same_v<T, std::string>)
            out.push_back(DbusValue{e});
        else if constexpr (std::is_signed_v<T>)
            out.push_back(DbusValue{static_cast<std::int64_t>(e)});
        else
            out.push_back(DbusValue{static_cast<std::uint64_t>(e)});
    }
    return DbusValue{std::move(out)};
}

// Entries come out sorted by key, since they are copied from a std::map, and not in the order the
// sender wrote them.
DbusValue::Dict dictOf(const std::map<std::string, sdbus::Variant>& m) {
    DbusValue::Dict out;
    out.reserve(m.size());
    for (const auto& [k, v] : m) out.emplace_back(k, convert(v));
    return out;
}

// Copies a variant into a plain value; types that no caller reads (structs, other maps) become empty.
DbusValue convert(const sdbus::Variant& v) {
    try {
        // The D-Bus type signature picks the branch by exact match. Nested values go through their
        // own convert call, so an element of an unlisted type becomes an empty value in its place
        // and the list keeps its length.
        const std::string t = v.peekValueType();
        if (t == "b") return DbusValue{v.get<bool>()};
        if (t == "y") return whole<std::uint8_t>(v);
        if (t == "n") return whole<std::int16_t>(v);
        if (t == "q") return whole<std::uint16_t>(v);
        if (t == "i") return whole<std::int32_t>(v);
        if (t == "u") return whole<std::uint32_t>(v);
        if (t == "x") return whole<std::int64_t>(v);
        if (t == "t") return whole<std::uint64_t>(v);
        if (t == "d") return DbusValue{v.get<double>()};
        if (t == "s") return DbusValue{v.get<std::string>()};
        if (t == "o") return DbusValue{std::string(v.get<sdbus::ObjectPath>())};
        if (t == "g") return DbusValue{std::string(v.get<sdbus::Signature>())};
        // Unwraps variants within variants until a plain value is reached: a variant holding a
        // variant holding uint32 1 gives 1.
        if (t == "v") return convert(v.get<sdbus::Variant>());
        if (t == "as") return listOf<std::string>(v);
        if (t == "ao") return listOf<sdbus::ObjectPath>(v);
        if (t == "av") return listOf<sdbus::Variant>(v);
        if (t == "ax") return listOf<std::int64_t>(v);
        if (t == "ai") return listOf<std::int32_t>(v);
        if (t == "au") return listOf<std::uint32_t>(v);
        if (t == "ad") return listOf<double>(v);
        if (t == "a{sv}") return DbusValue{dictOf(v.get<std::map<std::string, sdbus::Variant>>())};
    } catch (const sdbus::Error&) {
        // a malformed value reads as empty
    }
    return DbusValue{};
}

}  // namespace

std::shared_ptr<SessionBus> SessionBus::open() {
    // The constructor is private, so std::make_shared cannot reach it. The shared_ptr must exist
    // before a watch is added, because the watch methods call shared_from_this.
    std::shared_ptr<SessionBus> bus(new SessionBus());
    try {
        bus->m_events = sdbus::createSessionBusConnection();
        // If this second connection fails, the half-built bus is destroyed with no thread started,
        // which the destructor's joinable check allows for.
        bus->m_calls = sdbus::createSessionBusConnection();
    } catch (const sdbus::Error& e) {
        std::fprintf(stderr, "tessaron: no D-Bus session bus: %s\n", e.getMessage().c_str());
        return nullptr;
    }
    // Our own thread rather than the library's, so that a bus that goes away (the daemon quits, the
    // session ends) ends the loop quietly instead of throwing on a thread nobody catches on.
    bus->m_loop = std::thread([events = bus->m_events.get()] {
        pthread_setname_np(pthread_self(), "tessaron.dbus");
        try {
            // The thread holds a plain pointer, not a shared_ptr that would keep the bus alive
            // from within. The pointer stays valid because the destructor joins this thread before
            // m_events is released.
            events->enterEventLoop();
        } catch (const sdbus::Error& e) {
            std::fprintf(stderr, "tessaron: D-Bus session bus lost: %s\n", e.getMessage().c_str());
        }
    });
    return bus;
}

std::shared_ptr<SessionBus> SessionBus::shared() {
    static std::mutex lock;
    static std::shared_ptr<SessionBus> bus;
    // Held while opening, so threads that race on first use wait and then share one bus. A failed
    // open leaves the pointer null, and the next call tries again.
    std::lock_guard guard(lock);
    if (!bus) bus = open();
    return bus;
}

// The loop is told to stop and then joined before the members go, since the thread still uses
// m_events until it returns.
SessionBus::~SessionBus() {
    if (!m_loop.joinable()) return;
    try {
        m_events->leaveEventLoop();
    } catch (const sdbus::Error&) {
        // the loop has already ended
    }
    // A thread cannot join itself. This would happen if a handler released the last reference to
    // the bus.
    assert(m_loop.get_id() != std::this_thread::get_id() &&
           "the session bus must not be dropped from its own handler");
    m_loop.join();
}

SessionBus::Watch& SessionBus::Watch::operator=(Watch&& other) noexcept {
    if (this != &other) {
        // The old slot has to go before the old bus. Assigning m_bus first could destroy the old
        // connection while its match was still registered.
        reset();
        m_bus = std::move(other.m_bus);
        m_slot = std::move(other.m_slot);
    }
    return *this;
}

void SessionBus::Watch::reset() {
    m_slot.reset();  // removes the match while the connection still lives
    // May release the last reference and so run ~SessionBus, which joins the loop thread. Does
    // nothing on an empty Watch.
    m_bus.reset();
}

// With arg0namespace, "org.mpris.MediaPlayer2" matches that name and
// "org.mpris.MediaPlayer2.player", but not "org.mpris.MediaPlayer2x". The sender filter admits
// signals from the bus daemon alone.
SessionBus::Watch SessionBus::watchNameOwners(const std::string& nameNamespace, NameOwnerHandler handler) {
    const std::string rule = std::string("type='signal',sender='") + kBusName + "',interface='" + kBusName +
                             "',member='NameOwnerChanged',arg0namespace='" + nameNamespace + "'";
    Watch watch;
    try {
        sdbus::Slot slot = m_events->addMatch(rule, [handler = std::move(handler)](sdbus::Message& msg) {
            try {
                std::string name, oldOwner, newOwner;
                // The reads must follow the signal's argument order: name, old owner, new owner.
                msg >> name >> oldOwner >> newOwner;
                handler(name, oldOwner, newOwner);
            } catch (const sdbus::Error&) {
                // a malformed signal is ignored
            }
        });
        watch.m_bus = shared_from_this();
        // The slot's own deleter moves into a shared_ptr<void>, so the header needs no sdbus type
        // and dropping the pointer still removes the match. Both fields are set only after
        // addMatch succeeds, so a failure returns an empty Watch.
        watch.m_slot = std::shared_ptr<void>(slot.release(), slot.get_deleter());
    } catch (const sdbus::Error& e) {
        std::fprintf(stderr, "tessaron: cannot watch bus names: %s\n", e.getMessage().c_str());
    }
    return watch;
}

// The rule names no sender, so any connection that emits from this path reaches the handler, which
// tells them apart by the unique name it is given.
SessionBus::Watch SessionBus::watchProperties(const std::string& path, PropertiesHandler handler) {
    const std::string rule = std::string("type='signal',interface='") + kPropertiesInterface +
                             "',member='PropertiesChanged',path='" + path + "'";
    Watch watch;
    try {
        sdbus::Slot slot = m_events->addMatch(rule, [handler = std::move(handler)](sdbus::Message& msg) {
            try {
                std::string interface;
                std::map<std::string, sdbus::Variant> changed;
                std::vector<std::string> invalidated;
                msg >> interface >> changed >> invalidated;
                // Invalidated properties arrive as names without values. To get a value, ask
                // property() from a thread other than this one.
                handler(msg.getSender(), interface, dictOf(changed), invalidated);
            } catch (const sdbus::Error&) {
                // a malformed signal is ignored
            }
        });
        watch.m_bus = shared_from_this();
        watch.m_slot = std::shared_ptr<void>(slot.release(), slot.get_deleter());
    } catch (const sdbus::Error& e) {
        std::fprintf(stderr, "tessaron: cannot watch properties: %s\n", e.getMessage().c_str());
    }
    return watch;
}

namespace {
// sdbus takes its timeouts in microseconds: 5 s × 1e6 = 5,000,000.
constexpr auto kSessionBusTimeout =
    std::chrono::microseconds(static_cast<std::int64_t>(SessionBus::callTimeoutSeconds * 1e6));
}

DbusResult<std::vector<std::string>> SessionBus::listNames() {
    // Held until the reply or the timeout, so a slow peer can delay other callers by up to 5 s for
    // each call ahead of them.
    std::lock_guard guard(m_callLock);
    try {
        auto proxy = sdbus::createProxy(*m_calls, kBusName, kBusPath);
        std::vector<std::string> names;
        proxy->callMethod("ListNames")
            .onInterface(kBusName)
            .withTimeout(kSessionBusTimeout)
            .storeResultsTo(names);
        return DbusResult<std::vector<std::string>>::success(std::move(names));
    } catch (const sdbus::Error& e) {
        return DbusResult<std::vector<std::string>>::failure(errorOf(e));
    }
}

// A name that nobody owns is answered with a D-Bus error, so it comes back as a failure and not as
// an empty string.
DbusResult<std::string> SessionBus::nameOwner(const std::string& name) {
    std::lock_guard guard(m_callLock);
    try {
        auto proxy = sdbus::createProxy(*m_calls, kBusName, kBusPath);
        std::string owner;
        proxy->callMethod("GetNameOwner")
            .onInterface(kBusName)
            .withTimeout(kSessionBusTimeout)
            .withArguments(name)
            .storeResultsTo(owner);
        return DbusResult<std::string>::success(std::move(owner));
    } catch (const sdbus::Error& e) {
        return DbusResult<std::string>::failure(errorOf(e));
    }
}

// The bus daemon answers this itself, so it works even while the named process is busy.
DbusResult<std::uint32_t> SessionBus::connectionPid(const std::string& name) {
    std::lock_guard guard(m_callLock);
    try {
        auto proxy = sdbus::createProxy(*m_calls, kBusName, kBusPath);
        std::uint32_t pid = 0;
        proxy->callMethod("GetConnectionUnixProcessID")
            .onInterface(kBusName)
            .withTimeout(kSessionBusTimeout)
            .withArguments(name)
            .storeResultsTo(pid);
        return DbusResult<std::uint32_t>::success(pid);
    } catch (const sdbus::Error& e) {
        return DbusResult<std::uint32_t>::failure(errorOf(e));
    }
}

DbusResult<DbusValue> SessionBus::property(const std::string& destination, const std::string& path,
                                           const std::string& interface, const std::string& name) {
    std::lock_guard guard(m_callLock);
    try {
        auto proxy = sdbus::createProxy(*m_calls, destination, path);
        sdbus::Variant value;
        proxy->callMethod("Get")
            .onInterface(kPropertiesInterface)
            .withTimeout(kSessionBusTimeout)
            .withArguments(interface, name)
            .storeResultsTo(value);
        // Success means that the call was answered. The value can still be empty when its type is
        // one that convert does not handle.
        return DbusResult<DbusValue>::success(convert(value));
    } catch (const sdbus::Error& e) {
        return DbusResult<DbusValue>::failure(errorOf(e));
    }
}

DbusResult<DbusValue::Dict> SessionBus::properties(const std::string& destination, const std::string& path,
                                                   const std::string& interface) {
    std::lock_guard guard(m_callLock);
    try {
        auto proxy = sdbus::createProxy(*m_calls, destination, path);
        std::map<std::string, sdbus::Variant> values;
        proxy->callMethod("GetAll")
            .onInterface(kPropertiesInterface)
            .withTimeout(kSessionBusTimeout)
            .withArguments(interface)
            .storeResultsTo(values);
        // A property of an unhandled type keeps its key here, with an empty value.
        return DbusResult<DbusValue::Dict>::success(dictOf(values));
    } catch (const sdbus::Error& e) {
        return DbusResult<DbusValue::Dict>::failure(errorOf(e));
    }
}

DbusResult<bool> SessionBus::call(const std::string& destination, const std::string& path,
                                  const std::string& interface, const std::string& method,
                                  const std::vector<DbusArg>& args) {
    std::lock_guard guard(m_callLock);
    try {
        auto proxy = sdbus::createProxy(*m_calls, destination, path);
        auto message = proxy->createMethodCall(interface, method);
        // The order and types of the arguments form the message signature, which must match the
        // method's. A string list followed by a string, as ShowItems is called, gives "ass";
        // DbusNoOptions writes an empty a{sv}.
        for (const auto& arg : args) {
            if (auto* s = std::get_if<std::string>(&arg))
                message << *s;
            else if (auto* p = std::get_if<DbusObjectPath>(&arg))
                message << sdbus::ObjectPath(p->path);
            else if (auto* list = std::get_if<std::vector<std::string>>(&arg))
                message << *list;
            else if (std::holds_alternative<DbusNoOptions>(arg))
                message << std::map<std::string, sdbus::Variant>{};
            else
                message << std::get<std::int64_t>(arg);
        }
        // An error reply or a timeout throws and becomes the failure below; the contents of a
        // normal reply are dropped.
        proxy->callMethod(message, static_cast<std::uint64_t>(kSessionBusTimeout.count()));
        return DbusResult<bool>::success(true);
    } catch (const sdbus::Error& e) {
        return DbusResult<bool>::failure(errorOf(e));
    }
}

// Takes no m_callLock, so it does not wait behind a running call. Gives an empty string on
// failure.
std::string SessionBus::uniqueName() const {
    try {
        return m_calls->getUniqueName();
    } catch (const sdbus::Error&) {
        return {};
    }
}

}  // namespace tessaron
