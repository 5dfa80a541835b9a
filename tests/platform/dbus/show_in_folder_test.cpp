#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/main_queue.h"
#include "platform/dbus/fake_file_manager.h"
#include "platform/dbus/mpris_peers.h"
#include "platform/dbus/session_bus.h"
#include "platform/dbus/show_in_folder.h"
#include "testkit/temp_xdg.h"

namespace tessaron {
namespace {

namespace fs = std::filesystem;

// An xdg-open of our own on PATH that writes its arguments, one a line, to a file.
class FakeXdgOpen {
public:
    // `status`: what it ends with (xdg-open ends with 3 where nothing on the desktop opens a folder).
    explicit FakeXdgOpen(const fs::path& folder, int status = 0) : m_out(folder / "xdg-open.args") {
        fs::create_directories(folder / "bin");
        const fs::path script = folder / "bin" / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << m_out.string() << ".part'\nmv '"
                              << m_out.string() << ".part' '" << m_out.string() << "'\nexit " << status
                              << "\n";
        chmod(script.c_str(), 0755);
        m_savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", ((folder / "bin").string() + ":" + m_savedPath).c_str(), 1);
    }
    ~FakeXdgOpen() { setenv("PATH", m_savedPath.c_str(), 1); }
    // What it was started with, once it has run.
    std::optional<std::string> arguments() const {
        if (!testkit::waitFor([&] { return fs::exists(m_out); }, 5)) return std::nullopt;
        std::ifstream in(m_out);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    fs::path m_out;
    std::string m_savedPath;
};

class ShowInFolderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(testkit::usePrivateSessionBus()); }
    testkit::TempXdg m_xdg;
};

TEST_F(ShowInFolderTest, FileManagerGetsEveryFileAsAnEscapedURI) {
    FakeFileManager manager;
    ASSERT_TRUE(testkit::waitFor([] {
        auto bus = SessionBus::shared();
        return bus && bus->nameOwner("org.freedesktop.FileManager1").ok();
    }));
    FakeXdgOpen xdg(m_xdg.root());
    EXPECT_EQ(showInFolder({"/pics/a b#1.png", "/pics/été.mov"}), ShownInFolder::fileManager);
    ASSERT_EQ(manager.shown().size(), 1u);
    EXPECT_EQ(manager.shown()[0],
              (std::vector<std::string>{"file:///pics/a%20b%231.png", "file:///pics/%C3%A9t%C3%A9.mov"}));
    EXPECT_FALSE(fs::exists(m_xdg.root() / "xdg-open.args"));  // no folder opened as well
}

TEST_F(ShowInFolderTest, WithoutAFileManagerTheFirstFilesFolderOpens) {
    for (bool refusing : {false, true}) {
        SCOPED_TRACE(refusing ? "a file manager that refuses" : "no file manager");
        std::unique_ptr<FakeFileManager> manager;
        if (refusing) manager = std::make_unique<FakeFileManager>(true);
        const fs::path folder = m_xdg.root() / (refusing ? "refused" : "none");
        FakeXdgOpen xdg(folder);
        // A folder whose name looks like an option, and a shell's metacharacters: handed over as they are.
        EXPECT_EQ(showInFolder({"/pics/-x; rm -rf $HOME/a.png", "/other/b.png"}), ShownInFolder::folder);
        EXPECT_EQ(xdg.arguments(), "/pics/-x; rm -rf $HOME\n");
    }
}

// Where xdg-open finds nothing to open the folder with, nothing showed it: the failure sink hears so, on
// the main queue.
TEST_F(ShowInFolderTest, AFailingXdgOpenIsToldToTheSink) {
    std::vector<std::string> told;
    setShowInFolderFailureSink([&told](const std::string& text) { told.push_back(text); });
    {
        FakeXdgOpen xdg(m_xdg.root() / "failing", 3);
        EXPECT_EQ(showInFolder({"/pics/a.png"}), ShownInFolder::nothing);
        MainQueue::shared().drain();
        EXPECT_EQ(told, std::vector<std::string>{kNoFileManagerMessage});
    }
    told.clear();
    FakeXdgOpen xdg(m_xdg.root() / "working");
    EXPECT_EQ(showInFolder({"/pics/a.png"}), ShownInFolder::folder);
    MainQueue::shared().drain();
    EXPECT_TRUE(told.empty());
    setShowInFolderFailureSink(nullptr);
}

TEST_F(ShowInFolderTest, NothingToShowStartsNothing) {
    FakeXdgOpen xdg(m_xdg.root());
    EXPECT_EQ(showInFolder({}), ShownInFolder::nothing);
    EXPECT_EQ(fileURI("/a/~x-y_z.png"), "file:///a/~x-y_z.png");
}

}  // namespace
}  // namespace tessaron
