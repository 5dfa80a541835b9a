// The open panel: file URIs as paths, and the portal's file chooser played by a small portal of the
// test's own on the private session bus (no desktop portal runs here).
#include <gtest/gtest.h>

#include <sdbus-c++/sdbus-c++.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "platform/core/main_queue.h"
#include "sources/open_panel.h"
#include "testkit/temp_xdg.h"

namespace tessaron {
namespace {

// Checks how file URIs become paths, then drives the open and save panels against a chooser the
// test controls. FakePortal takes the desktop portal's name on the session bus, records what it is
// asked and answers with a signal, so a test can compare both the paths returned and the options
// sent. Answers come through the main queue, which waitFor drains. The last test leaves the panel
// without a bus and puts a script in zenity's place.
TEST(OpenPanel, FileUrisBecomePaths) {
    // Only an empty host or localhost counts as local. Escapes become raw bytes; one cut short, or
    // one that gives a NUL, makes the whole path empty.
    const std::pair<const char*, const char*> cases[] = {
        {"file:///home/a/Song%20One.mp3", "/home/a/Song One.mp3"},
        {"file://localhost/x.wav", "/x.wav"},
        {"file:///caf%C3%A9.flac", "/caf\xC3\xA9.flac"},
        {"file://server/x.wav", ""},
        {"https://example.com/x.mp3", ""},
        {"file:///bad%2", ""},
        {"file:///nul%00.mp3", ""},
    };
    for (const auto& [uri, path] : cases) EXPECT_EQ(pathFromFileUri(uri).string(), path) << uri;
}

// Answers OpenFile and SaveFile with two URIs, one of them not a local file, on the request path the
// caller chose, and keeps the options it was given.
class FakePortal {
public:
    FakePortal() {
        m_bus = sdbus::createSessionBusConnection("org.freedesktop.portal.Desktop");
        m_object = sdbus::createObject(*m_bus, "/org/freedesktop/portal/desktop");
        for (const char* name : {"OpenFile", "SaveFile"}) {
            m_object->registerMethod(name)
                .onInterface("org.freedesktop.portal.FileChooser")
                .implementedAs([this, name](const std::string&, const std::string& shownTitle,
                                            const std::map<std::string, sdbus::Variant>& options) {
                    // These fields are written on the bus thread before the signal goes out, so a
                    // test reads them only after its answer has come.
                    method = name;
                    title = shownTitle;
                    asked = options;
                    acceptLabel = options.at("accept_label").get<std::string>();
                    // The caller's bus name loses its colon and its dots become underscores:
                    // ":1.42" with the token "t1" ends in "request/1_42/t1".
                    std::string sender = m_object->getCurrentlyProcessedMessage()->getSender().substr(1);
                    for (char& c : sender) {
                        if (c == '.') c = '_';
                    }
                    std::string path = "/org/freedesktop/portal/desktop/request/" + sender + "/" +
                                       options.at("handle_token").get<std::string>();
                    m_request = sdbus::createObject(*m_bus, path);
                    m_request->finishRegistration();
                    std::map<std::string, sdbus::Variant> results;
                    // The web address comes first, so a panel that took the first URI unchecked
                    // would fail the tests.
                    results["uris"] = sdbus::Variant(
                        std::vector<std::string>{"https://example.com/c.mp3", "file:///music/a%20b.mp3"});
                    // Sent before the method returns its path, so the caller must already be
                    // listening on the path it worked out itself.
                    m_request->emitSignal("Response")
                        .onInterface("org.freedesktop.portal.Request")
                        .withArguments(std::uint32_t{0}, results);
                    return sdbus::ObjectPath(path);
                });
        }
        m_object->finishRegistration();
        // Started last, so calls are handled only once both methods are registered.
        m_bus->enterEventLoopAsync();
    }
    ~FakePortal() { m_bus->leaveEventLoop(); }

    bool flag(const std::string& option) const { return asked.count(option) && asked.at(option).get<bool>(); }
    // A path option as the portal takes it: bytes ending in a NUL.
    std::string bytes(const std::string& option) const {
        if (!asked.count(option)) return "(none)";
        std::vector<std::uint8_t> b = asked.at(option).get<std::vector<std::uint8_t>>();
        return std::string(b.begin(), b.end());
    }

