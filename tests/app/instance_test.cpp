/*
 * Checks how a second start of the program hands its file list to the copy already running, over a
 * Unix socket in a folder. forward() turns the names into absolute paths and sends them as
 * NUL-terminated entries; the listening server checks the list, answers the sender and passes the
 * files to its callback. The tests play both sides in one process, and use raw sockets where a
 * peer has to misbehave. The callback may run after the sender has its answer, so received lists
 * are waited for.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/instance_forwarding.h"
#include "platform/dbus/mpris_peers.h"

namespace tessaron {
namespace {

using namespace std::string_literals;
using Handover = InstanceServer::Handover;

// A short private folder: socket paths must fit in 108 bytes.
class InstanceTest : public ::testing::Test {
protected:
    InstanceTest() {
        // A writable array, because mkdtemp puts the real name over the X characters.
        char name[] = "/tmp/tessaron-instance-XXXXXX";
        folder = mkdtemp(name);
    }
    ~InstanceTest() override { std::filesystem::remove_all(folder); }

    // Sends raw bytes as a peer would; true when the server answered that it took them.
    bool sendRaw(const std::string& bytes) {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, InstanceServer::socketPath(folder).c_str());
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            return false;
        }
        [[maybe_unused]] ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // Ends the list while the reading side stays open for the answer; the server could not
        // otherwise tell that no more bytes follow.
        shutdown(fd, SHUT_WR);
        char answer = 0;
        // A server that refuses closes without a byte, so recv gives 0 and the result is false.
        // The test's thread blocks here, so the server has to answer from another one.
        const bool taken = recv(fd, &answer, 1, 0) == 1 && answer == '1';
        close(fd);
        return taken;
    }

    std::filesystem::path folder;
};

TEST(InstanceList, OnlyRegularListsAreTaken) {
    EXPECT_EQ(InstanceServer::parseList(""), std::vector<std::string>{})
        << "an empty list brings the window up";
    // The s suffix keeps the bytes after the first NUL; a plain literal would be cut to "/a.mp3".
    EXPECT_EQ(InstanceServer::parseList("/a.mp3\0/b c.png\0/new\nline.mp3\0"s),
              (std::vector<std::string>{"/a.mp3", "/b c.png", "/new\nline.mp3"}));

    std::string many;
    // Runs up to and including kMaxPaths, which makes one entry too many.
    for (std::size_t i = 0; i <= InstanceServer::kMaxPaths; ++i) many += "/s\0"s;
    const struct {
        const char* what;
        std::string bytes;
    } refused[] = {
        {"relative path", "song.mp3\0"s}, {"no final NUL", "/a.mp3\0/b.mp3"s},
        {"empty entry", "/a.mp3\0\0"s},   {"path too long", "/" + std::string(5000, 'a') + '\0'},
        {"too many paths", many},         {"too many bytes", std::string(InstanceServer::kMaxBytes + 1, '/')},
    };
    for (const auto& c : refused) EXPECT_FALSE(InstanceServer::parseList(c.bytes).has_value()) << c.what;
}

TEST_F(InstanceTest, ASecondStartHandsItsFilesToTheRunningOne) {
    EXPECT_EQ(InstanceServer::forward(folder, {"a.mp3"}), Handover::none) << "nobody runs yet";

    std::vector<std::vector<std::string>> received;
    auto server =
        InstanceServer::listen(folder, [&](std::vector<std::string> files) { received.push_back(files); });
    ASSERT_TRUE(server);
    EXPECT_EQ(InstanceServer::listen(folder, {}), nullptr) << "one listener a folder";

    // Relative names are resolved by the sender, since the running copy may have another working
    // folder, and ".." is folded away. Neither file has to exist.
    ASSERT_EQ(InstanceServer::forward(folder, {"song.mp3", "/music/../music/b.flac"}), Handover::taken);
    ASSERT_EQ(InstanceServer::forward(folder, {}), Handover::taken);
    ASSERT_TRUE(testkit::waitFor([&] { return received.size() == 2; }));
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(received[0], (std::vector<std::string>{cwd + "/song.mp3", "/music/b.flac"}));
    EXPECT_TRUE(received[1].empty());

    EXPECT_FALSE(sendRaw("relative\0"s)) << "an irregular list is not answered";
    EXPECT_TRUE(sendRaw("/x.mp3\0"s));
    // The third list being /x.mp3 also shows that the refused one did not reach the callback
    // before it.
    ASSERT_TRUE(testkit::waitFor([&] { return received.size() == 3; }));
    EXPECT_EQ(received[2], std::vector<std::string>{"/x.mp3"});

    server.reset();
    EXPECT_FALSE(std::filesystem::exists(InstanceServer::socketPath(folder)))
        << "the socket goes with the server";
    EXPECT_EQ(InstanceServer::forward(folder, {"a.mp3"}), Handover::none);
}

// A name may hold any byte but NUL, and a list longer than one message takes goes over in parts; a copy
// that is reached and does not answer is told apart from none running.
TEST_F(InstanceTest, AnyNameAndAnyNumberOfFilesGoOver) {
    std::vector<std::vector<std::string>> received;
    auto server =
        InstanceServer::listen(folder, [&](std::vector<std::string> files) { received.push_back(files); });
    ASSERT_TRUE(server);
    std::vector<std::string> many;
    for (std::size_t i = 0; i < InstanceServer::kMaxPaths + 5; ++i) many.push_back("/s/" + std::to_string(i));
    many.push_back("/new\nline\x01.mp3");
    // The list has kMaxPaths + 6 names, so it goes over as a full part and one of 6, and the
    // callback runs once for each.
    ASSERT_EQ(InstanceServer::forward(folder, many), Handover::taken);
    ASSERT_TRUE(testkit::waitFor([&] { return received.size() == 2; }));
    EXPECT_EQ(received[0].size(), InstanceServer::kMaxPaths);
    EXPECT_EQ(received[1].back(), "/new\nline\x01.mp3");
    EXPECT_EQ(received[0].size() + received[1].size(), many.size());
    // Removes the socket file; the bind below would fail on a path still in use.
    server.reset();

    // A socket that takes the connection but never answers.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, InstanceServer::socketPath(folder).c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    // forward() blocks the test's thread until it has an outcome, so the silent peer needs its
    // own.
    std::thread silent([fd] {
        const int peer = accept(fd, nullptr, nullptr);
        char buffer[64];
        // Ends when the sender shuts its writing side, so this also relies on forward() doing that
        // after the list.
        while (recv(peer, buffer, sizeof buffer, 0) > 0) {
        }
        close(peer);  // read everything, answered nothing
    });
    EXPECT_EQ(InstanceServer::forward(folder, {"/a.mp3"}), Handover::refused);
    // Returns only if forward() really connected; otherwise accept would still be waiting.
    silent.join();
    close(fd);
}

TEST_F(InstanceTest, AStaleSocketIsReplacedButNothingElseIsTouched) {
    {
        // A socket left behind by a run that crashed.
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, InstanceServer::socketPath(folder).c_str());
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // Closing does not remove the file that bind made, so a socket stays on which nobody
        // listens.
        close(fd);
    }
    auto server = InstanceServer::listen(folder, [](std::vector<std::string>) {});
    EXPECT_TRUE(server);
    // Takes the socket file away, so that the next line can create a regular file under the same
    // name.
    server.reset();

    std::ofstream(InstanceServer::socketPath(folder)) << "not a socket";
    EXPECT_EQ(InstanceServer::listen(folder, {}), nullptr);
    EXPECT_TRUE(std::filesystem::is_regular_file(InstanceServer::socketPath(folder)));
}

// With 125 characters the folder alone is over the 108 bytes of a socket path. Both sides have to
// notice this and report it as no server, not cut the path short.
TEST(InstanceFolder, AFolderPathTooLongForASocketMeansNoForwarding) {
    const std::filesystem::path deep = "/tmp/" + std::string(120, 'd');
    EXPECT_EQ(InstanceServer::listen(deep, {}), nullptr);
    EXPECT_EQ(InstanceServer::forward(deep, {"a.mp3"}), Handover::none);
}

}  // namespace
}  // namespace tessaron
