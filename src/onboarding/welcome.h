// `Welcome`: the seven pages of the tour Tessaron shows at its first start (their titles, details, keys,
// clips and buttons) and where a page's clip is found: in the built resources' folder "Welcome", one
// clip per built-in theme and page. No UI; any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaron {

struct Welcome {
    struct Page {
        std::string title;  // typed out one character at a time; never empty
        std::string detail;
        std::vector<std::string> keys;    // key caps of the feature's shortcut, as the menus show them
        std::optional<std::string> clip;  // none: the page shows the power-on mark
        std::optional<std::string> back;  // the left button's label; none: no left button
        std::string next;                 // the right button's label
    };

    // The pages in order, made once.
    static const std::vector<Page>& pages();
    // The clip `clip` made for the theme `themeId` ("dusk" for a theme not built in): the file
    // "<theme>-<clip>.mp4" in resourceFolder()/Welcome, or none when it is missing.
    static std::optional<std::filesystem::path> clipURL(std::string_view clip, std::string_view themeId);
    // The built-in themes' ids and the pages' clip names, in order.
    static const std::vector<std::string>& themeIds();
    static std::vector<std::string> clipNames();
};

}  // namespace tessaron
