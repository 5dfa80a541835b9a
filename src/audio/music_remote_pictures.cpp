// Cover pictures and player icons. A cover address comes from another program, so only file: and
// https: are followed, with a time limit and caps on the bytes read and on the decoded size.
#include <curl/curl.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "audio/music_remote.h"
#include "audio/now_playing_players.h"
#include "audio/player_names.h"
#include "platform/core/folders.h"
#include "platform/core/guarded_file.h"

namespace tessaron {

namespace fs = std::filesystem;

namespace {

// Gives -1 for any other character, so a caller tests for a digit with >= 0.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The local path of a file: address ("file:///a%20b.png", "file://localhost/…"); empty when it names
// another host or no absolute path.
std::string pathOfFileURL(const std::string& url) {
    // Drops five characters unseen, so the caller must have checked the scheme first.
    std::string rest = url.substr(5);  // after "file:"
    if (rest.rfind("//", 0) == 0) {
        rest = rest.substr(2);
        auto slash = rest.find('/');
        if (slash == std::string::npos) return {};
        std::string host = rest.substr(0, slash);
        std::transform(host.begin(), host.end(), host.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (!host.empty() && host != "localhost") return {};
        rest = rest.substr(slash);
    }
    // Cut before decoding, so that an escaped %3F or %23 stays part of the file name.
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // A % without two hex digits after it is kept as it stands: "50%.png" comes out unchanged.
        if (rest[i] == '%' && i + 2 < rest.size() && hexDigit(rest[i + 1]) >= 0 &&
            hexDigit(rest[i + 2]) >= 0) {
            // "%20" gives 2 * 16 + 0 = 32, a space.
            char c = static_cast<char>(hexDigit(rest[i + 1]) * 16 + hexDigit(rest[i + 2]));
            // A zero byte would end the path early in the system's file calls, so the whole
            // address is refused.
            if (c == '\0') return {};
            path += c;
            i += 2;
        } else {
            path += rest[i];
        }
    }
    return !path.empty() && path[0] == '/' ? path : std::string();
}

std::optional<std::vector<std::uint8_t>> readFileCapped(const fs::path& path, std::size_t limit) {
    std::string bytes;
    // A file over the limit yields nothing, not its first bytes.
    if (!readGuarded(path, GuardedKind::cover, bytes).ok() || bytes.size() > limit) return std::nullopt;
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// What one transfer has gathered so far, handed to collect as its user pointer. The data never
// grows past the limit.
struct Download {
    std::vector<std::uint8_t> data;
    std::size_t limit = 0;
};

// Called by curl for each received piece. With 8380000 bytes held and a limit of 8388608, a piece
// of 16384 would make 8396384, so it is turned down and fetchHttps drops what was gathered.
std::size_t collect(char* bytes, std::size_t size, std::size_t count, void* user) {
    auto* d = static_cast<Download*>(user);
    const std::size_t n = size * count;
    if (d->data.size() + n > d->limit) return 0;  // over the cap: curl stops with a write error
    d->data.insert(d->data.end(), bytes, bytes + n);
    return n;
}

std::optional<std::vector<std::uint8_t>> fetchHttps(const std::string& url, std::size_t limit,
                                                    double seconds) {
    static std::once_flag once;
    // Covers may be loaded from any thread; call_once makes the others wait until curl's global
    // setup is done.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* curl = curl_easy_init();
    if (!curl) return std::nullopt;
    Download download;
    download.limit = limit;
    // 10 seconds become 10000 ms. The same value bounds connecting and the whole transfer,
    // redirects included.
    const long ms = static_cast<long>(seconds * 1000);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    // Checked at each redirect, so an https address cannot lead on to http: or file:.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, ms);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, ms);
    // Keeps curl from using signals for its timeouts, which do not suit a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Makes HTTP answers of 400 and above fail, so an error page is never handed to the decoder.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    // Lets curl give up early when the server states a larger size; collect holds the cap when no
    // size is stated.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limit));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Tessaron");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &download);
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK) return std::nullopt;
    return std::move(download.data);
}

// A name from a desktop entry or a player may only name a file inside the folders searched.
bool isPlainName(const std::string& name) {
    // Refusing a leading dot rules out "..", and the test below lets no slash through, so the name
    // cannot leave its folder.
    if (name.empty() || name.size() > 255 || name[0] == '.') return false;
    return std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == '+';
    });
}

// The Icon key of the main group of `id`.desktop; empty when there is none.
std::string iconOfDesktopEntry(const std::string& id) {
    if (!isPlainName(id)) return {};
    for (const auto& dir : xdgDataDirs()) {
        std::ifstream in(dir / "applications" / (id + ".desktop"));
        if (!in) continue;
        bool main = false;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Other groups, such as those for desktop actions, can have an Icon key of their own,
            // so only lines under the main header count.
            if (!line.empty() && line[0] == '[')
                main = line == "[Desktop Entry]";
            else if (main && line.rfind("Icon=", 0) == 0)
                return line.substr(5);
        }
        // The first folder that holds the entry decides: without an Icon key there, later folders
        // are not searched.
        return {};
    }
    return {};
}

