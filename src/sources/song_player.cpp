// The song player port on the sound server's player.
#include "audio/audio_player.h"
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
        if (std::optional<AudioPlayer::LoadFailure> failure = m_player.load(file)) {
            return failure->message;
        }
        return std::nullopt;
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

private:
    AudioPlayer m_player;
};

}  // namespace

std::unique_ptr<SongPlayer> SongPlayer::make() { return std::make_unique<AudioSongPlayer>(); }

}  // namespace tessaron
