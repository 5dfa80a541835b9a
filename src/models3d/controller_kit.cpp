// The kit's cache, its GL half and the prewarm. The pixels are made in controller_kit_pixels.cpp.
//
// The cache keeps a kit for each device: the window's and a worker's draw side by side without making
// their kits again in turn. A kit's GL objects may only be deleted in its own device's context, so a
// device going away drops its kit from the cache, with its context current.
#include "models3d/controller_kit.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <utility>

#include "models3d/controller_kit_lock.h"
#include "models3d/controller_renderer.h"
#include "models3d/controller_shader.h"
#include "models3d/model_device.h"
#include "models3d/room_thread.h"
#include "models3d/upload_image.h"
#include "platform/core/clock.h"
#include "platform/core/main_queue.h"
#include "platform/core/serial_queue.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/multisample_target.h"
#include "platform/gl/offscreen_context.h"
#include "platform/gl/shared_context.h"
#include "platform/store/defaults.h"
#include "platform/store/settings_keys.h"

namespace tessaron {
namespace {

// Each device's kit (or none, when its last build failed) by the device's id. Guarded by kitLock().
std::map<std::uint64_t, std::shared_ptr<const ControllerKit>>& cached() {
    static auto* kits = new std::map<std::uint64_t, std::shared_ptr<const ControllerKit>>();
    return *kits;
}

SerialQueue& kitQueue() {
    static SerialQueue queue("tessaron.kit");
    return queue;
}

// Set by endPrewarm(): the prewarm's steps check it.
std::atomic<bool> g_prewarmEnded{false};
// The device whose kit the worker is making in its worker context; 0: none.
std::atomic<std::uint64_t> g_preparingFor{0};

// The own controller's first frames, as a view draws them, with every program the view would make:
// turning and at rest, and with the selection ring. False when ended on the way.
bool drawOwnController(ControllerRenderer& renderer, const std::function<bool()>& ended) {
    renderer.margin = 16;
    renderer.softShadow = true;
    renderer.studioLights = 1;
    renderer.load(ControllerProfile::own(Theme::paper()));
    for (const ControllerRenderer::Mesh& mesh : renderer.meshes) {
        if (ended()) return false;
        renderer.kit->makeMaterialProgram(static_cast<int>(mesh.material));
    }
    double now = hostSeconds();
    constexpr int kWidth = 96, kHeight = 64;
    if (ended()) return false;
    renderer.drawFrame(now, kWidth, kHeight);
    renderer.yaw = 8;  // a turning frame: the quick target and shadow map
    if (ended()) return false;
    renderer.drawFrame(now += 1.0 / 60, kWidth, kHeight);
    renderer.selected = 0;  // the selection ring's blend
    if (ended()) return false;
    renderer.drawFrame(now += 1.0 / 60, kWidth, kHeight);
    glFinish();
    return true;
}

// An 8-bit scan as a texture with room for its mip chain, or none when it cannot be uploaded.
std::optional<gl::MipTexture> scanTexture(const BytePixels& scan) {
    if (scan.width < 1 || scan.height < 1) return std::nullopt;
    gl::MipTexture texture(scan.width, scan.height, gl::TextureFormat::rgba8);
    const ImageBytes image{
        .width = scan.width, .height = scan.height, .pixels = scan.rgba.data(), .size = scan.rgba.size()};
    if (!uploadImage(texture, image)) return std::nullopt;
    return texture;
}

// Makes the kit of the application's device `device` in its worker context, with the program of every
// material the own controller draws with, unless a kit is cached for it (made by the device's own thread,
// which may be drawing with it) or the context cannot be made current. Draws nothing: the driver keeps
// the pipeline variants it compiles for each context apart, so frames drawn here would spare the
// device's context none of its own.
void prepareInWorker(const std::shared_ptr<ModelDevice>& device, const std::function<bool()>& ended) {
    const std::shared_ptr<gl::SharedContext> context = device->workerContext();
    if (!context) return;
    {
        const std::lock_guard lock(models3d::kitLock());
        if (cached().count(device->id()) > 0) return;
    }
    if (!context->makeCurrent()) return;
    if (const std::shared_ptr<const ControllerKit> kit = ControllerKit::shared(device); kit && !ended()) {
        const std::shared_ptr<ControllerRenderer> model = ControllerRenderer::withoutDevice();
        model->load(ControllerProfile::own(Theme::paper()));
        for (const ControllerRenderer::Mesh& mesh : model->meshes) {
            if (ended()) break;
            kit->makeMaterialProgram(static_cast<int>(mesh.material));
        }
    }
    glFinish();  // the objects complete before the device's thread draws with them
    context->releaseCurrent();
}

}  // namespace

void ControllerPipeline::apply() const {
    if (program) program->use();
    if (blending == Blending::premultiplied) {
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    const GLboolean colour = writesColour ? GL_TRUE : GL_FALSE;
    glColorMask(colour, colour, colour, colour);
}

ControllerKit::Hooks& ControllerKit::hooks() {
    static Hooks hooks;
    return hooks;
}

std::shared_ptr<const ControllerKit> ControllerKit::shared(const std::shared_ptr<ModelDevice>& device) {
    if (!device) return nullptr;
    const std::lock_guard lock(models3d::kitLock());
    std::shared_ptr<const ControllerKit>& slot = cached()[device->id()];
    if (slot) return slot;
    slot = build(device);
    if (slot) Defaults::standard().set(settings::controllersDrawn, true);
    return slot;
}

void ControllerKit::forgetDevice(std::uint64_t id) {
    std::shared_ptr<const ControllerKit> dropped;  // let go after the lock, its context current here
    const std::lock_guard lock(models3d::kitLock());
    const auto found = cached().find(id);
    if (found == cached().end()) return;
    dropped = std::move(found->second);
    cached().erase(found);
}

void ControllerKit::prewarm(bool onlyIfDrawn, double delay) {
    if (g_prewarmEnded || !ModelDevice::shared()) return;
    if (onlyIfDrawn && !Defaults::standard().get(settings::controllersDrawn)) return;
    MainQueue::shared().postAfter(delay, [] {
        if (g_prewarmEnded) return;
        // The views draw on the room thread, with its own device: its kit is made there, and the own
        // controller drawn once, so that the driver compiles the pipeline variants of the room's context
        // before a view's first frames need them (seconds). The window waits for none of it.
        if (const std::shared_ptr<RoomThread> room = RoomThread::shared()) {
            room->post([room = room.get()] {
                const auto ended = [] { return g_prewarmEnded.load(); };
                if (ended()) return;
                if (const std::shared_ptr<ControllerRenderer> renderer =
                        ControllerRenderer::create(room->device()))
                    drawOwnController(*renderer, ended);
            });
            return;
        }
        const std::shared_ptr<ModelDevice> app = ModelDevice::shared();
        if (app && app->workerContext()) {
            const std::lock_guard lock(models3d::kitLock());
            if (cached().count(app->id()) == 0) g_preparingFor = app->id();
        }
        kitQueue().async([app] {
            const auto ended = [] { return g_prewarmEnded.load(); };
            if (app && g_preparingFor == app->id()) {
                prepareInWorker(app, ended);
                g_preparingFor = 0;
                MainQueue::shared().post([] {});  // a frame for the views waiting on it
                return;
            }
            // Without a worker context: the worker draws the bake in a context of its own and keeps
            // only the pixels, then a model's frames there, whose programs and pipeline states the
            // driver's shader cache then holds for the window's.
            const std::unique_ptr<gl::OffscreenContext> context = gl::OffscreenContext::create();
            if (!context || ended() || !pixels() || ended()) return;
            std::shared_ptr<ModelDevice> device = ModelDevice::make();
            if (!device) return;
            {
                const std::shared_ptr<ControllerRenderer> renderer = ControllerRenderer::create(device);
                if (!renderer || ended()) return;
                drawOwnController(*renderer, ended);
            }
            device.reset();  // the kit's objects go while the context is current
        });
    });
}

bool ControllerKit::preparing(const ModelDevice& device) { return g_preparingFor == device.id(); }

void ControllerKit::endPrewarm() {
    g_prewarmEnded = true;
    kitQueue().stop();
    g_preparingFor = 0;  // a preparation never begun never will
}

const gl::Program& ControllerKit::programFor(int material) const {
    return m_materialPrograms.programFor(material, *opaque.program);
}

bool ControllerKit::triedMaterialProgram(int material) const { return m_materialPrograms.tried(material); }

void ControllerKit::makeMaterialProgram(int material) const {
    m_materialPrograms.make(material, [material] {
        return models3d::buildControllerProgram(models3d::ControllerProgram::main, hooks().file, material);
    });
}

std::shared_ptr<ControllerKit> ControllerKit::build(const std::shared_ptr<ModelDevice>& device) {
    const auto& file = hooks().file;
    std::optional<gl::Program> program =
        models3d::buildControllerProgram(models3d::ControllerProgram::main, file);
    if (!program) return nullptr;
    const std::shared_ptr<const Pixels> made = pixels();
    if (!made) return nullptr;

    std::shared_ptr<ControllerKit> kit(new ControllerKit());
    kit->deviceId = device->id();
    const auto main = std::make_shared<const gl::Program>(std::move(*program));
    const int samples = std::min(4, gl::MultisampleTarget::largestSamples());
    kit->opaque = {.program = main, .blending = ControllerPipeline::Blending::none, .samples = samples};
    kit->blend = {
        .program = main, .blending = ControllerPipeline::Blending::premultiplied, .samples = samples};

    const FloatPixels& studio = made->studio;
    kit->studioMap.emplace(studio.width, studio.height, gl::TextureFormat::rgba16f);
    kit->studioMap->upload(0, studio.rgba.data());
    kit->studioMap->generateMipmaps();
    kit->studioBlurred.emplace(kBakedWidth, kBakedHeight, gl::TextureFormat::rgba16f, kBakedLevels);
    for (int level = 0; level < kBakedLevels; ++level)
        kit->studioBlurred->upload(level, made->baked[static_cast<std::size_t>(level)].rgba.data());

    for (models3d::Surface surface : models3d::kAllSurfaces) {
        std::vector<gl::MipTexture> maps;
        for (const char* kind : {"-normal", "-rough"}) {
            const auto scan = made->scans.find(std::string(models3d::resourceBaseName(surface)) + kind);
            if (scan == made->scans.end()) continue;
            if (std::optional<gl::MipTexture> texture = scanTexture(scan->second))
                maps.push_back(std::move(*texture));
        }
        if (maps.size() != 2) return nullptr;
        kit->surfaceMaps.emplace(surface, std::move(maps));
    }
    if (const auto colour = made->scans.find("galv-color"); colour != made->scans.end())
        kit->galvanizedColour = scanTexture(colour->second);
    for (auto& [surface, maps] : kit->surfaceMaps)
        for (gl::MipTexture& map : maps) map.generateMipmaps();
    if (kit->galvanizedColour) kit->galvanizedColour->generateMipmaps();

    if (std::optional<gl::Program> shadow =
            models3d::buildControllerProgram(models3d::ControllerProgram::shadow, file)) {
        kit->shadowPipeline = ControllerPipeline{
            .program = std::make_shared<const gl::Program>(std::move(*shadow)), .writesColour = false};
    }
    return kit;
}

}  // namespace tessaron