// The largest PNG of `icon` in the hicolor theme (the theme every application installs into), else
// in pixmaps.
std::optional<fs::path> findIcon(const std::string& icon) {
    if (!icon.empty() && icon[0] == '/') {
        // An entry may give a full path in place of a name. Then only an existing .png is taken,
        // and no theme search follows.
        std::error_code ec;
        if (fs::path(icon).extension() == ".png" && fs::is_regular_file(icon, ec)) return fs::path(icon);
        return std::nullopt;
    }
    if (!isPlainName(icon)) return std::nullopt;
    std::optional<fs::path> best;
    int bestSize = 0;
    for (const auto& dir : xdgDataDirs()) {
        std::error_code ec;
        const fs::path theme = dir / "icons" / "hicolor";
        for (const auto& sizeDir : fs::directory_iterator(theme, ec)) {
            const std::string name = sizeDir.path().filename().string();
            // "128x128@2" counts as 128; "scalable" gives 0 and is passed over, as bestSize starts
            // at 0.
            const int size = std::atoi(name.c_str());  // "128x128", "128x128@2"
            const fs::path file = sizeDir.path() / "apps" / (icon + ".png");
            std::error_code fe;
            // On equal sizes the file found first stays, so an earlier data folder wins over a
            // later one.
            if (size > bestSize && fs::is_regular_file(file, fe)) {
                best = file;
                bestSize = size;
            }
        }
    }
    if (best) return best;
    for (const auto& dir : xdgDataDirs()) {
        std::error_code ec;
        const fs::path file = dir / "pixmaps" / (icon + ".png");
        if (fs::is_regular_file(file, ec)) return file;
    }
    return std::nullopt;
}

}  // namespace

std::optional<MusicRemote::Picture> MusicRemote::decodePicture(const std::vector<std::uint8_t>& data) {
    // stb_image takes the length as an int, so larger data must stop here.
    if (data.empty() || data.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
    const auto* bytes = reinterpret_cast<const stbi_uc*>(data.data());
    const int length = static_cast<int>(data.size());
    int w = 0, h = 0, channels = 0;
    // Reads only the header, so the size is checked before memory for the pixels is taken.
    if (!stbi_info_from_memory(bytes, length, &w, &h, &channels)) return std::nullopt;
    // Widened before multiplying, since 65536 * 65536 does not fit a 32-bit int. 4096 by 4096 just
    // passes.
    if (w <= 0 || h <= 0 || static_cast<std::int64_t>(w) * h > coverPixelLimit) return std::nullopt;
    // The 4 asks for RGBA whatever the data holds, which is why w * h * 4 bytes are copied below;
    // channels receives the picture's own count.
    stbi_uc* pixels = stbi_load_from_memory(bytes, length, &w, &h, &channels, 4);
    if (!pixels) return std::nullopt;
    Picture picture;
    picture.width = w;
    picture.height = h;
    picture.rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
    // The buffer is stb_image's and has been copied, so it is released with the library's own
    // function.
    stbi_image_free(pixels);
    return picture;
}

std::optional<MusicRemote::Picture> MusicRemote::loadCover(const std::string& url) {
    std::optional<std::vector<std::uint8_t>> data;
    if (url.size() > 5 && url.compare(0, 5, "file:") == 0) {
        const std::string path = pathOfFileURL(url);
        if (path.empty()) return std::nullopt;
        data = readFileCapped(path, coverByteLimit);
    } else if (url.size() > 6 && (url.compare(0, 6, "https:") == 0 || url.compare(0, 6, "HTTPS:") == 0)) {
        data = fetchHttps(url, coverByteLimit, coverTimeoutSeconds);
    }
    if (!data) return std::nullopt;
    return decodePicture(*data);
}

std::optional<MusicRemote::Picture> MusicRemote::appIcon(const std::string& displayName) {
    NowPlayingPlayers::shared();  // the table is kept only while the bus is followed
    std::vector<std::string> entries;
    if (auto player = PlayerNames::shared().byDisplayName(displayName)) {
        if (!player->desktopEntry.empty()) entries.push_back(player->desktopEntry);
        // The identity is cleared on a copy, so that displayName falls back on the bus name.
        PlayerName bare = *player;
        bare.identity.clear();
        entries.push_back(
            bare.displayName());  // the bus name's own part, "vlc" of "org.mpris.MediaPlayer2.vlc"
    } else if (displayName == "Spotify") {
        entries = {"spotify", "com.spotify.Client"};  // Debian package, Flatpak
    } else {
        return std::nullopt;
    }
    for (const auto& id : entries) {
        // An entry without an icon gives an empty name, which findIcon turns down, and the next
        // entry is tried.
        if (auto path = findIcon(iconOfDesktopEntry(id))) {
            if (auto data = readFileCapped(*path, coverByteLimit)) return decodePicture(*data);
        }
    }
    return std::nullopt;
}

}  // namespace tessaron
