// The library's player: the chosen tape's video played over and over with its sound (the export sheet's
// movie loop), and where it stands: whether it plays, the position and the length in seconds, read each
// frame. One per library view, kept in the view's state and stopped when the library goes. Main thread.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

namespace tessaron {

class MovieLoop;
class ExportFrameTexture;

class LibraryPlayer {
public:
    LibraryPlayer();
    ~LibraryPlayer();
    LibraryPlayer(const LibraryPlayer&) = delete;
    LibraryPlayer& operator=(const LibraryPlayer&) = delete;

    // Plays `url` from its start, or empties the player for none. The file loaded already changes
    // nothing (a paused video stays paused where it is). `maxSide` is the longest side, in pixels, the
    // frames are decoded at.
    void load(const std::optional<std::filesystem::path>& url, int maxSide = 1920);
    // Stops and empties it: nothing loaded, not playing, time and length 0.
    void stop();
    // Pauses or plays again; nothing while nothing is loaded.
    void toggle();
    // Jumps to `fraction` of the length; nothing while the length is not known.
    void seek(double fraction);

    const std::optional<std::filesystem::path>& url() const { return m_url; }
    bool playing() const { return m_playing; }
    // The position, within 0 and the length, back at 0 each time the loop starts again.
    double time() const;
    // The video's length once the file gives it; 0 until then.
    double length() const;
    // time ÷ length held to 1; 0 while the length is 0.
    double progress() const;
    static double progress(double time, double length);

    // Takes the frame due now; the picture, when there is one (main thread, with the window's context).
    const ExportFrameTexture* frame();

private:
    std::unique_ptr<MovieLoop> m_loop;
    std::optional<std::filesystem::path> m_url;
    bool m_playing = false;
};

}  // namespace tessaron
