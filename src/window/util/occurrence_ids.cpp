/*
 * Numbers repeated paths with one counter per path, kept for a single call, so equal paths get
 * different ids.
 */
#include "window/util/occurrence_ids.h"

namespace tessaron {

std::string occurrenceID(const std::filesystem::path& file, std::map<std::filesystem::path, int>& seen) {
    // A path not met before starts at zero, so its first id ends in #1.
    const int count = ++seen[file];
    return file.string() + "#" + std::to_string(count);
}

std::vector<std::string> occurrenceIDs(const std::vector<std::filesystem::path>& files) {
    std::map<std::filesystem::path, int> seen;
    std::vector<std::string> ids;
    ids.reserve(files.size());
    for (const std::filesystem::path& file : files) ids.push_back(occurrenceID(file, seen));
    return ids;
}

}  // namespace tessaron
