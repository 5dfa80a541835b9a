// The open panel: file URIs as paths, and the portal's file chooser played by a small portal of the
// test's own on the private session bus (no desktop portal runs here).
#include <gtest/gtest.h>

#include <sdbus-c++/sdbus-c++.h>
#include <chrono>
#include <cstdlib>
#include <map>
#include <thread>

#include "platform/core/main_queue.h"
#include "sources/open_panel.h"

namespace tessaron {
namespace {

TEST(OpenPanel, FileUrisBecomePaths) {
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

// Answers OpenFile with two URIs, one of them not a local file, on the request path the caller chose.
class FakePortal {
public:
    FakePortal() {
        m_bus = sdbus::createSessionBusConnection("org.freedesktop.portal.Desktop");
        m_object = sdbus::createObject(*m_bus, "/org/freedesktop/portal/desktop");
        m_object->registerMethod("OpenFile")
            .onInterface("org.freedesktop.portal.FileChooser")
            .implementedAs([this](const std::string&, const std::string& shownTitle,
                                  const std::map<std::string, sdbus::Variant>& options) {
                title = shownTitle;
                acceptLabel = options.at("accept_label").get<std::string>();
                multiple = options.at("multiple").get<bool>();
                std::string sender = m_object->getCurrentlyProcessedMessage()->getSender().substr(1);
                for (char& c : sender) {
                    if (c == '.') c = '_';
                }
                std::string path = "/org/freedesktop/portal/desktop/request/" + sender + "/" +
                                   options.at("handle_token").get<std::string>();
                m_request = sdbus::createObject(*m_bus, path);
                m_request->finishRegistration();
                std::map<std::string, sdbus::Variant> results;
                results["uris"] = sdbus::Variant(
                    std::vector<std::string>{"file:///music/a%20b.mp3", "https://example.com/c.mp3"});
                m_request->emitSignal("Response")
                    .onInterface("org.freedesktop.portal.Request")
                    .withArguments(std::uint32_t{0}, results);
                return sdbus::ObjectPath(path);
            });
        m_object->finishRegistration();
        m_bus->enterEventLoopAsync();
    }
    ~FakePortal() { m_bus->leaveEventLoop(); }

    std::string title, acceptLabel;
    bool multiple = false;

private:
    std::unique_ptr<sdbus::IConnection> m_bus;
    std::unique_ptr<sdbus::IObject> m_object;
    std::unique_ptr<sdbus::IObject> m_request;
};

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
    for (int i = 0; i < 500 && !chosen; ++i) {
        MainQueue::shared().drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, (std::vector<std::filesystem::path>{"/music/a b.mp3"}));
    EXPECT_EQ(portal.title, "Pick songs, or a folder of them");
    EXPECT_EQ(portal.acceptLabel, "Add");
    EXPECT_TRUE(portal.multiple);
}

}  // namespace
}  // namespace tessaron
