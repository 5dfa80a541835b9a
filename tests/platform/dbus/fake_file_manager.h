// A file manager on the tests' private session bus (org.freedesktop.FileManager1) that records the URIs it
// was asked to show, or refuses every call.
#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tessaron {

// Calls arrive on the connection's event loop thread while the test reads from its own, so the
// record is guarded by a lock.
class FakeFileManager {
public:
    explicit FakeFileManager(bool refuse = false) : m_refuse(refuse) {
        m_connection = sdbus::createSessionBusConnection();
        m_object = sdbus::createObject(*m_connection, "/org/freedesktop/FileManager1");
        m_object->registerMethod("ShowItems")
            .onInterface("org.freedesktop.FileManager1")
            .withInputParamNames("URIs", "StartupId")
            .implementedAs([this](std::vector<std::string> uris, std::string) {
                // The refusal reaches the caller as a D-Bus error and leaves no record. The flag
                // is set before the loop starts and then stays fixed, so it is read without the
                // lock.
                if (m_refuse) throw sdbus::Error("org.freedesktop.DBus.Error.Failed", "refused by the test");
                std::lock_guard guard(m_lock);
                m_shown.push_back(std::move(uris));
            });
        m_object->finishRegistration();
        m_connection->enterEventLoopAsync();
        // Requested last, so that whoever sees the name can already call ShowItems.
        m_connection->requestName("org.freedesktop.FileManager1");
    }
    // The handler uses the lock and the list, which are declared after the connection and so
    // destroyed before it. The object and the loop must therefore end here first.
    ~FakeFileManager() {
        m_object.reset();
        m_connection->releaseName("org.freedesktop.FileManager1");
        m_connection->leaveEventLoop();
    }
    std::vector<std::vector<std::string>> shown() const {
        std::lock_guard guard(m_lock);
        return m_shown;
    }

private:
    bool m_refuse;
    std::unique_ptr<sdbus::IConnection> m_connection;
    std::unique_ptr<sdbus::IObject> m_object;
    mutable std::mutex m_lock;
    // One entry for each accepted call, holding its URIs in order.
    std::vector<std::vector<std::string>> m_shown;
};

}  // namespace tessaron
