// Helpers for tests against the test JACK server (dummy driver): a small JACK client of the tests' own
// with MIDI ports that sends bytes in one cycle and records what it receives, and JACK's example
// clients (jack_midiseq, jack_midi_dump) run as processes of their own, stopped by their own id.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace tessaron::jacktest {

using Bytes = std::vector<std::uint8_t>;

// True when the test JACK server answers.
inline bool serverRuns() {
    jack_status_t status{};
    jack_client_t* probe = jack_client_open("tessaron-probe", JackNoStartServer, &status);
    if (!probe) return false;
    jack_client_close(probe);
    return true;
}

#define TESSARON_NEED_JACK()                                                            \
    do {                                                                                \
        if (!::tessaron::jacktest::serverRuns()) GTEST_SKIP() << "no JACK server runs"; \
    } while (0)

// A JACK client with MIDI output and input ports. What send() is given goes out in one cycle, in order;
// what arrives on an input port is kept. The process callback takes the lock only when it is free.
// Made with `run` false, its ports exist but the client only runs once activate() is called.
class JackPeer {
public:
    JackPeer(const std::string& name, const std::vector<std::string>& outs,
             const std::vector<std::string>& ins, bool run = true) {
        jack_status_t status{};
        m_client = jack_client_open(
            name.c_str(), static_cast<jack_options_t>(JackNoStartServer | JackUseExactName), &status);
        EXPECT_NE(m_client, nullptr) << "JACK client " << name;
        if (!m_client) return;
        for (const std::string& out : outs)
            m_outs.push_back(
                jack_port_register(m_client, out.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0));
        for (const std::string& in : ins)
            m_ins.push_back(
                jack_port_register(m_client, in.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0));
        m_pending.resize(m_outs.size());
        m_received.resize(m_ins.size());
        m_arriving.resize(m_ins.size());
        jack_set_process_callback(m_client, process, this);
        jack_set_port_connect_callback(m_client, connectionChanged, this);
        if (run) activate();
    }
    void activate() { EXPECT_EQ(jack_activate(m_client), 0); }
    ~JackPeer() { close(); }
    JackPeer(const JackPeer&) = delete;
    JackPeer& operator=(const JackPeer&) = delete;

    void close() {
        if (m_client) jack_client_close(m_client);
        m_client = nullptr;
    }
    // The full name of an output or input port ("client:port").
    std::string out(std::size_t i) const { return jack_port_name(m_outs.at(i)); }
    std::string in(std::size_t i) const { return jack_port_name(m_ins.at(i)); }

    // Sends `messages` from output port `i`, all in the same cycle.
    void send(std::size_t i, const std::vector<Bytes>& messages) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_pending.at(i).push_back(messages);
    }
    // Whether output port `i` is connected to anything.
    bool connected(std::size_t i) const { return jack_port_connected(m_outs.at(i)) > 0; }
    // True once everything given to send() has gone out.
    bool sent() {
        std::lock_guard<std::mutex> hold(m_lock);
        for (const auto& port : m_pending)
            if (!port.empty()) return false;
        return true;
    }
    // How many times a connection of one of this client's ports was taken down.
    int disconnections() const { return m_disconnections.load(); }
    std::vector<Bytes> received(std::size_t i) {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_received.at(i);
    }

private:
    static int process(jack_nframes_t frames, void* arg) {
        auto* self = static_cast<JackPeer*>(arg);
        std::unique_lock<std::mutex> hold(self->m_lock, std::try_to_lock);
        for (std::size_t i = 0; i < self->m_outs.size(); ++i) {
            void* buffer = jack_port_get_buffer(self->m_outs[i], frames);
            jack_midi_clear_buffer(buffer);
            if (!hold.owns_lock() || self->m_pending[i].empty()) continue;
            for (const Bytes& message : self->m_pending[i].front())
                jack_midi_event_write(buffer, 0, message.data(), message.size());
            self->m_pending[i].erase(self->m_pending[i].begin());
        }
        // What arrives while the test reads is kept aside and handed over at the next cycle that gets
        // the lock, so nothing is lost.
        for (std::size_t i = 0; i < self->m_ins.size(); ++i) {
            void* buffer = jack_port_get_buffer(self->m_ins[i], frames);
            for (std::uint32_t e = 0; e < jack_midi_get_event_count(buffer); ++e) {
                jack_midi_event_t event;
                if (jack_midi_event_get(&event, buffer, e) == 0)
                    self->m_arriving[i].emplace_back(event.buffer, event.buffer + event.size);
            }
        }
        if (!hold.owns_lock()) return 0;
        for (std::size_t i = 0; i < self->m_ins.size(); ++i) {
            std::vector<Bytes>& arriving = self->m_arriving[i];
            self->m_received[i].insert(self->m_received[i].end(), arriving.begin(), arriving.end());
            arriving.clear();
        }
        return 0;
    }

    static void connectionChanged(jack_port_id_t a, jack_port_id_t b, int connected, void* arg) {
        auto* self = static_cast<JackPeer*>(arg);
        if (connected) return;
        const auto mine = [self](jack_port_id_t id) {
            jack_port_t* port = jack_port_by_id(self->m_client, id);
            return port && jack_port_is_mine(self->m_client, port);
        };
        if (mine(a) || mine(b)) ++self->m_disconnections;
    }

    jack_client_t* m_client = nullptr;
    std::vector<jack_port_t*> m_outs, m_ins;
    std::atomic<int> m_disconnections{0};
    std::mutex m_lock;
    std::vector<std::vector<std::vector<Bytes>>> m_pending;  // per output port: cycles of messages
    std::vector<std::vector<Bytes>> m_received;
    std::vector<std::vector<Bytes>> m_arriving;  // the process thread's own: not yet handed over
};

// A program run as its own process, its standard output line-buffered into a file; stopped by its id.
class Program {
public:
    explicit Program(std::vector<std::string> argv) {
        char pattern[] = "/tmp/tessaron-jack-out-XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd >= 0) ::close(fd);
        m_output = pattern;
        argv.insert(argv.begin(), {"stdbuf", "-oL"});
        std::vector<char*> args;
        for (std::string& arg : argv) args.push_back(arg.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, m_output.c_str(), O_WRONLY | O_TRUNC, 0);
        posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&m_pid, "stdbuf", &files, nullptr, args.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&files);
        EXPECT_GT(m_pid, 0) << argv.at(2);
    }
    ~Program() {
        stop();
        std::remove(m_output.c_str());
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Asks the program to end as its user would, with Ctrl+C: JACK's example clients close their client on
    // SIGINT, where any other signal ends them with the client still in the server's graph, and a dead client
    // holds up the test server's synchronous graph for some twenty seconds. The signal goes again until the
    // program has gone, as one sent before its handler was set, or while it waits, may be missed. Closing
    // waits on the server's graph, which another test's dead client can hold up for those twenty seconds on
    // a busy machine, so the client is given thirty. One that must be killed fails the test.
    void stop() {
        if (m_pid <= 0) return;
        int status = 0;
        bool ended = false;
        for (int tries = 0; tries < 300 && !ended; ++tries) {
            kill(m_pid, SIGINT);
            for (int waits = 0; waits < 10 && !ended; ++waits) {
                ended = waitpid(m_pid, &status, WNOHANG) == m_pid;
                if (!ended) usleep(10'000);
            }
        }
        if (!ended) {
            ADD_FAILURE() << "a JACK example client did not end on SIGINT within 30 s";
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
        }
        m_pid = -1;
    }
    std::string output() const {
        std::ifstream in(m_output);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    pid_t m_pid = -1;
    std::string m_output;
};

}  // namespace tessaron::jacktest
