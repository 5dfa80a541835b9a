// The controller renderer: the one object behind every drawing of a controller model. It holds the GL
// objects of its own (samplers, depth states, the shadow map) beside the shared controller kit, the built
// model (its meshes, made through addMesh), what the host sets on every update, and the state that lives
// between frames: the model's turn, pressed parts, the pacing and the power run.
//
// Made and used on the thread of its device's context (the main thread for the window's device). Times
// are host seconds (hostSeconds(), the controller watch's clock).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "controllers/controller_profile.h"
#include "controllers/controller_watch.h"
#include "controllers/pad_look.h"
#include "models3d/controller_kit.h"
#include "models3d/mat4.h"
#include "models3d/mesh_primitives.h"
#include "models3d/surface.h"
#include "platform/gl/framebuffer.h"
#include "platform/gl/sampler.h"

namespace tessaron {

class ModelDevice;
class UniformRing;
namespace gl {
class MultisampleTarget;
}

// A vertex buffer with the vertex array that reads it as CV records: position at location 0 (offset 0),
// normal at 1 (offset 12), texture coordinates at 2 (offset 24), stride 32, and the triangles as indices
// into it. The meshes list their triangles' corners one by one, most of them shared by several
// triangles; each distinct corner is stored once and indexed (unless made otherwise), so that a renderer that
// shades each vertex once per draw (a software one above all) shades a shared corner once rather than once a
// triangle. The triangles keep their order. The GL objects belong to the context current when it was made.
class MeshBuffer {
public:
    // A buffer holding the distinct records of `vertices` and an index for each of them in order (with
    // `indexed` false, every record as it comes, drawn in order); null when the array is empty or GL gives
    // no buffer. Thread of the current context.
    static std::shared_ptr<const MeshBuffer> make(const models3d::Vertices& vertices, bool indexed = true);
    ~MeshBuffer();
    MeshBuffer(const MeshBuffer&) = delete;
    MeshBuffer& operator=(const MeshBuffer&) = delete;
    unsigned buffer() const { return m_buffer; }
    unsigned vertexArray() const { return m_vertexArray; }
    // Draws the triangles with the vertex array bound (it stays bound). Thread of its context.
    // `coarse`: the coarse triangles where there are any (an indexed buffer that can lose a tenth of its
    // triangles and move no further than kCoarseError has them), for a frame drawn small while the model
    // moves: a software renderer pays for every triangle on the drawing thread, and shades a whole block
    // of pixels for each one however few it covers.
    void draw(bool coarse = false) const;
    // How far (mm) the coarse triangles' surface may lie from the mesh's: a fraction of a pixel of the
    // quick frames at the Controllers pane's size (a millimetre or more there).
    static constexpr float kCoarseError = 0.3f;
    int coarseCount() const { return m_coarseCount; }  // the coarse triangles' corners; 0: none

private:
    MeshBuffer() = default;
    unsigned m_buffer = 0;
    unsigned m_indexBuffer = 0;  // none: drawn in order
    unsigned m_vertexArray = 0;
    int m_count = 0;  // the corners drawn: the records given
    unsigned m_coarseIndexBuffer = 0;
    unsigned m_coarseVertexArray = 0;
    int m_coarseCount = 0;
};

// A depth texture for the shadow map: 2048 × 2048 GL_DEPTH_COMPONENT32F (smaller for the frames drawn
// while the model moves: drawn at 0.4 of the view's size, they need no more), no mipmaps.
class ShadowMap {
public:
    static constexpr int kSize = 2048;
    static constexpr int kQuickSize = 512;
    // None when GL refuses the texture. Thread of the current context.
    static std::unique_ptr<ShadowMap> make(int size = kSize);
    ~ShadowMap();
    ShadowMap(const ShadowMap&) = delete;
    ShadowMap& operator=(const ShadowMap&) = delete;
    unsigned id() const { return m_id; }
    int size() const { return m_size; }

private:
    ShadowMap() = default;
    unsigned m_id = 0;
    int m_size = kSize;
};

class ControllerRenderer : public std::enable_shared_from_this<ControllerRenderer> {
public:
    using Surface = models3d::Surface;
    using Mat4 = models3d::Mat4;
    using Vec4 = models3d::Vec4;
    using Float3 = std::array<float, 3>;

    // A depth state as a record: the frame applies it with glDepthFunc and glDepthMask.
    struct DepthState {
        bool lessOrEqual = true;  // the test: less-or-equal
        bool writes = true;
        friend bool operator==(const DepthState&, const DepthState&) = default;
    };

