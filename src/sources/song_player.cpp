// The song player port on the sound server's player.
#include "audio/audio_player.h"
#include "platform/media/media_log.h"
#include "sources/song_ports.h"

namespace tessaron {

namespace {

class AudioSongPlayer final : public SongPlayer {
public:
    AudioSongPlayer() {
        m_player.onFinished = [this] {
            if (onFinished) {
                onFinished();
            }
        };
    }
    bool isPlaying() const override { return m_player.isPlaying(); }
    double duration() const override { return m_player.duration(); }
    std::optional<std::string> load(const std::filesystem::path& file) override {
        std::optional<AudioPlayer::LoadFailure> failure = m_player.load(file);
        if (!failure || failure->cause == AudioPlayer::LoadFailure::Cause::output) {
            // Without the sound server the song is loaded all the same, and play() tries again.
            return std::nullopt;
        }
        // The player keeps the earlier song after a failed load; the playlist's current entry is the
        // failed one, so nothing may play until another song opens.
        m_player.unload();
        if (failure->code != 0) return mediaReason(failure->code);
        return failure->message.empty() ? std::string("unreadable data") : failure->message;
    }
    void unload() override { m_player.unload(); }
    bool play() override {
        m_player.play();
        return m_player.isPlaying();
    }
    void pause() override { m_player.pause(); }
    void seek(double seconds) override { m_player.seek(seconds); }
    void stop() override { m_player.stop(); }
    double currentTime() override { return m_player.currentTime(); }
    double volume() const override { return m_player.volume(); }
    void setVolume(double volume) override { m_player.setVolume(volume); }
    void setTap(Tap tap) override { m_player.setTap(std::move(tap)); }

private:
    AudioPlayer m_player;
};

}  // namespace

std::unique_ptr<SongPlayer> SongPlayer::make() { return std::make_unique<AudioSongPlayer>(); }

}  // namespace tessaron
