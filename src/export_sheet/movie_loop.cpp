/*
 * Keeps the players' shared registry and counters in function-local statics, each made on first
 * use and handed out by reference.
 */
#include "export_sheet/movie_loop.h"

namespace tessaron {

std::map<std::string, ExportPlayerLook>& playerLooks() {
    static std::map<std::string, ExportPlayerLook> all;
    return all;
}

int& livePlayers() {
    static int count = 0;
    return count;
}

std::uint64_t& madeLooks() {
    static std::uint64_t count = 0;
    return count;
}

// Returns a copy, so later frames don't change it.
std::optional<ExportPlayerLook> exportPlayerLook(const std::filesystem::path& url) {
    auto found = playerLooks().find(url.string());
    if (found == playerLooks().end()) return std::nullopt;
    return found->second;
}

int liveExportPlayers() { return livePlayers(); }

}  // namespace tessaron