    // One drawable piece of the model.
    struct Mesh {
        struct Press {
            float depth = 0;  // the part's height: how far it can go in
            friend bool operator==(const Press&, const Press&) = default;
        };
        struct Fader {
            float range = 0;  // the cap's travel along y, mm
            friend bool operator==(const Fader&, const Fader&) = default;
        };
        struct Tilt {
            float hinge = 0, pivot = 0, angle = 0;  // the axis (x, z) parallel to y; radians at full travel
            friend bool operator==(const Tilt&, const Tilt&) = default;
        };
        struct Still {
            friend bool operator==(const Still&, const Still&) = default;
        };
        struct Key {
            friend bool operator==(const Key&, const Key&) = default;
        };
        // How the mesh moves when played: pressed in, sliding, tilting, not at all, or a piano key.
        using Motion = std::variant<Press, Fader, Tilt, Still, Key>;

        std::shared_ptr<const MeshBuffer> buffer;
        int count = 0;
        float material = 0;
        Float3 colour{};
        std::optional<int> part;
        Vec4 rect{};
        float corner = 0;
        float rough = 0.5f;
        float metal = 0;
        std::shared_ptr<const gl::MipTexture> texture;
        bool blended = false;
        Motion motion = Still{};
        float lift = 0;
        std::optional<Surface> surface;
        float zBase = 0;
        std::optional<Mat4> transform;
        float style = 0;
        float dome = 0.07f;
        // The vertices, kept only on a renderer without a device (geometry only), where there is no buffer.
        std::shared_ptr<const models3d::Vertices> vertices;
        // The box of the vertices in mesh coordinates: lowest x, y, z, then highest.
        std::array<float, 6> bounds{};
    };

    // What the shadow map was last drawn for.
    struct Pose {
        std::optional<std::string> built;
        Mat4 model;
        std::map<int, float> travel;
        std::map<int, std::array<float, 2>> pressedAt;
        std::map<int, double> values;
        friend bool operator==(const Pose&, const Pose&) = default;
    };

    // The case's openings the build hands to the draw.
    struct Openings {
        Vec4 screen{}, grid{}, grid2{}, spec{};
        std::array<Vec4, 3> ports{};
    };

    // The state of the screen's power mark.
    struct ScreenPower {
        float lit = 0, rings = 0, flare = 0, dotsIn = 0, dotsOut = 0, rows = 0;
        friend bool operator==(const ScreenPower&, const ScreenPower&) = default;
    };

    // The pacing's choice after a frame: paused, or a rate and whether it is a resting one.
    struct Pace {
        bool paused = false;
        int framesPerSecond = 60;
        bool resting = false;
        friend bool operator==(const Pace&, const Pace&) = default;
    };

    // How every part is lit this frame: glow and knob values by part index, the parts the power run
    // lights that are not active, and the pad looks.
    struct PartState {
        std::map<int, double> glow;
        std::map<int, double> values;
        std::set<int> flashing;
        std::map<int, PadLook> looks;
    };

    // The camera for one drawable size.
    struct CameraFrame {
        Mat4 model;           // the model's turn by yaw and tilt
        Mat4 viewProjection;  // projection × view, scaled and shifted so the model fills the view
        Vec4 eye;             // (0, 0, 12m, 0), m the profile's longer side
    };

    struct Fit {
        float scale = 1;
        std::array<float, 2> centre{};
    };

    struct PartHit {
        int index = 0;
        std::array<float, 2> point{};  // −1…1 across and up from the part's centre
        friend bool operator==(const PartHit&, const PartHit&) = default;
    };

    // A renderer for `device`, whose context must be current: none without a device, without a kit, or
    // when GL refuses a sampler. A missing compare sampler or shadow map leaves that field empty.
    static std::shared_ptr<ControllerRenderer> create(const std::shared_ptr<ModelDevice>& device);
    // A renderer without GL objects, for geometry, pacing and picking off any GL context.
    static std::shared_ptr<ControllerRenderer> withoutDevice();
    // Seams the host fills: the stage picture a screen shows (palette, time in seconds, width and height
    // in pixels → premultiplied RGBA; empty or none: no picture).
    struct Hooks {
        std::function<std::optional<gl::Image>(const std::vector<RGB>&, double, int, int)> stagePicture;
    };
    static Hooks& hooks();
    ~ControllerRenderer();
    ControllerRenderer(const ControllerRenderer&) = delete;
    ControllerRenderer& operator=(const ControllerRenderer&) = delete;

