// The niceness of every thread of the test process, read from /proc, for tests of work that runs at
// background priority.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

namespace tessaron::testkit {

// Thread id → niceness (the 19th field of the thread's stat line); threads gone while read are left out.
inline std::map<std::string, int> threadNicenesses() {
    std::map<std::string, int> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
        const std::string id = entry.path().filename().string();
        std::ifstream in("/proc/self/task/" + id + "/stat");
        const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos || close + 2 >= line.size()) continue;
        std::istringstream fields(line.substr(close + 2));  // from the 3rd field, the state
        std::string field;
        for (int i = 3; i <= 19 && fields >> field; ++i) {
        }
        if (fields) found[id] = std::stoi(field);
    }
    return found;
}

// The nicenesses of the threads in `now` that were not in `before`.
inline std::map<std::string, int> threadsStartedSince(const std::map<std::string, int>& before,
                                                      const std::map<std::string, int>& now) {
    std::map<std::string, int> started;
    for (const auto& [id, niceness] : now)
        if (!before.count(id)) started[id] = niceness;
    return started;
}

}  // namespace tessaron::testkit
