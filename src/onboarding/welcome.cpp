/*
 * Holds the text of the tour and turns a page's clip name and a theme's id into the path of a
 * video file. The two lists are function statics: built at the first call, safely from several
 * threads, and handed out by reference for the program's life. clipNames() is derived from the
 * pages, and clipURL() checks its theme against themeIds(), looking at the disk anew on each call.
 */
#include "onboarding/welcome.h"

#include <algorithm>
#include <system_error>

#include "platform/core/resources.h"

namespace tessaron {

const std::vector<Welcome::Page>& Welcome::pages() {
    static const std::vector<Page> pages{
        {"Welcome to Tessaron",
         "Your sonic playground. Here's how to get going: bring in music, stack some effects, and let the "
         "beat "
         "do the rest.",
         {},
         std::nullopt,
         std::nullopt,
         "Get started"},
        {"Bring the music",
         "Drop in a song, or flip to Listen and Tessaron follows whatever this computer is playing: Spotify, "
         "a "
         "music player, anything.",
         {"Ctrl+Shift+L"},
         "music",
         "Back",
         "Next"},
        {"Effects are cards",
         "Every card is an effect. Fill a diamond and that setting starts moving with the music.",
         {},
         "cards",
         "Back",
         "Next"},
        {"Add layers",
         "Stack up to four layers, each with its own picture and effects, and blend them together.",
         {},
         "layers",
         "Back",
         "Next"},
        {"Play it live",
         "Plug in a MIDI controller, or use Tessaron's own, and play the stage like an instrument.",
         {"Alt+Shift+L"},
         "live",
         "Back",
         "Next"},
        {"Take it small",
         "Shrink Tessaron to a mini player that floats over everything else while you work.",
         {"Alt+Shift+M"},
         "mini",
         "Back",
         "Next"},
        {"Start from a template",
         "Not sure where to start? Pick one of nine ready-made looks, or keep going with this one.",
         {"Ctrl+Shift+N"},
         "templates",
         "Keep this look",
         "Choose a template"},
    };
    return pages;
}

const std::vector<std::string>& Welcome::themeIds() {
    // These ids begin the clips' file names. A listed id no longer falls back to "dusk", so a new
    // one needs a file for each clip, or clipURL() finds none.
    static const std::vector<std::string> ids{"paper", "graphite", "dusk", "slate", "night"};
    return ids;
}

std::vector<std::string> Welcome::clipNames() {
    std::vector<std::string> names;
    for (const Page& page : pages())
        if (page.clip) names.push_back(*page.clip);
    return names;
}

std::optional<std::filesystem::path> Welcome::clipURL(std::string_view clip, std::string_view themeId) {
    const std::vector<std::string>& ids = themeIds();
    const std::string theme =
        std::find(ids.begin(), ids.end(), themeId) != ids.end() ? std::string(themeId) : std::string("dusk");
    std::filesystem::path file = resourceFolder() / "Welcome" / (theme + "-" + std::string(clip) + ".mp4");
    std::error_code error;
    // The error code keeps a failed lookup from throwing; a missing file, a folder or a failure
    // all come out as no clip.
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    return file;
}

}  // namespace tessaron
