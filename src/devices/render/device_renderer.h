// The renderer of the mini player device on OpenGL: one per place the device is drawn (the device view,
// the gallery's stills, the trading card). It holds the shared device kit (the device shader, the studio
// and its bake, the material maps, the samplers), the drawing state of its two passes, the device's
// parts built from a look, and the studio it stands in. Main thread (the thread of its device's
// context); made by create() with that context current.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "devices/render/device_geometry.h"
#include "devices/render/device_look.h"
#include "devices/render/device_pictures.h"
#include "devices/render/device_shader.h"
#include "platform/gl/framebuffer.h"

namespace tessaron {

class DeviceKit;
class DeviceUniformRing;
class MeshBuffer;
class PowerSource;
class ModelDevice;
class StageRenderer;
namespace gl {
class MipTexture;
class MultisampleTarget;
class Texture;
class UniformBuffer;
}  // namespace gl

class DeviceRenderer {
public:
    // One drawable piece.
    struct Part {
        std::shared_ptr<const MeshBuffer> buffer;       // the MV vertices, three a triangle
        int count = 0;                                  // vertices drawn
        float material = 0;                             // the material code
        models3d::Float4 base{};                        // display colour (r, g, b, 1), or 0
        models3d::Float4 accent{};                      // per material
        std::shared_ptr<const gl::MipTexture> texture;  // the part's picture, or none
        bool glass = false;                             // drawn in the blended pass
        bool spin = false;                              // turns with the crown
        // The piece in fewer triangles, drawn in the frames while the device turns; none: `buffer`.
        std::shared_ptr<const MeshBuffer> quickBuffer;
        int quickCount = 0;
        // The quick mesh is wound to face out (facingOut): a turning frame culls its faces turned away.
        bool quickCulled = false;
        // The mesh's box, its least and greatest corners (x0, y0, z0, x1, y1, z1), local.
        std::array<float, 6> bounds{};
    };

    // The trading card's camera.
    struct CardCamera {
        float yaw = 0;                 // degrees
        float pitch = 0;               // degrees, −40 … 70
        float span = 0;                // the picture's height at the aimed point, points, 40 … 4000
        std::array<float, 3> aim{};    // the point looked at, local
        std::array<float, 2> shift{};  // the picture's offset in normalised device coordinates
        friend bool operator==(const CardCamera&, const CardCamera&) = default;
    };

    // A renderer, or why there is none.
    struct Setup {
        std::unique_ptr<DeviceRenderer> renderer;
        std::string failure;  // the step that failed: the compiler's log, the missing map
    };

    // Seam for tests: refuses the vertex buffer of the part of that index when it answers true.
    struct Hooks {
        std::function<bool(std::size_t)> refuseBuffer;
    };
    static Hooks& hooks();

    // Sets up a renderer on `device`, whose context is current: the device kit (the shader compiled, the
    // studio loaded and baked, the seven maps uploaded; shared by every renderer on the device), the
    // uniform buffer. A failure names its step and is logged once per process and text. Main thread.
    static Setup create(const std::shared_ptr<ModelDevice>& device);

    // Compiles ahead what the device's views draw with, on `device`, whose context is current on the
    // calling thread (a worker's): a renderer of its own with the standard look makes every part's
    // material program and its turning variant and draws a view frame at rest and one turning (the quick
    // target), then goes.
    // Contexts share nothing, so what carries over to the window's context is the driver's shader cache
    // (Mesa's, on disk): the first frames of the Mini player pane and the card sheet load the programs
    // and their pipeline variants instead of compiling them on the main thread. Gives the material codes
    // whose programs it made (none without a renderer).
    static std::set<int> prewarm(const std::shared_ptr<ModelDevice>& device);

    ~DeviceRenderer();
    DeviceRenderer(const DeviceRenderer&) = delete;
    DeviceRenderer& operator=(const DeviceRenderer&) = delete;

    // Rebuilds the parts, screens' and key tops' pictures, the geometry and the floor from `look`. A
    // vertex buffer the driver refuses ends the build with no parts. Main thread; on a look change,
    // never per frame.
    void buildParts(const DeviceLook& look);

    // A texture of `picture` with its mip chain, or none when it has no pixels or cannot be uploaded.
    static std::shared_ptr<const gl::MipTexture> pictureTexture(const DevicePicture& picture);

    // Draws one part with the uniform record `u` into the bound framebuffer: opaque parts without writing
    // alpha, with alpha to coverage, depth written; glass parts blended, depth read only; depth test
    // less, no culling. `u.mvp` keeps depth 0…1. Main thread.
    void drawPart(const Part& part, const device::U& u);

