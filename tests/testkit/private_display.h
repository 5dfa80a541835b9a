// An X server of a test's own, so that the windows of tests running beside it can neither cover the
// pixels it reads nor take the keys and clicks it sends. It becomes DISPLAY for the rest of the process
// (each test runs in a process of its own) and for the tools the test runs, until it goes.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace tessaron::testkit {

class PrivateDisplay {
public:
    PrivateDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(fds[1], 3);
            if (fds[0] != 3) close(fds[0]);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c = 0;
        while (m_pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) {
            if (const char* old = std::getenv("DISPLAY")) m_previous = old;
            setenv("DISPLAY", (":" + number).c_str(), 1);
            m_ready = true;
        }
    }
    ~PrivateDisplay() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        if (m_ready) setenv("DISPLAY", m_previous.c_str(), 1);
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;
    bool ready() const { return m_ready; }

private:
    pid_t m_pid = -1;
    bool m_ready = false;
    std::string m_previous;
};

}  // namespace tessaron::testkit
