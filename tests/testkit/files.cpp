/*
 * Reads files and folder listings back for tests; a failed file read fails the running test but
 * does not stop it.
 */
#include "testkit/files.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/file_io.h"

namespace tessaron::testkit {

std::string readWhole(const std::filesystem::path& file) {
    std::string bytes;
    EXPECT_TRUE(readFile(file, bytes).ok()) << file;
    return bytes;
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so sorting makes the result comparable.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace tessaron::testkit
