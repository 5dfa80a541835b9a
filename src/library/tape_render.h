// The tape render: a cassette in its case as one flat picture, composed on the graphics card from the
// case's pre-rendered frames (the folder "TapeCase" among the built resources: for every frame over half a
// turn, a "black", a "white" and a "uv" pass) and the tape's own J-card and label. Two neighbouring frames
// are blended for turns between them. One shared render serves every rendered case of the library; it
// keeps the pass textures of each frame, the art of each tape look and the finished pictures. The library
// warms it (loads every frame on the worker "tessaron.tapes") when it comes on screen and purges it when
// it goes. Main thread, in the GL context current when it was made (the window's); only the warm-up's
// file reading runs elsewhere.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/media/png_file.h"
#include "tapes/tape_facts.h"

namespace tessaron {

namespace gl {
class Texture;
}

namespace tape_render_detail {
struct ArtKey;
class PlainTexture;
}  // namespace tape_render_detail

class TapeRender {
public:
    // The passes of a frame, in this order; the files are named "<pass>_<frame, 4 digits>.png".
    static constexpr std::string_view kPasses[3] = {"black", "white", "uv"};
    static constexpr int kPictureLimit = 160;  // finished pictures kept
    static constexpr int kLookLimit = 24;      // tape looks kept; one more empties the art first

    // The render of the folder "TapeCase" in resourceFolder(), made on first use. Main thread, with the
    // window's GL context current.
    static TapeRender& shared();

    // A render of the frames in `folder`, its pass program built from `composeSource` (the built-in
    // "tape_compose" when empty). Needs a current GL context; without one, or without usable frames or
    // program, it has no frames.
    explicit TapeRender(std::filesystem::path folder, std::string_view composeSource = {});
    ~TapeRender();
    TapeRender(const TapeRender&) = delete;
    TapeRender& operator=(const TapeRender&) = delete;

    struct Size {
        int width = 0;
        int height = 0;
        friend bool operator==(const Size&, const Size&) = default;
    };
    // Usable frames: the first index at which any pass file is missing, or 0 when the folder, its first
    // black frame or the pass program is missing or fails.
    int frames() const { return m_frames; }
    // The frames' pixel size, from "black_0000.png"; zero when it could not be read.
    Size size() const { return m_size; }

    // Where a turn, in frames, falls: the frame and the next one blended in (the same at the last
    // frame), the eighth of a frame it is resolved to, and how much of the next frame shows (a smooth
    // step: nothing up to 2/8, all from 6/8).
    struct Position {
        int frame = 0;
        int next = 0;
        int eighth = 0;
        float blend = 0;
    };
    static Position position(double turn, int frames);
    // The picture's size for `width` pixels over frames of `frames` (both at least 1 pixel).
    static Size pictureSize(int width, Size frames);

    // The tape `facts` in style `style`, `width` pixels wide, at `turn` frames (0 the first, frames() − 1
    // the last; fractions between): a premultiplied RGBA8 texture, its first row the picture's bottom, of
    // pictureSize(width, size()). Composed now unless kept. Null when there are no frames or a step fails
    // (nothing is kept then). The texture stays valid while the caller holds it.
    // While warm (from warm() to purge()) the calling thread neither reads frames nor paints art: a
    // picture whose frames are still being read or whose art is not yet painted is null with `waiting`
    // set, the art is painted on the worker "tessaron.tapes.art" and a later call composes it.
    std::shared_ptr<const gl::Texture> image(const TapeFacts& facts, TapeStyle style, int width, double turn,
                                             bool* waiting = nullptr);

    // Makes the render warm and starts reading every frame's passes on the worker, unless none are
    // missing or a read runs; true when it started. Returns at once. The frames are handed in one at a
    // time, in order, through the main queue.
    bool warm();
    // Empties the pass textures, the art and the pictures, and ends the warm state. A running warm-up
    // still hands its frames in; art being painted is dropped.
    void purge();
    bool warming() const { return m_warming; }

    // The three pass textures of a frame, read now unless kept; false when any is missing or unreadable
    // (nothing is kept then).
    bool loadPasses(int frame);
    // The J-card and label of a tape look (drawn at u = 8), made now unless kept; false on failure.
    bool loadArt(const TapeFacts& facts, TapeStyle style);

    // For tests: pictures composed since this began, what the caches hold, and the GL name of a kept
    // pass texture (0 when the frame is not kept).
    int composed() const { return m_composed; }
    std::size_t picturesKept() const;
    std::size_t looksKept() const;
    std::size_t framesKept() const;
    unsigned passTexture(int frame, int pass) const;

    // The three pass pictures of `frame` in `folder`, read from their files; empty when any cannot be
    // read or is not RGBA. Any thread.
    static std::vector<StraightPicture> readPasses(const std::filesystem::path& folder, int frame);

private:
    void paintAhead(const TapeFacts& facts, TapeStyle style);
    // Queues `work` from any thread to run on the main thread, one piece of work a drain of the main
    // queue; nothing once the render is gone.
    void handIn(std::weak_ptr<int> alive, std::function<void()> work);
    void takeHandIn();
    void keepArt(tape_render_detail::ArtKey key, tape_render_detail::PlainTexture jcard,
                 tape_render_detail::PlainTexture label);

    struct State;
    std::unique_ptr<State> m;
    std::filesystem::path m_folder;
    int m_frames = 0;
    Size m_size;
    bool m_warming = false;
    bool m_ahead = false;  // warm: what is missing comes from the workers
    int m_purges = 0;      // what late art checks
    int m_composed = 0;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);  // what a late warm-up checks
};

}  // namespace tessaron
