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
#include <cstdlib>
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

using PortalOptions = std::map<std::string, sdbus::Variant>;
using Filter = sdbus::Struct<std::string, std::vector<sdbus::Struct<std::uint32_t, std::string>>>;

// The file filter and the starting folder of a request, as the portal's options.
void addFilter(PortalOptions& options, const std::string& name, const std::vector<std::string>& mimeTypes,
               const std::vector<std::string>& patterns) {
    std::vector<sdbus::Struct<std::uint32_t, std::string>> rules;
    for (const std::string& mime : mimeTypes) rules.emplace_back(1u, mime);
    for (const std::string& pattern : patterns) rules.emplace_back(0u, pattern);
    if (rules.empty()) return;
    Filter filter(name, rules);
    options["filters"] = sdbus::Variant(std::vector<Filter>{filter});
    options["current_filter"] = sdbus::Variant(filter);
}
void addFolder(PortalOptions& options, const fs::path& folder) {
    if (folder.empty()) return;
    // A byte string with its terminating NUL, as the portal takes paths.
    const std::string& text = folder.native();
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    options["current_folder"] = sdbus::Variant(bytes);
}

// Asks the portal's `method` (OpenFile, SaveFile). None when no portal answers the call (then another
// panel may be tried); the chosen paths (possibly none) once the user has answered.
std::optional<std::vector<fs::path>> askPortal(const std::string& method, const std::string& title,
                                               PortalOptions options) {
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

        options["handle_token"] = sdbus::Variant(token);
        options["modal"] = sdbus::Variant(true);
        sdbus::ObjectPath handle;
        auto portal = sdbus::createProxy(*bus, kPortal, kPortalPath);
        portal->callMethod(method)
            .onInterface("org.freedesktop.portal.FileChooser")
            .withArguments(std::string(), title, options)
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

// The zenity filter argument of a request; none without patterns.
std::optional<std::string> zenityFilter(const std::string& name, const std::vector<std::string>& patterns) {
    if (patterns.empty()) return std::nullopt;
    std::string filter = name + " |";
    for (const std::string& pattern : patterns) filter += " " + pattern;
    return "--file-filter=" + filter;
}

// The zenity program in a folder of PATH (the usual places when PATH is not set); empty when none.
std::string findZenity() {
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/usr/local/bin:/usr/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        // Only absolute folders: an empty or relative entry would run whatever lies in the working folder.
        if (!folder.empty() && folder.front() == '/') {
            const std::string program = folder + "/zenity";
            if (access(program.c_str(), X_OK) == 0) return program;
        }
        start = end + 1;
    }
    return {};
}

// Runs zenity's file selection with `extra` arguments when it is installed; none when it is not.
std::optional<std::vector<fs::path>> askZenity(const std::string& title,
                                               const std::vector<std::string>& extra) {
    const std::string zenity = findZenity();
    if (zenity.empty()) {
        return std::nullopt;
    }
    std::vector<std::string> args{zenity, "--file-selection", "--title=" + title, "--separator=\n"};
    args.insert(args.end(), extra.begin(), extra.end());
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

// Runs `ask` on a panel thread of its own and hands its paths to `done` on the main queue (after `none`
// when `ask` found no chooser to run); a second panel while one shows ends at once with nothing.
void runPanel(std::function<std::optional<std::vector<fs::path>>()> ask, OpenPanelDone done, NoPanel none) {
    TESSARON_ASSERT_MAIN();
    if (g_showing.exchange(true)) {
        done({});
        return;
    }
    // A panel may stay open for as long as the user likes, so it gets a thread of its own that nobody
    // waits for: quitting with a panel open must not hang on it.
    std::thread([ask = std::move(ask), done = std::move(done), none = std::move(none)]() mutable {
        pthread_setname_np(pthread_self(), "tessaron.panel");
        std::optional<std::vector<fs::path>> paths = ask();
        g_showing = false;
        MainQueue::shared().post(
            [done = std::move(done), none = std::move(none), paths = std::move(paths)]() {
                if (!paths && none) none();
                done(paths.value_or(std::vector<fs::path>()));
            });
    }).detach();
}

// The starting place for zenity: a folder given as a path ending in "/", or a proposed file in it.
std::string zenityStart(const fs::path& folder, const std::string& name) {
    if (folder.empty()) return name;
    return (folder / "").string() + name;
}

}  // namespace

void showOpenPanel(const OpenPanelRequest& request, OpenPanelDone done, NoPanel none) {
    runPanel(
        [request] {
            PortalOptions options;
            options["accept_label"] = sdbus::Variant(request.acceptLabel);
            options["multiple"] = sdbus::Variant(request.multiple);
            if (request.folders) {
                options["directory"] = sdbus::Variant(true);
            } else {
                addFilter(options, request.filterName, request.mimeTypes, request.patterns);
            }
            addFolder(options, request.folder);
            std::optional<std::vector<fs::path>> chosen = askPortal("OpenFile", request.title, options);
            if (!chosen) {
                std::vector<std::string> extra;
                if (request.multiple) extra.push_back("--multiple");
                if (request.folders) {
                    extra.push_back("--directory");
                } else if (auto filter = zenityFilter(request.filterName, request.patterns)) {
                    extra.push_back(*filter);
                }
                if (!request.folder.empty()) extra.push_back("--filename=" + zenityStart(request.folder, ""));
                chosen = askZenity(request.title, extra);
            }
            return chosen;
        },
        std::move(done), std::move(none));
}

void showSavePanel(const SavePanelRequest& request, SavePanelDone done, NoPanel none) {
    runPanel(
        [request] {
            PortalOptions options;
            options["accept_label"] = sdbus::Variant(request.acceptLabel);
            options["current_name"] = sdbus::Variant(request.name);
            addFilter(options, request.filterName, {}, request.patterns);
            addFolder(options, request.folder);
            std::optional<std::vector<fs::path>> chosen = askPortal("SaveFile", request.title, options);
            if (!chosen) {
                std::vector<std::string> extra{"--save", "--confirm-overwrite",
                                               "--filename=" + zenityStart(request.folder, request.name)};
                if (auto filter = zenityFilter(request.filterName, request.patterns))
                    extra.push_back(*filter);
                chosen = askZenity(request.title, extra);
            }
            return chosen;
        },
        [done = std::move(done)](std::vector<fs::path> paths) {
            done(paths.empty() ? std::nullopt : std::optional<fs::path>(paths.front()));
        },
        std::move(none));
}

}  // namespace tessaron