    // The multisampled target of `width` × `height` pixels (4 samples, RGBA8 and 32-bit float depth),
    // remade when the size changes; null when it cannot be had.
    gl::MultisampleTarget* target(int width, int height);
    // The target the last view frame (draw() into the renderer's own) went into: target(), or, while the
    // device turns, the quick target; null before the first. Resolve and show this one, scaled to the view.
    gl::MultisampleTarget* shownTarget() const { return m_shown; }
    // A view frame drawn while the device turns (its turn or the card camera changing) is drawn
    // at this fraction of its size across and up, at one sample a pixel, shown scaled up; the full frame
    // follows once it rests.
    // The idle drift is not a turn. 1 draws every frame full; 0.4 is a sixth of the pixels.
    float quickScale = 0.4f;
    int quickFrames = 0;  // quick frames drawn so far, counted for tests
    // When set, called between the draws of a full view frame once those since the last call (or the
    // frame's start) may have covered kScenePixels of its target (by their boxes), and after each band
    // of kStillBandPixels of a still, which is drawn band after band (its draws scissored to each: a
    // still's single pieces cover more than that, the floor all of it). A renderer on a
    // thread of its own finishes the driver's work there: a software driver rasterises the work of every
    // context of a display in turn, in the order flushed, and the other threads drawing there (the room's
    // views, the stills) would otherwise wait for the whole of a large frame or still of the device.
    std::function<void()> sceneBreak;
    static constexpr double kScenePixels = 200000;
    static constexpr double kStillBandPixels = 100000;
    int stillBands = 0;  // bands stills were drawn in, counted for tests
    // With sceneBreak set, the seconds the last full view frame that drew the pieces took until the
    // driver had drawn it (the frame ends with a scene break); none before one. While that is longer than
    // kDriftFullFrame the device does not drift, as on battery: on a software renderer its idle float
    // would take most of the driver's time, and of the machine's, every frame drawn whole.
    std::optional<double> fullFrameSeconds;
    static constexpr double kDriftFullFrame = 1.0 / 120;

    const DeviceKit& kit() const { return *m_kit; }

    // Looks and their changes.
    // Takes the new look whole: nothing when it equals the drawn one (false); a new readout stamp alone
    // redraws the readout; a first look, or any change under Reduce Motion, rebuilds at once; a layout
    // or shape change turns the device away and back (0.54 s), rebuilding at the turn's middle; a new
    // finish sweeps a band of light and blends the colours while rebuilding at once; anything else
    // rebuilds at once. True when anything changed. Main thread.
    bool apply(const DeviceLook& newLook);
    // Advances the turn-swap and ends the sweep after 0.7 s; run at the start of every frame. Main thread.
    void stepLookAnimations();
    // Draws the stage screen's still and the readout into their parts' textures. Main thread.
    void drawScreenPictures();
    // Sets the live stage feeding the stage screen (none shows the still again). Main thread.
    void setLiveStage(std::shared_ptr<StageRenderer> stage);
    // Sets the live stage's picture drawn elsewhere (by the view's owner on the window's thread, into a
    // texture this context shares) in place of a live stage drawn here: the stage screen shows it as it
    // is, and none shows the still again.
    void setLivePicture(std::shared_ptr<gl::Texture> picture);
    // Whether the stage screen is live: a live stage, or its picture given.
    bool live() const { return liveStage != nullptr || livePicture != nullptr; }
    // Sets the studio; any other studio recolours the floor to its backdrop. Main thread.
    void setStudio(const DeviceStudio& newStudio);
    // The time of the last activity, read lazily: the first read takes the clock's time.
    double lastActiveTime();
    // Marks activity now (a touch, a new look).
    void touch() { m_lastActive = clock(); }

