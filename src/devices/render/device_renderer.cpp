// The device renderer's set-up, its parts built into GL objects, and one part's draw.
#include "devices/render/device_renderer.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <set>

#include "devices/render/device_kit.h"
#include "devices/render/device_mesh.h"
#include "devices/render/device_parts.h"
#include "devices/render/device_printed_pictures.h"
#include "devices/render/device_uniform_ring.h"
#include "models3d/controller_renderer.h"
#include "models3d/model_device.h"
#include "models3d/upload_image.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/mip_texture.h"
#include "platform/gl/multisample_target.h"
#include "platform/gl/texture.h"
#include "platform/gl/uniform_buffer.h"

namespace tessaron {
namespace {

// Each failure is written once: galleries and cards make many renderers that would fail alike.
void logOnce(const std::string& failure) {
    // The lock matters because prewarm runs create() on a worker thread while the main thread may
    // be making renderers too. The set lasts as long as the process, so a text that has been
    // written stays silent from then on.
    static std::mutex lock;
    static std::set<std::string> written;
    const std::lock_guard guard(lock);
    if (written.insert(failure).second) logLine(LogLevel::error, "device renderer: " + failure);
}

// The box of a mesh's corners; all zero for none.
std::array<float, 6> boundsOf(const DeviceMesh& mesh) {
    // The box starts from the first vertex, which an empty mesh does not have. Starting from zero
    // instead would stretch the box of a mesh lying between x 2 and 5 back to the origin.
    if (mesh.empty()) return {};
    std::array<float, 6> b{mesh[0].px, mesh[0].py, mesh[0].pz, mesh[0].px, mesh[0].py, mesh[0].pz};
    for (const MV& v : mesh) {
        b[0] = std::min(b[0], v.px), b[1] = std::min(b[1], v.py), b[2] = std::min(b[2], v.pz);
        b[3] = std::max(b[3], v.px), b[4] = std::max(b[4], v.py), b[5] = std::max(b[5], v.pz);
    }
    return b;
}

}  // namespace

// One set of hooks serves every renderer in the process, so a test that sets one must clear it
// again.
DeviceRenderer::Hooks& DeviceRenderer::hooks() {
    static Hooks hooks;
    return hooks;
}

DeviceRenderer::Setup DeviceRenderer::create(const std::shared_ptr<ModelDevice>& device) {
    Setup setup;
    // The kit comes first as it is the step that can report a failure: its text lands in
    // setup.failure and the renderer stays null, which is how callers tell.
    std::shared_ptr<const DeviceKit> kit = DeviceKit::shared(device, &setup.failure);
    if (!kit) {
        logOnce(setup.failure);
        return setup;
    }
    // The constructor is private, so std::make_unique could not reach it.
    std::unique_ptr<DeviceRenderer> renderer(new DeviceRenderer());
    renderer->m_device = device;
    renderer->m_kit = std::move(kit);
    renderer->clock = [] { return hostSeconds(); };
    renderer->pictures = std::make_shared<PrintedDevicePictures>();
    renderer->m_uniforms = std::make_unique<gl::UniformBuffer>(sizeof(device::U));
    renderer->m_ring = std::make_unique<DeviceUniformRing>();
    setup.renderer = std::move(renderer);
    return setup;
}

// Defined here because the header only forward-declares the types behind the unique_ptr members,
// and destroying those needs the complete types.
DeviceRenderer::~DeviceRenderer() = default;

std::set<int> DeviceRenderer::prewarm(const std::shared_ptr<ModelDevice>& device) {
    std::set<int> made;
    Setup setup = create(device);
    if (!setup.renderer) return made;
    DeviceRenderer& renderer = *setup.renderer;
    // Set before apply() so that no swap or sweep is left running and the parts exist for the loop
    // below.
    renderer.reduceMotion = true;
    renderer.apply(DeviceLook{});
    for (const Part& part : renderer.parts) {
        // The code is stored as a float; adding a half before the cast rounds it, so 6.9999 gives
        // 7 where a bare cast would give 6.
        const int material = static_cast<int>(part.material + 0.5f);
        // The programs are made here one by one because a drawn frame makes at most one, so the
        // two frames below could not cover them.
        renderer.m_kit->makeMaterialProgram(material);
        if (renderer.hasTurningVariant(material)) renderer.m_kit->makeMaterialProgram(material, true);
        made.insert(material);
    }
    // The floor is kept outside parts, so the loop misses it. It has no turning variant.
    if (renderer.ground) {
        const int material = static_cast<int>(renderer.ground->material + 0.5f);
        renderer.m_kit->makeMaterialProgram(material);
        made.insert(material);
    }
    constexpr int kWidth = 96, kHeight = 64;
    renderer.draw(nullptr, kWidth, kHeight, 1, true);
    renderer.yaw += 8;  // a turning frame: the quick target
    renderer.draw(nullptr, kWidth, kHeight, 1, true);
    // Waits until the driver has carried out both frames, so that prewarm does not return with
    // their work still queued.
    glFinish();
    return made;
}

std::shared_ptr<const gl::MipTexture> DeviceRenderer::pictureTexture(const DevicePicture& picture) {
    if (picture.width < 1 || picture.height < 1) return nullptr;
    auto texture = std::make_shared<gl::MipTexture>(picture.width, picture.height, gl::TextureFormat::rgba8);
    // The record points into the picture's own bytes, so the picture must outlive the upload. The
    // premultiplied flag matches what the canvas draws.
    const ImageBytes image{.width = picture.width,
                           .height = picture.height,
                           .pixels = picture.rgba.data(),
                           .size = picture.rgba.size(),
                           .premultiplied = true};
    if (!uploadImage(*texture, image)) return nullptr;
    // The smaller levels are computed from the uploaded one, so this has to follow the upload.
    texture->generateMipmaps();
    return texture;
}

void DeviceRenderer::buildParts(const DeviceLook& newLook) {
    // The old parts go first and the new ones gather in a local list, so an early return leaves
    // parts empty and both screen indices unset. The look is recorded even then.
    parts.clear();
    readoutPart.reset();
    stagePart.reset();
    look = newLook;
    DevicePlan plan = planDevice(newLook, studio, live());
    geometry = plan.geometry;
    // A picture that was not drawn becomes a null texture, for which drawBound binds the kit's
    // blank one.
    auto picture = [&](const std::optional<DevicePicture>& drawn) -> std::shared_ptr<const gl::MipTexture> {
        return drawn ? pictureTexture(*drawn) : nullptr;
    };
    auto screenPlace = [&](DeviceGeometry::Screen kind) {
        for (const DeviceGeometry::ScreenPlace& s : geometry.screens)
            if (s.kind == kind) return s;
        return DeviceGeometry::ScreenPlace{};
    };
    std::vector<Part> built;
    built.reserve(plan.parts.size());
    for (std::size_t i = 0; i < plan.parts.size(); ++i) {
        const DevicePartPlan& p = plan.parts[i];
        Part part{.buffer = nullptr,
                  .count = static_cast<int>(p.mesh.size()),
                  .material = static_cast<float>(static_cast<int>(p.material)),
                  .base = p.base,
                  .accent = p.accent,
                  .texture = nullptr,
                  .glass = p.glass,
                  .spin = p.spin,
                  .quickBuffer = nullptr,
                  .quickCount = 0,
                  .quickCulled = false,
                  .bounds = boundsOf(p.mesh)};
        const bool refused = hooks().refuseBuffer && hooks().refuseBuffer(i);
        // A piece without vertices is no failure. It still takes its place in the list, because
        // stagePart and readoutPart are indices into the plan's order, and drawBound skips it for
        // want of a buffer.
        if (!p.mesh.empty()) {
            part.buffer = refused ? nullptr : MeshBuffer::make(p.mesh, false);
            if (!part.buffer) {
                // Without its vertices the device cannot be drawn whole: draw nothing rather than a part.
                logOnce("a vertex buffer was refused; the device is not drawn");
                ground.reset();
                return;
            }
        }
        // The quick mesh (the full one where the piece has no coarser one) is wound to face out, so that a
        // turning frame shades none of the faces turned away: the case is closed, so those are hidden.
        // Without it a piece draws its full mesh, culling nothing.
        if (const std::optional<DeviceMesh> wound = facingOut(p.quick.empty() ? p.mesh : p.quick);
            wound && !wound->empty() && (part.quickBuffer = MeshBuffer::make(*wound, false))) {
            part.quickCount = static_cast<int>(wound->size());
            part.quickCulled = true;
        } else if (!p.quick.empty() && (part.quickBuffer = MeshBuffer::make(p.quick, false))) {
            // This mesh could not be wound to face out, so quickCulled stays false: culling it
            // might drop faces that look at the camera.
            part.quickCount = static_cast<int>(p.quick.size());
        }
        switch (p.picture) {
            case DevicePartPlan::Picture::none:
                break;
            case DevicePartPlan::Picture::backPrint:
                if (pictures)
                    part.texture = picture(pictures->backPrint(geometry.size.width, geometry.size.height));
                break;
            case DevicePartPlan::Picture::stageStill:
                if (pictures) {
                    // hx and hy are half extents, hence the doubling for the picture's full size
                    // in points.
                    const DeviceGeometry::ScreenPlace s = screenPlace(DeviceGeometry::Screen::stage);
                    part.texture = picture(pictures->stageStill(newLook.finish, 2 * s.hx, 2 * s.hy));
                }
                break;
            case DevicePartPlan::Picture::liveStage:
                break;  // drawn from liveTexture

            case DevicePartPlan::Picture::readout:
                // The readout is drawn for the geometry taken from this plan, so geometry must be
                // set before the loop.
                if (readout) part.texture = picture(readout(geometry));
                break;
            case DevicePartPlan::Picture::keyTop:
                if (pictures) part.texture = picture(pictures->keyTop(p.keyPrint));
                break;
        }
        built.push_back(std::move(part));
    }
    Part floor{.buffer = MeshBuffer::make(plan.ground.mesh, false),
               .count = static_cast<int>(plan.ground.mesh.size()),
               .material = static_cast<float>(static_cast<int>(device::Material::ground)),
               .base = plan.ground.base,
               .accent = {},
               .texture = nullptr,
               .glass = false,
               .spin = false,
               .quickBuffer = nullptr,
               .quickCount = 0,
               .quickCulled = false,
               .bounds = boundsOf(plan.ground.mesh)};
    // A refused floor also throws away the finished pieces, as the list has not been moved into
    // parts yet.
    if (!floor.buffer) {
        logOnce("a vertex buffer was refused; the device is not drawn");
        ground.reset();
        return;
    }
    // The list and the indices into it change together, once nothing more can fail.
    parts = std::move(built);
    stagePart = plan.stagePart;
    readoutPart = plan.readoutPart;
    ground = std::move(floor);
}

void DeviceRenderer::drawPart(const Part& part, const device::U& u) {
    if (!part.buffer || part.count < 1) return;
    // This one buffer is rewritten for each drawPart call, so it must be filled and bound before
    // the draw that reads it.
    m_uniforms->update(&u, sizeof(u));
    m_uniforms->bind(device::kBindingU);
    drawBound(part, static_cast<int>(u.params[0] + 0.5f));  // the material as the shader reads it
}

bool DeviceRenderer::hasTurningVariant(int material) const {
    using device::Material;
    return turningPrograms && material != static_cast<int>(Material::screen) &&
           material != static_cast<int>(Material::glass) && material != static_cast<int>(Material::ground);
}

void DeviceRenderer::drawBound(const Part& part, int material) {
    if (!part.buffer || part.count < 1) return;
    // The flag is spent by the first untried material, which spreads the making of programs over
    // several frames. A material tried before is not tried again, and programFor picks what to
    // draw with either way.
    if (m_mayMakeProgram && !m_kit->triedMaterialProgram(material)) {
        m_kit->makeMaterialProgram(material);
        m_mayMakeProgram = false;
    }
    m_kit->programFor(material, turningProgram(material)).use();
    m_kit->bindShared();
    // A screen part is live when its accent's third value is above zero. If no live texture has
    // been set yet, it falls back to its own picture or the blank one.
    const bool live =
        part.material == static_cast<float>(static_cast<int>(device::Material::screen)) && part.accent[2] > 0;
    if (live && liveTexture) {
        liveTexture->bind(device::kUnitPicture);
    } else {
        (part.texture ? *part.texture : m_kit->blank).bind(device::kUnitPicture);
    }
    (live ? m_kit->clampSampler : m_kit->sampler).bind(device::kUnitPicture);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    const bool quick = m_quick && part.quickBuffer && part.quickCount > 0;
    // Culling is right only for a mesh wound outward, counter-clockwise seen from the front. The
    // full mesh and an unwound quick mesh draw both sides.
    if (quick && part.quickCulled) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
    } else {
        glDisable(GL_CULL_FACE);
    }
    // Glass leaves depth unwritten so that it does not hide glass drawn after it. Alpha has its
    // own blend factors to add up as coverage: 0.25 over 0.5 gives 0.25 + 0.5 × 0.75 = 0.625,
    // where the colour factors would give 0.4375.
    if (part.glass) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
    } else {
        // An opaque part's alpha decides which samples it covers, and the mask keeps that value
        // out of the target, whose alpha stays as it was.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    if (quick)
        part.quickBuffer->draw();
    else
        part.buffer->draw();
    glBindVertexArray(0);
    glDisable(GL_CULL_FACE);
    // Both masks must be open again before the next frame, since glClear obeys them: a depth mask
    // left shut by glass would keep the old depth in place.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    glDisable(GL_BLEND);
}

// The renderer owns the target, so a pointer from an earlier call dangles once another size is
// asked for. After a failed make m_target is null, and the next call tries again.
gl::MultisampleTarget* DeviceRenderer::target(int width, int height) {
    if (!m_target || m_target->width() != width || m_target->height() != height)
        m_target = gl::MultisampleTarget::make(width, height, 4);
    return m_target.get();
}

}  // namespace tessaron
