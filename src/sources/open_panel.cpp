// The portal's file chooser answers with a Response signal on a request object whose path is known before
// the call (from our unique name and a handle token of our own), so the match is added first and no
// answer can be missed. Only a Response sent by the portal's own connection is taken. When no portal is
// on the bus, zenity is run directly (no shell), its output read as one path per line.
#include "sources/open_panel.h"

#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sdbus-c++/sdbus-c++.h>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/core/main_queue.h"
#include "platform/core/uuid.h"

extern char** environ;

namespace tessaron {

void OpenPanelRequest::addExtension(const std::string& extension) {
    std::string upper = extension;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    patterns.push_back("*." + extension);
    patterns.push_back("*." + upper);
}

namespace fs = std::filesystem;

fs::path pathFromFileUri(const std::string& uri) {
    std::string rest;
    if (uri.rfind("file:///", 0) == 0) {
        rest = uri.substr(7);
    } else if (uri.rfind("file://localhost/", 0) == 0) {
        rest = uri.substr(16);
    } else {
        return {};
    }
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        if (i + 2 >= rest.size() || !std::isxdigit(static_cast<unsigned char>(rest[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
            return {};
        }
        int value = std::stoi(rest.substr(i + 1, 2), nullptr, 16);
        if (value == 0) {
            return {};
        }
        path += static_cast<char>(value);
        i += 2;
    }
    return fs::path(path);
}

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";

// Asks the portal. None when no portal answers the call (then another panel may be tried); the chosen
// paths (possibly none) once the user has answered.
std::optional<std::vector<fs::path>> askPortal(const OpenPanelRequest& request) {
    std::unique_ptr<sdbus::IConnection> bus;
    std::string owner;
    try {
        bus = sdbus::createSessionBusConnection();
        auto dbus = sdbus::createProxy(*bus, "org.freedesktop.DBus", "/org/freedesktop/DBus");
        dbus->callMethod("GetNameOwner")
            .onInterface("org.freedesktop.DBus")
            .withArguments(kPortal)
            .storeResultsTo(owner);
    } catch (const sdbus::Error&) {
        return std::nullopt;  // no bus, or no portal on it
    }

    std::string token = "tessaron" + Uuid::random().text();
    for (char& c : token) {
        if (c == '-') c = '_';
    }
    std::string sender = bus->getUniqueName().substr(1);
    for (char& c : sender) {
        if (c == '.') c = '_';
    }
    std::string requestPath = std::string(kPortalPath) + "/request/" + sender + "/" + token;

    std::mutex lock;
    std::condition_variable answered;
    std::optional<std::vector<fs::path>> chosen;
    bool done = false;
    std::string rule = "type='signal',interface='org.freedesktop.portal.Request',member='Response',path='" +
                       requestPath + "'";
    try {
        sdbus::Slot match = bus->addMatch(rule, [&](sdbus::Message& message) {
            if (message.getSender() != owner) {
                return;  // only the portal may answer
            }
            std::vector<fs::path> paths;
            try {
                std::uint32_t response = 2;
                std::map<std::string, sdbus::Variant> results;
                message >> response >> results;
                if (response == 0 && results.count("uris")) {
                    for (const std::string& uri : results["uris"].get<std::vector<std::string>>()) {
                        if (fs::path p = pathFromFileUri(uri); !p.empty()) paths.push_back(p);
                    }
                }
            } catch (const sdbus::Error&) {
                paths.clear();  // a malformed answer counts as a cancel
            }
            std::lock_guard guard(lock);
            chosen = std::move(paths);
            done = true;
            answered.notify_all();
        });
        bus->enterEventLoopAsync();

        using Filter = sdbus::Struct<std::string, std::vector<sdbus::Struct<std::uint32_t, std::string>>>;
        std::vector<sdbus::Struct<std::uint32_t, std::string>> rules;
        for (const std::string& mime : request.mimeTypes) rules.emplace_back(1u, mime);
        for (const std::string& pattern : request.patterns) rules.emplace_back(0u, pattern);
        std::map<std::string, sdbus::Variant> options;
        options["handle_token"] = sdbus::Variant(token);
        options["accept_label"] = sdbus::Variant(request.acceptLabel);
        options["multiple"] = sdbus::Variant(request.multiple);
        options["modal"] = sdbus::Variant(true);
        if (!rules.empty()) {
            Filter filter(request.filterName, rules);
            options["filters"] = sdbus::Variant(std::vector<Filter>{filter});
            options["current_filter"] = sdbus::Variant(filter);
        }
        sdbus::ObjectPath handle;
        auto portal = sdbus::createProxy(*bus, kPortal, kPortalPath);
        portal->callMethod("OpenFile")
            .onInterface("org.freedesktop.portal.FileChooser")
            .withArguments(std::string(), request.title, options)
            .storeResultsTo(handle);
        if (std::string(handle) != requestPath) {
            // An older portal chose its own path: listen there as well.
            bus->addMatch(
                "type='signal',interface='org.freedesktop.portal.Request',member='Response',path='" +
                    std::string(handle) + "'",
                [&](sdbus::Message& message) {
                    if (message.getSender() != owner) return;
                    std::lock_guard guard(lock);
                    chosen = std::vector<fs::path>();
                    done = true;
                    answered.notify_all();
                },
                sdbus::floating_slot);
        }
        std::unique_lock guard(lock);
        answered.wait(guard, [&] { return done; });
        guard.unlock();
        bus->leaveEventLoop();
        return chosen;
    } catch (const sdbus::Error&) {
        try {
            bus->leaveEventLoop();
        } catch (const sdbus::Error&) {
        }
        return std::nullopt;
    }
}

// Runs zenity when it is installed; none when it is not.
std::optional<std::vector<fs::path>> askZenity(const OpenPanelRequest& request) {
    std::string zenity;
    for (const char* dir : {"/usr/bin/zenity", "/usr/local/bin/zenity"}) {
        if (access(dir, X_OK) == 0) {
            zenity = dir;
            break;
        }
    }
    if (zenity.empty()) {
        return std::nullopt;
    }
    std::vector<std::string> args{zenity, "--file-selection", "--title=" + request.title, "--separator=\n"};
    if (request.multiple) args.push_back("--multiple");
    std::string filter = request.filterName + " |";
    for (const std::string& pattern : request.patterns) filter += " " + pattern;
    if (!request.patterns.empty()) args.push_back("--file-filter=" + filter);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0) {
        return std::vector<fs::path>();
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    int failed = posix_spawn(&pid, zenity.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    if (failed == 0) {
        char buffer[4096];
        ssize_t n;
        while ((n = read(out[0], buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    if (failed != 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::vector<fs::path>();  // cancelled or failed
    }
    std::vector<fs::path> paths;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start && text[start] == '/') paths.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return paths;
}

std::atomic<bool> g_showing{false};

}  // namespace

void showOpenPanel(const OpenPanelRequest& request, OpenPanelDone done) {
    TESSARON_ASSERT_MAIN();
    if (g_showing.exchange(true)) {
        done({});
        return;
    }
    // A panel may stay open for as long as the user likes, so it gets a thread of its own that nobody
    // waits for: quitting with a panel open must not hang on it.
    std::thread([request, done = std::move(done)]() mutable {
        pthread_setname_np(pthread_self(), "tessaron.panel");
        std::optional<std::vector<fs::path>> chosen = askPortal(request);
        if (!chosen) chosen = askZenity(request);
        std::vector<fs::path> paths = chosen.value_or(std::vector<fs::path>());
        g_showing = false;
        MainQueue::shared().post(
            [done = std::move(done), paths = std::move(paths)]() mutable { done(std::move(paths)); });
    }).detach();
}

}  // namespace tessaron
