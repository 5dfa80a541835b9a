// Ids for the entries of a list of files that are unique within the list even where one file stands in
// it more than once: the song playlist's rows, so that a song listed twice shows as two rows. Pure; any
// thread.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tessaron {

// One id: the file's path, "#" and how often the file has been met so far in this list, counting this
// one (`seen` is updated).
std::string occurrenceID(const std::filesystem::path& file, std::map<std::filesystem::path, int>& seen);
// The ids of `files`, in order: "/a/x.mp3#1", "/a/y.mp3#1", "/a/x.mp3#2". Counts start afresh each call.
std::vector<std::string> occurrenceIDs(const std::vector<std::filesystem::path>& files);

}  // namespace tessaron
