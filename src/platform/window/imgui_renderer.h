// Draws Dear ImGui's frames with OpenGL 3.3 core, in place of ImGui's own OpenGL back end, for the cost
// of a frame on software OpenGL (Mesa's llvmpipe): every draw list of a frame goes into one vertex and
// one index buffer, uploaded once a frame into storage that only grows, with one vertex array made once,
// so nothing is allocated or freed per frame and no upload waits for draws queued earlier in the frame.
// It draws what the back end draws, with the same blending and state, honours ImGui's callbacks
// (ImDrawCallback_ResetRenderState puts its state back) and leaves the GL state as it found it for the
// state it changes. Its GL objects belong to the context current at init(); main thread.
#pragma once

#include <imgui.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tessaron {

class ImGuiRenderer {
public:
    ImGuiRenderer();
    ~ImGuiRenderer();
    ImGuiRenderer(const ImGuiRenderer&) = delete;
    ImGuiRenderer& operator=(const ImGuiRenderer&) = delete;

    // Builds the program and the buffers, and tells ImGui it renders with vertex offsets. False when the
    // program does not build. Needs ImGui's context and the GL context.
    bool init();
    // Before each ImGui frame: makes the font atlas's texture the first time (the fonts are added after
    // init), and anew when the atlas was built again since.
    void newFrame();
    // Gives back the GL objects and the font texture's id; the GL context must still be current.
    void shutdown();
    struct Scissor;
    struct Damage;
    // Draws `data` into the framebuffer bound (its size in pixels from the draw data). `clearedTo`: the
    // colour the whole framebuffer was just cleared to, when it was (see fillsCoverClip). With `damage`
    // only the pixels of its rectangles are drawn (and were cleared), each as the whole frame would
    // draw it; the others are left as they are.
    void render(ImDrawData* data, const ImVec4* clearedTo = nullptr, const Damage* damage = nullptr);
    // The bytes of vertex and index storage held now, for tests.
    long long bufferBytes() const;

    // The framebuffer pixels its scissor keeps of an ImGui clip rectangle (screen points): columns
    // x0 ≤ x < x1 and rows y0 ≤ y < y1 counted from the top, for a display at `origin` drawn at `scale`
    // pixels a point into a framebuffer `height` pixels tall. Edges are cut to whole pixels as ImGui's
    // own back end cuts them; a clip rectangle on whole pixels keeps exactly those.
    struct Scissor {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool empty() const { return x1 <= x0 || y1 <= y0; }
        bool operator==(const Scissor&) const = default;
    };
    // The pixels of a frame to draw (DrawDamage makes it): disjoint rectangles, and by command of the
    // draw data in drawing order the pixels the command may touch (empty when not known). Where the
    // triangles are known, `pieces` says which of a command's triangles reach which rectangle: those
    // of command k are pieces[firstPiece[k]] up to pieces[firstPiece[k + 1]]; the others are not drawn.
    struct Piece {
        int rect = 0;               // index into rects
        unsigned firstElement = 0;  // of the command's indices
        unsigned elementCount = 0;
    };
    struct Damage {
        std::vector<Scissor> rects;
        std::vector<Scissor> bounds;
        std::vector<Piece> pieces;
        std::vector<unsigned> firstPiece;
        // Pixels that a command writes whole, not blended, wherever the rectangles hold them (the
        // layered passes'): what lies under them before is never seen.
        std::vector<Scissor> written;
        // The pixels of the rectangles.
        long long pixels() const;
    };
    // Clears the damage's rectangles of the framebuffer bound, `height` pixels tall, to `colour`, but for
    // the pixels the damage says are written whole.
    static void clear(const Damage& damage, int height, const ImVec4& colour);
    static Scissor scissorOf(const ImVec4& clip, ImVec2 origin, ImVec2 scale, int height);
    // Runs `draw` (inside the current window's draw list) so that it shows everywhere it would except in
    // the box `holeMin`…`holeMax` (whole framebuffer pixels): once for each band around the hole (the rows
    // above and below it, the columns either side of it), each clipped to its band of the pixels the
    // list's clip keeps, cut as scissorOf cuts them. What lies in the hole is covered by something opaque,
    // and no pixel is shaded twice. An empty hole draws once, whole.
    static void drawAroundHole(ImVec2 holeMin, ImVec2 holeMax, const std::function<void()>& draw);
    // The box of `min`…`max` (screen points) that holds whole framebuffer pixels only, from `inset` pixels
    // inside its sides and `insetRows` points inside its top and bottom: what an opaque rounded box surely
    // covers (its sides' anti-aliased pixels and its corners left out), for drawAroundHole.
    static std::pair<ImVec2, ImVec2> wholePixelsInside(ImVec2 min, ImVec2 max, float inset, float insetRows);

    // Fills the pixels the scissor keeps of the list's clip rectangle with the opaque `colour` by
    // clearing them, where a rectangle of the colour would have each of them shaded and blended: what
    // a software renderer does fastest. A colour that is not opaque goes in as that rectangle.
    static void fillClip(ImDrawList* list, ImU32 colour);
    // Whether `command` is such a fill.
    static bool isClipFill(const ImDrawCmd& command);
    // The colour of a fill command or of a cover mark (below).
    static ImU32 fillColourOf(const ImDrawCmd& command);
    // Says that the fills of `colour` that follow in the list (fillClip's, in clip rectangles within the
    // list's clip rectangle now) fill that clip rectangle save for pixels that something opaque covers
    // later in the frame. As the frame's first drawing, on a framebuffer cleared to a colour the renderer
    // is told of, the renderer then clears the whole framebuffer to `colour` and puts the colour back
    // outside the clip rectangle, where a software renderer would shade every pixel of every fill.
    static void fillsCoverClip(ImDrawList* list, ImU32 colour);
    // Whether `command` is such a mark.
    static bool isCoverMark(const ImDrawCmd& command);

    // A premultiplied picture laid over an opaque one where both are shown one texel a framebuffer
    // pixel. Drawn by drawLayered, it shades each pixel once where the two drawn one over the other
    // (the opaque one with ImGui's blending, the other with premultiplied blending) would shade it twice,
    // with the same result to the last bit on Mesa's software renderer: its 8-bit blending arithmetic is
    // done in the shader (other drivers blend within one level of it).
    // (A texture that is not one texel a pixel of its box is stretched over it, blended in floating point.)
    struct Layered {
        unsigned base = 0;  // the opaque picture's texture, its rows from the bottom as GL draws them
        unsigned over = 0;  // the premultiplied picture's texture, its rows from the top
        Scissor baseAt;     // the framebuffer pixels each is shown on, one texel a pixel
        Scissor overAt;
    };
    // Draws `layered` on the pixels the scissor keeps of the list's clip rectangle that both pictures
    // cover; `layered` is read as the frame renders, so it must live until then. After it the renderer
    // draws with ImGui's own state, as after ImDrawCallback_ResetRenderState.
    static void drawLayered(ImDrawList* list, const Layered* layered);
    // The Layered a command draws, or none; and the pixels it draws: those the scissor keeps of its clip
    // rectangle (as scissorOf) that both pictures cover.
    static const Layered* layeredOf(const ImDrawCmd& command);
    static Scissor layeredPixels(const ImDrawCmd& command, ImVec2 origin, ImVec2 scale, int height);

private:
    struct Gl;
    std::unique_ptr<Gl> m_gl;
};

}  // namespace tessaron
