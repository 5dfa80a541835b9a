// Peers for the session-bus tests: a private dbus-daemon for this test process, real player processes
// (mpv with its MPRIS plugin) stopped by their PID, and a small in-process MPRIS player whose answers
// a test controls exactly. Header-only, so that every test executable can use it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sdbus-c++/sdbus-c++.h>

#include "platform/core/main_queue.h"

extern char** environ;

namespace tessaron::testkit {

// Starts one dbus-daemon for this process (so tests that run side by side never see each other's
// players) and points DBUS_SESSION_BUS_ADDRESS at it. Call before anything opens the session bus.
// The daemon runs under a small shell that stops it by its PID once this process has ended (when the
// pipe to the shell closes), so no connection of ours sees the bus vanish while the process exits.
// Returns false when no daemon could start.
inline bool usePrivateSessionBus() {
    static bool ready = [] {
        int address[2], keepAlive[2];
        if (pipe2(address, O_CLOEXEC) != 0) return false;
        if (pipe2(keepAlive, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, keepAlive[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, address[1], STDOUT_FILENO);
        const char* script =
            "dbus-daemon --session --nofork --nopidfile --print-address=1 </dev/null & d=$!; read _; kill $d";
        const char* argv[] = {"sh", "-c", script, nullptr};
        pid_t shell = 0;
        const bool started =
            posix_spawnp(&shell, "sh", &actions, nullptr, const_cast<char* const*>(argv), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(keepAlive[0]);  // the write end stays open, unseen by children, until this process ends
        close(address[1]);
        if (!started) return false;
        std::string line;
        char c = 0;
        while (read(address[0], &c, 1) == 1 && c != '\n') line += c;
        close(address[0]);
        return !line.empty() && setenv("DBUS_SESSION_BUS_ADDRESS", line.c_str(), 1) == 0;
    }();
    return ready;
}

// Polls `done` (draining the main queue between tries) until it holds or `seconds` pass.
inline bool waitFor(const std::function<bool()>& done, double seconds = 5) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
        MainQueue::shared().drain();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// A child process started from an argument list (no shell), output discarded, stopped by its PID.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv) {
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), environ) != 0) m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ChildProcess() { stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }
    void stop() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        for (int i = 0; i < 200; ++i) {  // up to 5 s, then SIGKILL
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = 0;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        ::kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }

private:
    pid_t m_pid = 0;
};

// mpv playing `files` to the sound server, following the session bus through its MPRIS plugin.
inline std::unique_ptr<ChildProcess> startMpv(const std::vector<std::string>& files) {
    std::vector<std::string> argv{"mpv",
                                  "--no-config",
                                  "--no-video",
                                  "--idle=no",
                                  "--ao=pulse",
                                  "--no-terminal",
                                  "--script=/usr/lib/mpv-mpris/mpris.so"};
    argv.insert(argv.end(), files.begin(), files.end());
    return std::make_unique<ChildProcess>(argv);
}

// An MPRIS player inside the test process, on a connection of its own, exporting
// org.mpris.MediaPlayer2 and org.mpris.MediaPlayer2.Player with state the test sets.
class FakePlayer {
public:
    using Values = std::map<std::string, sdbus::Variant>;
    static constexpr const char* path = "/org/mpris/MediaPlayer2";
    static constexpr const char* root = "org.mpris.MediaPlayer2";
    static constexpr const char* player = "org.mpris.MediaPlayer2.Player";

    FakePlayer(std::string busName, std::string identity, std::string desktopEntry = {})
        : m_busName(std::move(busName)),
          m_identity(std::move(identity)),
          m_desktopEntry(std::move(desktopEntry)) {
        m_connection = sdbus::createSessionBusConnection();
        m_object = sdbus::createObject(*m_connection, path);
        m_object->registerProperty("Identity").onInterface(root).withGetter([this] { return m_identity; });
        m_object->registerProperty("DesktopEntry").onInterface(root).withGetter([this] {
            return m_desktopEntry;
        });
        for (const char* name : {"PlayPause", "Next", "Previous"}) {
            std::string method = name;
            m_object->registerMethod(method).onInterface(player).implementedAs(
                [this, method] { called(method); });
        }
        m_object->registerMethod("SetPosition")
            .onInterface(player)
            .withInputParamNames("TrackId", "Position")
            .implementedAs([this](sdbus::ObjectPath track, std::int64_t at) {
                called("SetPosition " + std::string(track) + " " + std::to_string(at));
            });
        m_object->registerProperty("Metadata").onInterface(player).withGetter([this] {
            std::lock_guard guard(m_lock);
            refuseIfAsked();
            return m_metadata;
        });
        m_object->registerProperty("PlaybackStatus").onInterface(player).withGetter([this] {
            std::lock_guard guard(m_lock);
            return m_status;
        });
        m_object->registerProperty("Position").onInterface(player).withGetter([this] {
            std::lock_guard guard(m_lock);
            return m_position;
        });
        m_object->finishRegistration();
        m_connection->enterEventLoopAsync();
        m_connection->requestName(m_busName);
    }
    ~FakePlayer() {
        m_object.reset();
        m_connection->leaveEventLoop();
    }

    const std::string& busName() const { return m_busName; }

    void set(Values metadata, std::string status, std::int64_t position = 0) {
        std::lock_guard guard(m_lock);
        m_metadata = std::move(metadata);
        m_status = std::move(status);
        m_position = position;
    }
    // Methods (and reading Metadata) fail with this D-Bus error name; empty answers again.
    void refuseWith(std::string errorName) {
        std::lock_guard guard(m_lock);
        m_refusal = std::move(errorName);
    }
    // Sends PropertiesChanged on the player interface with exactly `changed`.
    void announce(const Values& changed) {
        auto signal = m_object->createSignal("org.freedesktop.DBus.Properties", "PropertiesChanged");
        signal << std::string(player) << changed << std::vector<std::string>{};
        m_object->emitSignal(signal);
    }
    std::vector<std::string> calls() const {
        std::lock_guard guard(m_lock);
        return m_calls;
    }

private:
    void refuseIfAsked() const {
        if (!m_refusal.empty()) throw sdbus::Error(m_refusal, "refused by the test");
    }
    void called(const std::string& what) {
        std::lock_guard guard(m_lock);
        refuseIfAsked();
        m_calls.push_back(what);
    }

    std::string m_busName, m_identity, m_desktopEntry;
    std::unique_ptr<sdbus::IConnection> m_connection;
    std::unique_ptr<sdbus::IObject> m_object;
    mutable std::mutex m_lock;  // guards the state below; the bus thread reads it
    Values m_metadata;
    std::string m_status = "Stopped";
    std::int64_t m_position = 0;
    std::string m_refusal;
    std::vector<std::string> m_calls;
};

// Metadata of a track as MPRIS carries it.
inline FakePlayer::Values trackMetadata(const std::string& title, const std::vector<std::string>& artists,
                                        std::int64_t lengthMicros, const std::string& trackId = "/t/1") {
    FakePlayer::Values m;
    m["xesam:title"] = sdbus::Variant(title);
    m["xesam:artist"] = sdbus::Variant(artists);
    m["mpris:length"] = sdbus::Variant(lengthMicros);
    m["mpris:trackid"] = sdbus::Variant(sdbus::ObjectPath(trackId));
    return m;
}

}  // namespace tessaron::testkit