    std::string method, title, acceptLabel;
    std::map<std::string, sdbus::Variant> asked;

private:
    // Declared first and so destroyed last, after the objects that live on this connection.
    std::unique_ptr<sdbus::IConnection> m_bus;
    std::unique_ptr<sdbus::IObject> m_object;
    std::unique_ptr<sdbus::IObject> m_request;
};

template <class T>
void waitFor(const std::optional<T>& answer) {
    // Gives up after 500 rounds of 10 ms, about 5 seconds, so callers must check the answer before
    // using it.
    for (int i = 0; i < 500 && !answer; ++i) {
        MainQueue::shared().drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST(OpenPanel, ThePortalsChoiceComesBackOnTheMainQueue) {
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        GTEST_SKIP() << "needs the test session bus";
    }
    FakePortal portal;
    OpenPanelRequest request;
    request.title = "Pick songs, or a folder of them";
    request.acceptLabel = "Add";
    request.filterName = "Songs";
    request.mimeTypes = {"audio/*"};
    request.patterns = {"*.mp3"};
    std::optional<std::vector<std::filesystem::path>> chosen;
    showOpenPanel(request, [&](std::vector<std::filesystem::path> paths) { chosen = std::move(paths); });
    waitFor(chosen);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, (std::vector<std::filesystem::path>{"/music/a b.mp3"}));
    EXPECT_EQ(portal.method, "OpenFile");
    EXPECT_EQ(portal.title, "Pick songs, or a folder of them");
    EXPECT_EQ(portal.acceptLabel, "Add");
    EXPECT_TRUE(portal.flag("multiple"));
    EXPECT_FALSE(portal.flag("directory"));
    EXPECT_TRUE(portal.asked.count("filters"));
    EXPECT_EQ(portal.bytes("current_folder"), "(none)");

    // Folders and saving ask the same portal (one test: the portal's bus name is held by one at a time).
    OpenPanelRequest folders;
    folders.title = "Where exported videos are saved";
    folders.acceptLabel = "Use This Folder";
    folders.multiple = false;
    folders.folders = true;
    folders.folder = "/home/a/Videos";
    // Without this the next wait would end at once on the previous answer.
    chosen.reset();
    showOpenPanel(folders, [&](std::vector<std::filesystem::path> paths) { chosen = std::move(paths); });
    waitFor(chosen);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(portal.method, "OpenFile");
    EXPECT_TRUE(portal.flag("directory"));
    EXPECT_FALSE(portal.flag("multiple"));
    // The path has 14 characters; the length of 15 keeps the NUL, which a plain C string would
    // lose.
    EXPECT_EQ(portal.bytes("current_folder"), std::string("/home/a/Videos\0", 15));

    SavePanelRequest save;
    save.title = "Save the video";
    save.acceptLabel = "Save";
    save.folder = "/home/a/Videos";
    save.name = "Night Drive.mp4";
    save.filterName = "MPEG-4 movie";
    save.patterns = {"*.mp4"};
    // The outer optional tells whether the callback ran, the inner one is its answer, so a
    // callback without a path still ends the wait.
    std::optional<std::optional<std::filesystem::path>> saved;
    showSavePanel(save, [&](std::optional<std::filesystem::path> path) { saved = std::move(path); });
    waitFor(saved);
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, std::filesystem::path("/music/a b.mp3"));
    EXPECT_EQ(portal.method, "SaveFile");
    EXPECT_EQ(portal.title, "Save the video");
    EXPECT_EQ(portal.asked.at("current_name").get<std::string>(), "Night Drive.mp4");
    EXPECT_EQ(portal.bytes("current_folder"), std::string("/home/a/Videos\0", 15));
    EXPECT_TRUE(portal.asked.count("filters"));
}

// Sets an environment variable for the scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        // Copied at once, because setenv may invalidate the text that getenv points to.
        if (const char* old = std::getenv(name)) m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// With no portal on the bus, zenity (found on PATH) chooses; with no zenity either, the caller hears that
// no chooser could open rather than a silent nothing.
TEST(OpenPanel, ZenityStandsInAndNoChooserIsSaid) {
    testkit::TempXdg xdg;
    const std::filesystem::path bin = xdg.home() / "bin";
    std::filesystem::create_directories(bin);
    // No socket exists at this path, and PATH holds only the empty bin folder, so an installed
    // zenity is not found either.
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (xdg.home() / "no-bus").string());
    ScopedEnv path("PATH", bin.string());
    OpenPanelRequest request;
    request.title = "Pick songs, or a folder of them";
    request.patterns = {"*.mp3"};

    std::optional<std::vector<std::filesystem::path>> chosen;
    bool none = false;
    showOpenPanel(
        request, [&](std::vector<std::filesystem::path> paths) { chosen = std::move(paths); },
        [&] { none = true; });
    waitFor(chosen);
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(chosen->empty());
    // Read right after the wait for chosen, so the second callback must have run by the time the
    // empty list arrives.
    EXPECT_TRUE(none);

    const std::filesystem::path zenity = bin / "zenity";
    // The shell has an absolute path and echo is built into it, so the script runs with nothing
    // else on PATH. Each line it prints is one chosen path.
    std::ofstream(zenity) << "#!/bin/sh\necho /music/one.mp3\necho /music/two.mp3\n";
    std::filesystem::permissions(zenity, std::filesystem::perms::owner_all);
    chosen.reset();
    none = false;
    showOpenPanel(
        request, [&](std::vector<std::filesystem::path> paths) { chosen = std::move(paths); },
        [&] { none = true; });
    waitFor(chosen);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, (std::vector<std::filesystem::path>{"/music/one.mp3", "/music/two.mp3"}));
    EXPECT_FALSE(none);
}

}  // namespace
}  // namespace tessaron
