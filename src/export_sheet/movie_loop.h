// The movie loop of the export sheet's players and the library's: a movie played over and over, its
// picture from a muted VideoPlayer that wraps to 0 at its end, its sound (when asked) from an AudioPlayer
// of its own on the same file, played, paused, sought and wrapped with the picture; and the registration
// of a view's look for tests (exportPlayerLook). The players' threads talk back only through the main
// queue, holding a weak anchor that dies with the loop, so a late wrap, length or picture is dropped.
// Main thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "audio/audio_player.h"
#include "export_sheet/export_players.h"
#include "platform/core/main_queue.h"
#include "platform/media/video_player.h"

namespace tessaron {

// Every view's look by file, and the counters behind liveExportPlayers() and the looks' makings.
std::map<std::string, ExportPlayerLook>& playerLooks();
int& livePlayers();
std::uint64_t& madeLooks();

// The registration of one view's look under its file, undone when the view goes.
class PlayerLookEntry {
public:
    explicit PlayerLookEntry(const std::filesystem::path& url) : m_key(url.string()), m_made(++madeLooks()) {
        ExportPlayerLook look;
        look.made = m_made;
        playerLooks()[m_key] = look;
    }
    ~PlayerLookEntry() {
        auto found = playerLooks().find(m_key);
        if (found != playerLooks().end() && found->second.made == m_made) playerLooks().erase(found);
    }
    PlayerLookEntry(const PlayerLookEntry&) = delete;
    PlayerLookEntry& operator=(const PlayerLookEntry&) = delete;

    // This view's look, when it is still the file's newest.
    ExportPlayerLook* look() {
        auto found = playerLooks().find(m_key);
        return found != playerLooks().end() && found->second.made == m_made ? &found->second : nullptr;
    }

private:
    std::string m_key;
    std::uint64_t m_made;
};

inline constexpr double kMovieOpenLimit = 10;  // seconds a movie may take to open

// A movie played over and over: its picture from a muted VideoPlayer that wraps to 0 at its end, and for
// LoopingPlayer its sound from an AudioPlayer of its own on the same file, played, paused, sought and
// wrapped with the picture.
class MovieLoop {
public:
    MovieLoop(const std::filesystem::path& url, int maxSide, bool withSound) : m_look(url) {
        ++livePlayers();
        std::weak_ptr<MovieLoop*> weak = m_anchor;
        VideoPlayer::Callbacks callbacks;
        callbacks.durationLoaded = [weak](double seconds) {
            MainQueue::shared().post([weak, seconds] {
                if (auto anchor = weak.lock()) (*anchor)->duration = seconds;
            });
        };
        callbacks.reachedEnd = [weak] {
            MainQueue::shared().post([weak] {
                if (auto anchor = weak.lock()) (*anchor)->wrap();
            });
        };
        m_video = std::make_unique<VideoPlayer>(url, std::move(callbacks), kMovieOpenLimit, maxSide);
        if (withSound) {
            m_sound = std::make_unique<AudioPlayer>();
            if (m_sound->load(url)) {
                m_sound.reset();  // no sound in the file, or no sound server: the loop plays silent
            } else {
                m_sound->play();
            }
        }
    }
    ~MovieLoop() {
        m_anchor.reset();  // what the threads still post is dropped
        if (m_sound) m_sound->stop();
        m_video.reset();
        --livePlayers();
    }
    MovieLoop(const MovieLoop&) = delete;
    MovieLoop& operator=(const MovieLoop&) = delete;

    // Takes the frame due now.
    void step() {
        if (std::optional<VideoFrame> frame = m_video->takeFrame(m_video->currentTime())) {
            m_frame.put(frame->image);
            m_frameTime = frame->time;
        }
        if (ExportPlayerLook* look = m_look.look()) {
            look->running = !paused;
            look->soundPlaying = m_sound && m_sound->isPlaying();
            look->frameTime = m_frameTime;
            look->frameWidth = m_frame.width;
            look->frameHeight = m_frame.height;
        }
    }
    void drawn(std::pair<ImVec2, ImVec2> at) {
        if (ExportPlayerLook* look = m_look.look()) {
            look->drawnMin = at.first;
            look->drawnMax = at.second;
        }
    }

    void wrap() {
        m_video->seek(0);
        if (m_sound) {
            m_sound->seek(0);
            if (!paused) m_sound->play();
        }
    }
    void setPaused(bool on) {
        paused = on;
        m_video->setRate(on ? 0 : 1);
        if (!m_sound) return;
        if (on) {
            m_sound->pause();
        } else {
            m_sound->play();
        }
    }
    void seek(double seconds) {
        m_video->seek(seconds);
        if (m_sound) m_sound->seek(seconds);
    }
    double time() const { return m_video->currentTime(); }

    const ExportFrameTexture& frame() const { return m_frame; }

    double duration = 0;  // seconds, once the file gives it
    bool paused = false;
    double lastSeek = -1;  // the last scrub's target, seconds

private:
    PlayerLookEntry m_look;
    std::shared_ptr<MovieLoop*> m_anchor = std::make_shared<MovieLoop*>(this);
    std::unique_ptr<VideoPlayer> m_video;
    std::unique_ptr<AudioPlayer> m_sound;
    ExportFrameTexture m_frame;
    double m_frameTime = -1;
};

}  // namespace tessaron
