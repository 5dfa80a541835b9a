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
#include <string>
#include <vector>

#include "devices/render/device_geometry.h"
#include "devices/render/device_look.h"
#include "devices/render/device_pictures.h"
#include "devices/render/device_shader.h"

namespace tessaron {

class DeviceKit;
class MeshBuffer;
class ModelDevice;
class StageRenderer;
namespace gl {
class MipTexture;
class MultisampleTarget;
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
    void drawPart(const Part& part, const device::U& u) const;

    // The multisampled target of `width` × `height` pixels (4 samples, RGBA8 and 32-bit float depth),
    // remade when the size changes; null when it cannot be had.
    gl::MultisampleTarget* target(int width, int height);

    const DeviceKit& kit() const { return *m_kit; }

    // State the parts builder writes and the frame reads.
    std::vector<Part> parts;                 // in draw order
    std::optional<std::size_t> readoutPart;  // the readout screen's picture
    std::optional<std::size_t> stagePart;    // the stage screen's picture
    std::optional<Part> ground;              // the floor
    DeviceGeometry geometry{MiniLayout::portrait, StageShape::window};
    std::optional<DeviceLook> look;  // the look the parts were built from

    // What the parts are built with.
    DeviceStudio studio = DeviceStudio::lightStudio();
    std::shared_ptr<DevicePictures> pictures;  // draws key tops, the back print, the stage still
    std::function<std::optional<DevicePicture>(const DeviceGeometry&)> readout = [](const DeviceGeometry&) {
        return std::optional<DevicePicture>();
    };
    std::shared_ptr<StageRenderer> liveStage;           // feeds the stage screen; none shows the still
    std::shared_ptr<const gl::MipTexture> liveTexture;  // the live stage's picture

private:
    DeviceRenderer() = default;
    std::shared_ptr<ModelDevice> m_device;
    std::shared_ptr<const DeviceKit> m_kit;
    std::unique_ptr<gl::UniformBuffer> m_uniforms;
    std::unique_ptr<gl::MultisampleTarget> m_target;
};

}  // namespace tessaron
