// One Tessaron per user: the running copy listens on a Unix socket in the private working folder, and a
// second start hands its files to it there and exits instead of opening a second window on the same
// settings and store.
//
// The exchange: the starting copy connects, writes each absolute path followed by a NUL byte, shuts its
// side down and waits for one byte "1" that says the list was taken. The running copy answers only a
// peer of its own user (SO_PEERCRED), and takes only a regular list: at most kMaxPaths paths in at most
// kMaxBytes bytes, each absolute and shorter than PATH_MAX (any byte but NUL may be in a Linux file name).
// Anything else is dropped whole, unanswered; a starting copy sends a longer list in several parts. An
// empty list asks the running copy to come to the front.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tessaron {

class InstanceServer {
public:
    static constexpr std::size_t kMaxBytes = 256 * 1024;
    static constexpr std::size_t kMaxPaths = 1024;
    // Seconds a starting copy waits for the running one's answer, and the running copy for a list.
    static constexpr double kTimeoutSeconds = 5;

    // The socket's path inside the working folder.
    static std::filesystem::path socketPath(const std::filesystem::path& workFolder);

    // What became of files handed over: no copy runs there, the running copy took them, or it was
    // reached and did not take them (it did not answer in time).
    enum class Handover { none, taken, refused };
    // Hands `files` (made absolute against the current folder) to the Tessaron running with
    // `workFolder`, in as many lists as their number and length need. Any thread.
    static Handover forward(const std::filesystem::path& workFolder, const std::vector<std::string>& files);

    // The paths of one received list, or none when it is not a regular list (see above).
    static std::optional<std::vector<std::string>> parseList(const std::string& bytes);

    // Listens in `workFolder` (a stale socket left by a crashed run is replaced; anything that is not a
    // socket is left alone and makes this fail). Each list taken goes to `onFiles` on the main queue, in
    // order of arrival. Null when the socket cannot be made (its path too long, the folder unusable).
    // Main thread.
    using FilesHandler = std::function<void(std::vector<std::string> files)>;
    static std::unique_ptr<InstanceServer> listen(const std::filesystem::path& workFolder,
                                                  FilesHandler onFiles);

    // Stops listening and removes the socket.
    ~InstanceServer();
    InstanceServer(const InstanceServer&) = delete;
    InstanceServer& operator=(const InstanceServer&) = delete;

private:
    InstanceServer() = default;
    void serve();               // the thread "tessaron.instance"
    void take(int connection);  // reads, checks and answers one peer

    std::filesystem::path m_path;
    int m_socket = -1;
    int m_wake[2] = {-1, -1};  // a pipe that ends the thread
    FilesHandler m_onFiles;
    std::shared_ptr<int> m_life = std::make_shared<int>(0);  // expires with this object
    std::thread m_thread;
};

}  // namespace tessaron
