#include "app/updater.h"

#include <cctype>
#include <string_view>
#include <thread>

#include "platform/core/json.h"
#include "platform/core/main_queue.h"

namespace tessaron {

namespace {

constexpr std::string_view kNotesMarker = "tessaron-whats-new:";
constexpr std::string_view kNotesEnd = "-->";

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Strict Base64 (the standard alphabet, padded to a multiple of four); none on any other character.
std::optional<std::string> base64Decoded(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                v[k] = 0;
                ++padding;
            } else {
                if (padding > 0) return std::nullopt;  // data after padding
                v[k] = value(c);
                if (v[k] < 0) return std::nullopt;
            }
        }
        const unsigned bits =
            (unsigned(v[0]) << 18) | (unsigned(v[1]) << 12) | (unsigned(v[2]) << 6) | unsigned(v[3]);
        out.push_back(static_cast<char>((bits >> 16) & 0xFF));
        if (padding < 2) out.push_back(static_cast<char>((bits >> 8) & 0xFF));
        if (padding < 1) out.push_back(static_cast<char>(bits & 0xFF));
    }
    return out;
}

bool isHttps(const std::string& address) { return address.rfind("https://", 0) == 0 && address.size() > 8; }

}  // namespace

Updater::Updater(std::string feedAddress, FeedReader reader) : m_reader(std::move(reader)) {
    TESSARON_ASSERT_MAIN();
    // Only an https feed is ever read: anything else is treated as no feed.
    if (isHttps(feedAddress) && m_reader) m_feed = std::move(feedAddress);
    canCheck.set(!m_feed.empty());
}

Updater::~Updater() {
    if (m_nextCheck != 0) MainQueue::shared().cancel(m_nextCheck);
}

void Updater::startAutomaticChecks() {
    TESSARON_ASSERT_MAIN();
    if (m_started) return;
    m_started = true;
    automaticTurn();
}

// Each turn checks when the checks are on at that moment, then waits; switched off, the turns go on
// doing nothing, so switching on again needs no restart.
void Updater::automaticTurn() {
    if (m_automatic) checkForUpdates();
    m_nextCheck = MainQueue::shared().postAfter(kCheckInterval, [this, life = std::weak_ptr<int>(m_life)] {
        if (!life.expired()) automaticTurn();
    });
}

void Updater::checkForUpdates() {
    TESSARON_ASSERT_MAIN();
    if (!canCheck.get()) return;
    m_checking = true;
    canCheck.set(false);
    std::thread([this, life = std::weak_ptr<int>(m_life), feed = m_feed, reader = m_reader] {
        std::optional<FeedItem> item = reader(feed);
        MainQueue::shared().post([this, life, item = std::move(item)] {
            if (life.expired()) return;
            m_checking = false;
            canCheck.set(true);
            // A feed's update is only shown: there is nothing to install from here.
            if (item) willInstallOnQuit(item->version, item->description, {});
        });
    }).detach();
}

bool Updater::willInstallOnQuit(const std::string& version, const std::optional<std::string>& description,
                                std::function<void()> install) {
    std::optional<WhatsNew> notes = notesFrom(description);
    MainQueue::shared().post([this, life = std::weak_ptr<int>(m_life), version, notes = std::move(notes),
                              install = std::move(install)]() mutable {
        if (life.expired()) return;
        ready.set(Ready{version, std::move(notes), std::move(install)});
    });
    return true;
}

void Updater::installUpdate() {
    TESSARON_ASSERT_MAIN();
    const std::optional<Ready>& waiting = ready.get();
    if (waiting && waiting->install) waiting->install();
}

std::optional<WhatsNew> Updater::notesFrom(const std::optional<std::string>& description) {
    if (!description) return std::nullopt;
    const std::string_view text = *description;
    const std::size_t start = text.find(kNotesMarker);
    if (start == std::string_view::npos) return std::nullopt;
    const std::size_t from = start + kNotesMarker.size();
    const std::size_t end = text.find(kNotesEnd, from);
    if (end == std::string_view::npos) return std::nullopt;
    std::optional<std::string> decoded = base64Decoded(trimmed(text.substr(from, end - from)));
    if (!decoded) return std::nullopt;
    const std::optional<Json> parsed = parseJson(*decoded);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const Json& json = *parsed;
    const auto version = json.find("version");
    if (version == json.end() || !version->is_string()) return std::nullopt;
    return WhatsNew{version->get<std::string>()};
}

}  // namespace tessaron