    // The frame.
    // The turn spring toward rest (the nearest face or back, or the card camera's yaw the short way).
    // Unless `held`. Main thread.
    void springYaw();
    // The yaw the spring aims at now.
    float yawTarget() const;
    // Whether anything still moves, so that the view keeps drawing.
    bool needsFrames();
    // Whether the idle drift runs or may run.
    bool drifts();
    // Whether full frames are quick enough for the drift (fullFrameSeconds).
    bool driftAffordable() const;
    // Refreshes whether the power source allows the drift, at most every 2 seconds.
    void powerAllowsDrift();
    // The drift of this frame: bob (points), wobble and nod (degrees); steps the drift's level.
    std::array<float, 3> driftOffset();
    // The frames a second the view should draw at: 10 while its window is hidden, 60 while moving or
    // while a live stage plays, else 30.
    int framesPerSecond(bool windowVisible);
    // Encodes one frame of the device for a view of `width` × `height` points into the bound
    // framebuffer: the look animations stepped, the camera, crown and colours eased, then the floor,
    // the opaque parts and the glass. Main thread.
    void encodeFrame(double width, double height);
    // What encodeFrame draws, in order: each part with its uniform values (the animations stepped and
    // eased as it does). None without parts.
    std::vector<std::pair<const Part*, device::U>> frameDraws(double width, double height);
    // A mesh box (least and greatest corners, local) through `mvp` (column after column) on screen: the
    // least and greatest x and y of its corners in normalised device coordinates; none when a corner lies
    // at or behind the eye.
    static std::optional<std::array<float, 4>> screenBox(const std::array<float, 6>& box,
                                                         const models3d::Float4x4& mvp);
    // Clears `target` (bound, the clear values set), draws a still's draws into it and resolves it, band
    // after band (sceneBreak's).
    void drawBanded(const std::vector<std::pair<const Part*, device::U>>& draws,
                    gl::MultisampleTarget& target);
    // Draws a frame's draws (part and uniform values, in list order) into the bound framebuffer; in a
    // view's frame, what lies under the screens is copied from the last frame's when none of it changed.
    void encodeDraws(const std::vector<std::pair<const Part*, device::U>>& draws);
    int underCopies = 0;  // frames whose floor and opaque pieces were copied from the frame before
    int underDrawn = 0;   // frames that drew them
    // Refreshes the screens while the face is toward the camera: the live stage rendered by `liveStage`
    // into a texture of the stage screen's size less 4 points a side at `scale` pixels a point, and the
    // readout at `readoutRate` into three textures used in turn. Main thread.
    void updateScreens(double scale);
    // The live stage's pixel size for a stage screen of half extents hx × hy: the screen less 4 points a
    // side at `scale`, at least 1 × 1. Pure.
    static std::pair<int, int> liveSize(float hx, float hy, double scale);
    // One frame: the spring, the screens' refresh, then into `target` (the renderer's own of the right
    // size when null), cleared to the studio's backdrop, the frame encoded for `width` × `height` points
    // at `scale` pixels a point; then the pace for `windowVisible` (`preferredFps`) and whether the view
    // may pause (`paused`). False when nothing was drawn (no parts or no target). Main thread.
    bool draw(gl::MultisampleTarget* target, double width, double height, double scale, bool windowVisible);
    // A base and accent of `part` for this frame, blended from `from` while a finish change runs.
    std::pair<models3d::Float4, models3d::Float4> partColours(const Part& part,
                                                              const std::optional<Theme>& from,
                                                              double mix) const;

    // Stills and the card camera.
    // One frame offscreen at `width` × `height` points and `scale`, cleared to the studio's backdrop,
    // read back (top row first); none without parts or when a target cannot be made. Main thread.
    std::optional<gl::Image> still(double width, double height, double scale);
    void turnCard(float yawDegrees);
    void magnifyCard(double magnification);
    void zoomCard(double scrollingDeltaY);
    void panCard(double deltaX, double deltaY, double halfWidth, double halfHeight);
    void tiltCard(float grabPitch, double fromY, double toY);
    void slideCard(std::array<float, 2> grabShift, std::array<double, 2> from, std::array<double, 2> to,
                   double viewWidth, double viewHeight);

    float yaw = 0;         // degrees
    float velocity = 0;    // the spring's, degrees a frame
    bool held = false;     // the user holds the device
    float driftLevel = 1;  // 0…1
    std::optional<double> floatEpoch;
    bool powerAllows = true;
    double powerCheckedAt = 0;
    std::shared_ptr<PowerSource> powerSource;  // where power comes from; none: the application's
    float volume = 0.8f;                       // 0…1, shown by the crown
    bool rollerRests = false;                  // the crown drawn darker
    std::optional<float> wheelAngle;           // the crown's eased turn, radians
    std::optional<float> spanNow;              // the camera's eased span, points
    bool framing = false;                      // the camera still eases
    std::optional<CardCamera> cardCamera, cardNow, cardGiven;
    bool cardMoves = false;
    std::function<void(const CardCamera&)> onCardCamera;  // told (on the main queue) of the user's edits
    double lastGPUTime = 0;                               // seconds the GPU spent on the last still
    int preferredFps = 30;                                // the pace the last frame chose
    bool paused = false;  // nothing moves: the view may stop drawing until woken
    std::vector<std::shared_ptr<gl::MipTexture>> readoutTextures;  // three, used in turn
    int readoutTurn = 0;

