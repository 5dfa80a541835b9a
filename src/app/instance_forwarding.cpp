/*
 * Passes file paths from a starting copy to the running one over a Unix socket, and holds both
 * ends of the exchange. forward packs the paths into lists and sends each over its own connection,
 * waiting for the answer before the next. On the other side listen binds the socket and starts a
 * thread, where serve accepts one peer at a time and take reads, checks and answers it, then posts
 * the files to the main queue for the handler. The destructor stops that thread through a pipe.
 */
#include "app/instance_forwarding.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/main_queue.h"

namespace tessaron {

namespace {

// Fails for an empty path or one that does not fit together with its NUL: sun_path has 108 bytes
// on Linux, so 107 bytes of path fit and 108 do not.
bool addressFor(const std::filesystem::path& path, sockaddr_un& address) {
    const std::string text = path.string();
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (text.empty() || text.size() >= sizeof address.sun_path) return false;  // no room for the path
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

void setTimeout(int fd, int option, double seconds) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(seconds);
    tv.tv_usec = static_cast<suseconds_t>((seconds - static_cast<double>(tv.tv_sec)) * 1e6);
    setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

// Both ends ask this before they send or read a list. The user id comes from the kernel, not from
// the peer, and a failed query counts as a stranger.
bool peerIsUs(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer) return false;
    return peer.uid == geteuid();
}

// A connected socket to `path`, or -1.
int connectTo(const std::filesystem::path& path) {
    sockaddr_un address;
    if (!addressFor(path, address)) return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // send may take only part of the bytes, so the loop goes on from done. MSG_NOSIGNAL turns
        // a peer that has gone into an error here instead of a SIGPIPE, which by default ends the
        // process.
        const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::filesystem::path InstanceServer::socketPath(const std::filesystem::path& workFolder) {
    return workFolder / "instance.socket";
}

InstanceServer::Handover InstanceServer::forward(const std::filesystem::path& workFolder,
                                                 const std::vector<std::string>& files) {
    // The lists, each as long as the running copy takes.
    std::vector<std::string> payloads(1);
    std::size_t paths = 0;
    for (const std::string& file : files) {
        std::error_code error;
        std::filesystem::path absolute = std::filesystem::absolute(file, error);
        if (error) continue;
        std::string path = absolute.lexically_normal().string();
        if (path.empty() || path.size() >= PATH_MAX) continue;  // no such file can be opened
        path.push_back('\0');
        // The NUL is already counted in path. Of 1025 short paths the first 1024 fill one list and
        // the last starts a second. A single path always fits an empty list, so no empty one
        // arises in between.
        if (paths == kMaxPaths || payloads.back().size() + path.size() > kMaxBytes) {
            payloads.emplace_back();
            paths = 0;
        }
        payloads.back() += path;
        ++paths;
    }
    bool reached = false;
    for (const std::string& payload : payloads) {
        const int fd = connectTo(socketPath(workFolder));
        // Only a failure on the first list means that no copy runs; refused can therefore follow
        // lists that were already taken.
        if (fd < 0) return reached ? Handover::refused : Handover::none;
        reached = true;
        bool taken = false;
        // shutdown marks the end of the list: take reads until recv returns 0, and without it each
        // side would wait for the other until a timeout.
        if (peerIsUs(fd) && writeAll(fd, payload) && shutdown(fd, SHUT_WR) == 0) {
            setTimeout(fd, SO_RCVTIMEO, kTimeoutSeconds);
            char answer = 0;
            ssize_t n;
            do {
                n = recv(fd, &answer, 1, 0);
            } while (n < 0 && errno == EINTR);
            taken = n == 1 && answer == '1';
        }
        close(fd);
        if (!taken) return Handover::refused;
    }
    return Handover::taken;
}

std::optional<std::vector<std::string>> InstanceServer::parseList(const std::string& bytes) {
    std::vector<std::string> paths;
    if (bytes.empty()) return paths;
    // The closing NUL is required so that find below always succeeds and end is never npos.
    if (bytes.size() > kMaxBytes || bytes.back() != '\0') return std::nullopt;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\0', start);
        const std::string path = bytes.substr(start, end - start);
        if (path.empty() || path.front() != '/' || path.size() >= PATH_MAX) return std::nullopt;
        paths.push_back(path);
        if (paths.size() > kMaxPaths) return std::nullopt;
        start = end + 1;
    }
    return paths;
}

std::unique_ptr<InstanceServer> InstanceServer::listen(const std::filesystem::path& workFolder,
                                                       FilesHandler onFiles) {
    std::unique_ptr<InstanceServer> server(new InstanceServer());
    server->m_path = socketPath(workFolder);
    server->m_onFiles = std::move(onFiles);
    sockaddr_un address;
    if (!addressFor(server->m_path, address)) return nullptr;

    // A socket left by a run that ended without removing it is replaced; a live one is not, and
    // anything else by that name is never touched.
    struct stat info {};
    if (lstat(address.sun_path, &info) == 0) {
        if (!S_ISSOCK(info.st_mode)) return nullptr;
        const int live = connectTo(server->m_path);
        if (live >= 0) {
            close(live);
            return nullptr;
        }
        // bind fails on a name that exists, even when nobody listens behind it.
        unlink(address.sun_path);
    }

    server->m_socket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (server->m_socket < 0) return nullptr;
    const mode_t previous = umask(0077);  // the socket is ours alone from the start
    const bool bound =
        bind(server->m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // The umask belongs to the whole process, so it is put back right after bind.
    umask(previous);
    if (!bound) {
        close(server->m_socket);
        // The destructor unlinks the path whenever m_socket is set; -1 keeps it from removing a
        // file this object did not make.
        server->m_socket = -1;
        return nullptr;
    }
    if (::listen(server->m_socket, 8) != 0 || pipe2(server->m_wake, O_CLOEXEC) != 0) {
        return nullptr;  // the destructor closes and removes what was made
    }
    // Started last, when everything serve reads is in place. The raw pointer holds because the
    // destructor joins the thread first.
    server->m_thread = std::thread([s = server.get()] { s->serve(); });
    return server;
}

InstanceServer::~InstanceServer() {
    if (m_thread.joinable()) {
        const char stop = 0;
        // serve looks at the pipe between connections, so the join waits for a peer being served.
        // The descriptors are closed only after it, as the thread uses them until then.
        [[maybe_unused]] ssize_t n = write(m_wake[1], &stop, 1);
        m_thread.join();
    }
    for (int fd : m_wake) {
        if (fd >= 0) close(fd);
    }
    if (m_socket >= 0) {
        close(m_socket);
        unlink(m_path.c_str());
    }
}

void InstanceServer::serve() {
    pthread_setname_np(pthread_self(), "tessaron.instance");
    while (true) {
        pollfd fds[2] = {{m_socket, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        const int connection = accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        // One peer at a time keeps the lists in order of arrival, and closing here covers every
        // early return in take.
        take(connection);
        close(connection);
    }
}

void InstanceServer::take(int connection) {
    if (!peerIsUs(connection)) return;
    setTimeout(connection, SO_RCVTIMEO, kTimeoutSeconds);
    std::string bytes;
    char buffer[4096];
    while (true) {
        const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return;  // timed out or failed: nothing taken
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        // Checked after each chunk, so bytes grows past the limit by one buffer at most.
        if (bytes.size() > kMaxBytes) return;
    }
    std::optional<std::vector<std::string>> files = parseList(bytes);
    if (!files) return;
    const char taken = '1';
    // Without this answer forward reports refused, so the files are dropped when it cannot be
    // sent.
    if (send(connection, &taken, 1, MSG_NOSIGNAL) != 1) return;
    MainQueue::shared().post(
        [handler = m_onFiles, life = std::weak_ptr<int>(m_life), files = std::move(*files)]() mutable {
            // A list still queued when the server is destroyed is dropped, although it was already
            // answered.
            if (!life.expired() && handler) handler(std::move(files));
        });
}

}  // namespace tessaron
