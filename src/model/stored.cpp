#include "model/stored.h"

#include <ctime>
#include <string>
#include <system_error>

#include "platform/core/file_io.h"
#include "platform/core/folders.h"

namespace tessaron {

std::filesystem::path keepUnreadable(std::string_view name, const Json& stored) {
    std::optional<std::string> text = jsonText(stored, JsonStyle::prettySorted);
    if (!text) return {};
    std::filesystem::path folder = dataFolder() / "Unreadable";
    if (!makeFolders(folder, 0700).ok()) return {};

    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string base = std::string(name) + "-" + stamp;
    for (int n = 1; n < 1000; ++n) {
        std::filesystem::path file = folder / (base + (n == 1 ? "" : "-" + std::to_string(n)) + ".json");
        std::error_code error;
        if (std::filesystem::exists(file, error) || error) continue;
        if (writeFileAtomically(file, *text, 0600).ok()) return file;
        return {};
    }
    return {};
}

}  // namespace tessaron