    // GL objects, all empty on a renderer made withoutDevice().
    std::shared_ptr<ModelDevice> device;
    std::shared_ptr<const ControllerKit> kit;  // opaque, blend, shadowPipeline, the studio and surface maps
    DepthState depthOn{true, true};
    DepthState depthRead{true, false};
    std::optional<DepthState> shadowDepth;
    std::optional<gl::Sampler> sampler;  // linear, mipmapped, clamped; anisotropy 8 where offered
    std::optional<gl::Sampler> tiling;   // the same, repeating
    std::optional<gl::Sampler> compare;  // linear, clamped, less-or-equal depth comparison
    std::unique_ptr<ShadowMap> shadowMap;
    std::unique_ptr<ShadowMap> quickShadowMap;  // kQuickSize, for the frames drawn while the model moves
    std::array<float, 3> lightDir{};            // unit vector along (−0.45, 0.82, 0.42)

    // The built model.
    std::vector<Mesh> meshes;
    std::optional<std::string> built;
    std::optional<ControllerProfile> profile;
    std::optional<int> screenMesh;
    Vec4 well{};
    std::array<Vec4, 3> dialOpenings{};
    Openings openings;
    Vec4 powerCut{};
    // The base height every new mesh takes: 0 at the start of a build, set per part by the part walk.
    float currentZBase = 0;

    // Inputs the host sets.
    std::optional<ControllerWatch::Weak> watch;
    std::optional<MIDIController> controller;
    std::optional<int> selected;
    std::set<int> active;
    std::function<std::map<int, PadLook>()> padLooks;
    std::function<std::optional<double>()> beats;
    std::function<std::optional<BytePixels>()> screenImage;  // the screen's picture; empty: none
    double screenRate = 24;
    float margin = 0;
    bool softShadow = false;
    float studioLights = 0;
    bool visible = true;   // the view is on screen and not covered
    bool hasView = false;  // a view shows this renderer
    bool reduceMotion = false;
    std::function<void()> requestDraw;  // draws the view once more
    // What the watch lights, handed over where the renderer draws off the main thread (the watch is the
    // main thread's): read in place of the watch when set.
    struct WatchLights {
        std::map<int, double> glow;    // by part: held notes, strikes and group strikes
        std::map<int, double> values;  // by part: the dials' and faders' values heard or turned
    };
    std::optional<WatchLights> handedLights;

    // The screen picture.
    double screenDrawn = 0;  // host seconds of the last time screenImage was asked; 0: ask at once
    int screenTurn = 0;      // the index of the screen texture written last
    std::vector<std::shared_ptr<gl::MipTexture>> screenTextures;  // none, or three of the picture's size
    std::vector<std::shared_ptr<const gl::MipTexture>> pendingMips;

    // Pacing.
    bool stirring = true;
    bool resting = false;
    bool listening = false;
    bool paused = false;
    int framesPerSecond = 60;

    std::optional<Pose> shadowPose;

    // Pressing and turning.
    std::map<int, std::array<float, 2>> pressedAt;
    std::map<int, float> travel;
    std::optional<double> travelled;
    float yaw = 0;
    float tilt = 2;
    bool held = false;

    // The power run.
    std::optional<double> bootStart;
    std::optional<std::int32_t> bootedFor;
    bool bootRises = false;
    bool booted = false;
    std::optional<double> offStart;

    bool hidden() const { return m_hidden; }

    // --- Meshes ---
    using Configure = std::function<void(Mesh&)>;
    // Appends a mesh of `vertices` with the defaults and zBase = currentZBase, then runs `configure` on
    // it. An empty array, or no buffer from GL, makes nothing. Without a device the mesh keeps a copy of
    // its vertices instead of a buffer.
    void addMesh(const models3d::Vertices& vertices, float material, Float3 colour,
                 const Configure& configure = {});
    // A recess: material 11 with the finish's metal.
    void addRecess(const models3d::Vertices& vertices, Float3 colour, const ControllerFinish& finish);
    // The base height at profile point (x, y): the highest block top − body over the blocks holding it.
    double partBase(double x, double y) const;
    // The number of LED holes round the dial of part `index`.
    int dialDots(int index) const;