    std::function<double()> clock;      // seconds, monotonic: the host clock unless a test sets one
    bool reduceMotion = false;          // every change immediate, no swap, sweep or blend
    bool materialPrograms = true;       // draw() makes each material's own program, one a frame
    bool turningPrograms = true;        // then its turning variant, which the quick frames draw with
    double readoutRate = 0;             // readout redraws a second while live; 0 only on change
    double readoutDrawn = 0;            // host time the readout was last drawn
    std::optional<DeviceLook> pending;  // the look waiting for the swap's middle
    std::optional<double> swapStart;    // start of the running turn-swap
    bool swapped = false;               // the running swap has put its look in place
    float swapTurn = 0;                 // the swap's extra turn, degrees
    std::optional<double> sweepStart;   // start of the running finish sweep
    std::optional<Theme> colourFrom;    // the finish the colours blend away from
    std::optional<double> colourStart;  // start of the colour blend

    // State the parts builder writes and the frame reads.
    std::vector<Part> parts;                 // in draw order
    std::optional<std::size_t> readoutPart;  // the readout screen's picture
    std::optional<std::size_t> stagePart;    // the stage screen's picture
    std::optional<Part> ground;              // the floor
    DeviceGeometry geometry{MiniLayout::portrait, StageShape::window};
    std::optional<DeviceLook> look;  // the look the parts were built from

    // What the parts are built with.
    DeviceStudio studio = DeviceStudio::lightStudio();  // set through setStudio
    std::shared_ptr<DevicePictures> pictures;           // draws key tops, the back print, the stage still
    std::function<std::optional<DevicePicture>(const DeviceGeometry&)> readout = [](const DeviceGeometry&) {
        return std::optional<DevicePicture>();
    };
    std::shared_ptr<StageRenderer> liveStage;  // feeds the stage screen; none shows the still
    std::shared_ptr<gl::Texture> liveTexture;  // the live stage's picture, drawn on the stage part
    std::shared_ptr<gl::Texture> livePicture;  // the live picture given, set through setLivePicture

private:
    DeviceRenderer() = default;
    // After the live stage or its picture was set: the stage screen goes live or back to its still.
    void liveChanged(bool wasLive);
    std::shared_ptr<ModelDevice> m_device;
    std::shared_ptr<const DeviceKit> m_kit;
    std::unique_ptr<gl::UniformBuffer> m_uniforms;  // drawPart()'s record
    std::unique_ptr<DeviceUniformRing> m_ring;      // the records of a frame's draws (encodeDraws)
    // Draws `part` of `material` with its uniform record bound already.
    void drawBound(const Part& part, int material);
    // Whether `material` has a turning variant: those whose shading the variant trims (not the floor,
    // the screens nor the glass), while turningPrograms holds.
    bool hasTurningVariant(int material) const;
    // Whether the frame being drawn takes the turning variant of `material`'s program: a quick frame's.
    bool turningProgram(int material) const { return m_quick && hasTurningVariant(material); }
    std::unique_ptr<gl::MultisampleTarget> m_target;
    std::unique_ptr<gl::MultisampleTarget> m_quickTarget;
    gl::MultisampleTarget* m_shown = nullptr;
    bool m_quick = false;  // the view's frame being drawn is a quick one: the parts' quick meshes
    // The turn the last view frame was drawn at: yaw plus the swap's turn, degrees, and the card camera.
    std::optional<std::pair<float, std::optional<CardCamera>>> m_drawnTurn;
    // The view's frame being drawn (none for a still); the bytes that drew its floor and opaque pieces
    // last, and whether m_under holds a copy of what they drew.
    gl::MultisampleTarget* m_frameTarget = nullptr;
    std::array<int, 2> m_drawSize{};  // the pixels of the view frame being drawn, across and up
    std::unique_ptr<gl::MultisampleTarget> m_under;
    std::vector<unsigned char> m_underKey;
    bool m_underHeld = false;
    std::optional<double> m_lastActive;
    // A view's frame (draw()) makes the program of one material a frame that has none yet; stills make
    // none, drawing with the programs there are.
    bool m_mayMakeProgram = false;
};

}  // namespace tessaron
