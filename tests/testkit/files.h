// Reading what a test wrote: a file's whole content, and the names in a folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tessaron::testkit {

// The file's bytes; empty (and the test failed) when it cannot be read.
std::string readWhole(const std::filesystem::path& file);

// The names of the entries directly in `folder`, sorted.
std::vector<std::string> namesIn(const std::filesystem::path& folder);

}  // namespace tessaron::testkit