    // --- Building and loading the model ---
    // Rebuilds the whole model from `fromProfile`: the paper shadow, the case (one body or its blocks) with
    // its base, back and feet, the edge parts, the own controller's openings and keys well, then every
    // part by its kind. Resets meshes, screenMesh, screenDrawn and shadowPose and fills well,
    // dialOpenings, openings and powerCut (zero where the profile has none). Reads `profile` for the part
    // bases and dial dots, so load sets it first. Thread of the device's context.
    void build(const ControllerProfile& fromProfile);
    // Takes `newProfile` and rebuilds the model only when its signature differs from the one built; the
    // view calls it on every update. The only place `built` and `profile` change.
    void load(const ControllerProfile& newProfile);
    // The current model drawn once offscreen (not live: parts stand at their targets) at host time `now`,
    // fitted to width × height points, as an image of width × scale by height × scale pixels (truncated),
    // premultiplied RGBA, top row first, clear where nothing was drawn. None without a model, a device or
    // a target of that size. Waits for the GPU; leaves the GL state as it found it. Thread of the device's
    // context.
    std::optional<gl::Image> still(double now, double width, double height, double scale);

    // --- Camera, placement and picking ---
    CameraFrame camera(float width, float height) const;
    Fit fitBox(const ControllerProfile* forProfile, const Mat4& matrix, float w, float boxMargin, float h,
               float fillAcross, float fillUp) const;
    Mat4 meshModel(const Mesh& mesh, const CameraFrame& frame, const std::map<int, double>& values) const;
    Mat4 lightMatrix(float halfSize) const;
    std::optional<PartHit> partHit(std::array<float, 2> point, float width, float height) const;
    std::optional<std::array<double, 2>> screenHit(std::array<float, 2> point, float width,
                                                   float height) const;

    // --- The screen picture ---
    // Asks screenImage for a new picture when the rate allows, copies it into the next of the three
    // screen textures, makes its mipmaps and puts it on the screen mesh. Thread of the device's context.
    void refreshScreen();

    // --- Part lights ---
    // Works out this frame's part lights at host time `now` and moves the press travel on (straight to
    // its targets when not `live`); a live frame also adds the beat pulse and rewrites `stirring`.
    PartState partState(double now, bool live);

    // --- The frame ---
    // What the last frames drew, counted for tests: shadow passes so far (of the full map, and of the quick
    // one), and the materials drawn by the last main pass in their order (the selection ring as 16).
    int shadowPasses = 0;
    int quickShadowPasses = 0;
    std::vector<float> lastDrawn;
    // Main passes drawn again only where draws changed (the screen's picture, a pad's light), and the
    // boxes the last of them was drawn again in.
    int partialPasses = 0;
    int partialBoxes = 0;
    // A pass of the last frame measured for a bench: its name ("shadow map", "paper shadow", "opaque",
    // "key halos", "prints and lights", "glass", "ring"), milliseconds from its first call until the GPU
    // finished it, and the fragments shaded for it (0 where the driver does not count them).
    struct PassTime {
        std::string name;
        double milliseconds = 0;
        long long fragments = 0;
    };
    // When set, each frame waits for the GPU after every pass and puts the passes' times here (cleared at
    // the start of the frame). A bench's tool: it stalls the pipeline.
    std::vector<PassTime>* passTimes = nullptr;
    // When set, called between the draws of a full frame once those since the last call (or the frame's
    // start) may have covered kScenePixels of its target (by their boxes; the shadow map's texels count a
    // quarter, their shading being cheap). A renderer on a thread of its own finishes the driver's work
    // there: a software driver rasterises the work of every context of a display in turn, in the order
    // flushed, and the other threads drawing there would otherwise wait for the whole of a large frame.
    std::function<void()> sceneBreak;
    static constexpr double kScenePixels = 200000;
    std::shared_ptr<gl::MultisampleTarget>
        frameTarget;  // the renderer's own target, made at the frame's size
    // While the model turns or eases back, the view's frames are drawn smaller, into this target (one
    // sample a pixel), with the quick shadow map, and shown scaled up; the full frame follows once it rests.
    // `quickScale` is the quick frame's size over the full one's, across and up (0.4: a sixth of the pixels,
    // what a software renderer draws at 20 frames a second and more at the Controllers pane's size); 1 draws
    // every frame full.
    std::shared_ptr<gl::MultisampleTarget> quickTarget;
    // The quick target of the frame before, drawn into again by the frame after this one: quick frames
    // take the two in turn, so that a frame can be read back while the next is drawn into the other.
    std::shared_ptr<gl::MultisampleTarget> quickSpare;
    float quickScale = 0.4f;
    int quickFrames = 0;  // quick frames drawn so far, counted for tests
    // How far (degrees) the model may turn from the pose its quick shadow map was drawn at before a quick
    // frame draws the map again.
    static constexpr float kQuickShadowTurn = 6;
    // The target the view's last frame was drawn into (frameTarget or quickTarget), to resolve and show;
    // null before the first.
    gl::MultisampleTarget* shownTarget() const { return m_shown; }
    // Unless held, eases the turn one frame back to rest (the nearest half turn for a model with a back).
    void easeToRest();
    // The three softboxes as six vectors (centre and brightness, facing and fall), placed where the
    // camera sees them mirrored in the model's face, top edge and left side.
    std::vector<Vec4> placeSoftboxes(const CameraFrame& frame) const;
    // The selection ring's record and vertices for the selected part; none when nothing is selected or
    // a knob of an inked finish is (its pointer lights instead).
    std::optional<std::pair<Mesh, models3d::Vertices>> selectionRing() const;
    // Draws one frame into `into` at host time `now`: pending mipmaps, the part lights, the shadow map
    // when the pose changed, then the meshes in their groups and the selection ring. Leaves the GL
    // bindings and state as it found them. Thread of the device's context.
    void encodeFrame(gl::MultisampleTarget& into, double now, bool live, int width, int height);
    // One live frame of the view into `frameTarget` (made or remade at width × height), or, while the turn
    // changes from the frame before, into `quickTarget`: easing, the screen picture, the frame and the
    // pacing.
    void drawFrame(double now, int width, int height);

    // --- Pacing and the power run ---
    // Chooses the next rate after a drawn frame, arming the watch's observation when coming to rest.
    Pace pace();
    // Back to 60 frames a second when something changed.
    void wake();
    void setHidden(bool hide);
    void boot(std::optional<std::int32_t> id, bool rises);
    void powerOff();
    std::optional<double> bootAge() const;
    std::optional<double> offAge() const;
    bool dormant() const;
    std::array<float, 2> powerMotion() const;  // (drop, swell)
    float landingPress() const;
    std::optional<ScreenPower> screenPower() const;

private:
    // What the last main pass drew, for the next pass to compare with: its target and size, and each
    // draw's state, maps, picture and uniforms as bytes.
    const gl::MultisampleTarget* m_passTarget = nullptr;
    int m_passWidth = 0;
    int m_passHeight = 0;
    std::vector<std::uint8_t> m_passKey;
    std::uint64_t m_passShadow = 0;  // the shadow map's version it was shaded with
    // The shadow map as last drawn: each caster's light matrix by mesh (none for a mesh that casts no
    // shadow), and its version, counting its changes.
    std::vector<std::optional<Mat4>> m_shadowCasters;
    std::uint64_t m_shadowVersion = 0;
    // The quick frames: whether the frame being encoded is one, the pose the quick shadow map was drawn
    // for, the turn (yaw, tilt) of the view's last frame, and the target it went into.
    bool m_quick = false;
    std::optional<Pose> m_quickShadowPose;
    std::optional<std::array<float, 2>> m_drawnTurn;
    gl::MultisampleTarget* m_shown = nullptr;

    ControllerRenderer();
    void observeWatch();
    void forgetObservation();

    bool m_hidden = false;
    std::shared_ptr<UniformRing> m_ring;
    std::shared_ptr<UniformRing> m_shadowRing;  // the shadow pass's blocks
    struct Observation {
        ControllerWatch::Weak watch;
        std::uint64_t held = 0, struck = 0, values = 0;
    };
    std::optional<Observation> m_observation;
};

// Sets the finish of a printed panel: its rect and picture, the finish's metal, and a roughness and
// scanned surface by the finish.
void applyFaceFinish(ControllerRenderer::Mesh& mesh, std::shared_ptr<const gl::MipTexture> texture,
                     const ControllerFinish& finish, ControllerRenderer::Vec4 rect);

// What a model drawn from `profile` shows, as one string compared for equality: the model's name, the
// number of parts, the width, the body and live colours, and per part its job, label, kind and keys.
// Frames, the form and the other colours are left out: changing only those keeps the model.
std::string modelSignature(const ControllerProfile& profile);

// What `watch` lights on a model of `profile` standing for controller `id` at host time `now`. Main
// thread (the watch's).
ControllerRenderer::WatchLights watchLights(const ControllerWatch& watch, const ControllerProfile& profile,
                                            std::int32_t id, double now);

// The index of the last lit LED of `count` for value `value` (0…1): −1 when v ≤ 0.0005.
int litDot(int count, double value);

}  // namespace tessaron
