#include "device_views/device_view.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

#include "app/stage_model.h"
#include "device_views/device_hit.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "models3d/model_device.h"
#include "models3d/room_thread.h"
#include "models3d_views/model_window.h"
#include "platform/core/clock.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/mip_texture.h"
#include "platform/gl/multisample_target.h"
#include "platform/gl/texture.h"
#include "platform/window/window_host.h"
#include "stage/stage_renderer.h"

namespace tessaron {
namespace {

// A mirror stage renderer with the stage model it draws from, which must outlive it.
struct DeviceMirrorStage {
    std::unique_ptr<StageRenderer::Model> model;
    std::unique_ptr<StageRenderer> stage;
};

// What the view keeps under its id: the device's input and renderer, its cursor and the wheel.
struct DeviceViewState {
    DeviceTurnView turn;
    bool set = false;
    double drawnAt = 0;
    bool pictured = false;
    unsigned picture = 0;                // the room's last finished picture
    std::optional<WindowCursor> cursor;  // pushed onto the window's stack
    // Where the pointer was over the view and the view's size, for the wheel between frames.
    DeviceTurnView::Point pointer{};
    ImVec2 size{};
    bool ctrl = false;
    bool hovered = false;
    ScrollNudgeLink wheel;

    ~DeviceViewState() {
        if (cursor) ModelWindow::popCursor();
    }
    void showCursor(std::optional<WindowCursor> wanted) {
        if (wanted == cursor) return;
        if (cursor) ModelWindow::popCursor();
        cursor = wanted;
        if (cursor) ModelWindow::pushCursor(*cursor);
    }
};

// Where the live stage screens take their programs from (setLiveStagePrograms).
std::function<const StageRenderer*()>& liveStagePrograms() {
    static std::function<const StageRenderer*()> from;
    return from;
}

// A mirror of `model`'s live stage, drawing with the programs of the renderer setLiveStagePrograms gives
// where there is one: the window's stage has built them and drawn with them on this context already.
std::shared_ptr<DeviceMirrorStage> makeMirror(AppModel& model) {
    auto mirror = std::make_shared<DeviceMirrorStage>();
    mirror->model = makeStageModel(model);
    const StageRenderer* programs = liveStagePrograms() ? liveStagePrograms()() : nullptr;
    mirror->stage =
        programs ? std::make_unique<StageRenderer>(*mirror->model, StageRenderer::Mode::mirror(), *programs)
                 : std::make_unique<StageRenderer>(*mirror->model, StageRenderer::Mode::mirror());
    return mirror;
}

DeviceViewState& deviceViewState(const char* id) {
    return KitContext::current().state<DeviceViewState>(ImGui::GetID(id));
}

// Snaps a card turn released at `yaw` to 0°, 180°, 270° or 360° (not 90°) when within 7° of one.
float snappedCardYaw(float yaw) {
    const float m = std::fmod(std::fmod(yaw, 360.0f) + 360.0f, 360.0f);
    for (const float angle : {0.0f, 180.0f, 270.0f, 360.0f}) {
        if (std::abs(angle - m) <= 7) return yaw + (angle - m);
    }
    return yaw;
}

// Draws the live stage on the window's thread (the stage reads the model) into the view's texture, at
// the stage screen's size as the room's last frame planned it, while the screen faces the camera, and
// hands the pixels of the picture drawn for the frame before to `frame`: the room's context shares no
// textures with the window's, so the room puts them into one of its own, which its renderer shows.
void queueLivePicture(DeviceTurnView& turn, DeviceRoom::Frame& frame, const DeviceLook& look, double scale) {
    auto* mirror = static_cast<DeviceMirrorStage*>(turn.liveMirror.get());
    if (!mirror) return;
    const DeviceGeometry plan =
        turn.seenOnce ? turn.seen.geometry : DeviceGeometry(look.layout, look.stageShape);
    for (const DeviceGeometry::ScreenPlace& s : plan.screens) {
        if (s.kind != DeviceGeometry::Screen::stage) continue;
        const auto [w, h] = DeviceRenderer::liveSize(s.hx, s.hy, scale);
        std::shared_ptr<gl::Texture>& texture = turn.livePicture;
        const bool made = !texture || texture->width() != w || texture->height() != h;
        const bool facing = std::cos(turn.seen.yaw * std::numbers::pi / 180) > -0.1;
        if (!facing && !made && !turn.liveDrawn) return;  // the room's renderer keeps the picture it has
        // The picture drawn for the frame before is read now and goes with this frame: read at once, it
        // would wait for all the window's drawing queued so far, the stage's among it; by now the driver
        // has drawn it.
        std::shared_ptr<std::vector<std::uint8_t>> pixels;
        GLint drawBuffer = 0, readBuffer = 0, viewport[4] = {};
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBuffer);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBuffer);
        glGetIntegerv(GL_VIEWPORT, viewport);
        if (made) {
            texture = std::make_shared<gl::Texture>(w, h, gl::TextureFormat::rgba8);
            turn.liveDrawn.reset();
            pixels = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(w) *
                                                                 static_cast<std::size_t>(h) * 4);
            for (std::size_t i = 3; i < pixels->size(); i += 4) (*pixels)[i] = 255;  // black, until drawn
        } else if (turn.liveDrawn) {
            turn.liveDrawn->wait(1);
            turn.liveDrawn.reset();
            pixels = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(w) *
                                                                 static_cast<std::size_t>(h) * 4);
            // In GL's row order, as the room's texture takes it.
            const gl::Framebuffer from(*texture);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, from.id());
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels->data());
        }
        if (facing) {
            mirror->stage->setTheme(look.finish);
            if (mirror->stage->ensureTargets(w, h) && mirror->stage->render(*texture))
                turn.liveDrawn = gl::Fence::insert();
        }
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawBuffer));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readBuffer));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        if (!pixels) return;
        // First, so that a first look is built with its stage screen live. The renderer's texture is
        // written again while its size holds, its smaller levels made here rather than by the driver.
        frame.edits.insert(frame.edits.begin(), [pixels, w = w, h = h](DeviceRenderer& r) {
            std::shared_ptr<gl::Texture> picture = r.livePicture;
            if (!picture || picture->width() != w || picture->height() != h)
                picture = std::make_shared<gl::Texture>(w, h, gl::TextureFormat::rgba8);
            gl::uploadWithLevels(*picture, pixels->data());
            r.setLivePicture(std::move(picture));
        });
        return;
    }
}

}  // namespace

DeviceTurnView& deviceTurnView(const char* id) { return deviceViewState(id).turn; }

void setLiveStagePrograms(std::function<const StageRenderer*()> from) {
    liveStagePrograms() = std::move(from);
}

DeviceTurnView::~DeviceTurnView() = default;

void DeviceTurnView::edit(DeviceRoom::Edit change) {
    if (renderer) {
        change(*renderer);
    } else if (room) {
        edits.push_back(std::move(change));
    }
}

void DeviceTurnView::activity() {
    edit([](DeviceRenderer& r) { r.touch(); });
    paused = false;
    woken = true;
}

void DeviceTurnView::start(const DeviceView& view, bool reduceMotion) {
    if (!drawing()) return;
    if (renderer) {
        renderer->setStudio(view.studio);
        renderer->reduceMotion = reduceMotion;
        paused = !renderer->drifts();
        return;
    }
    edit([studio = view.studio, reduceMotion](DeviceRenderer& r) {
        r.setStudio(studio);
        r.reduceMotion = reduceMotion;
    });
    given.studio = view.studio;
    given.reduceMotion = reduceMotion;
    paused = false;  // until the first frame tells
}

void DeviceTurnView::update(const DeviceView& view, bool reduceMotion) {
    if (!drawing()) return;
    onKey = view.onKey;
    onReadout = view.onReadout;
    onRoll = view.onRoll;
    const double readoutRate = view.liveFrom ? view.readoutRate : 0;
    const bool live = view.liveFrom != nullptr;

    if (renderer) {
        DeviceRenderer& r = *renderer;
        if (view.readout) {
            r.readout = view.readout;
        } else {
            r.readout = [](const DeviceGeometry&) { return std::optional<DevicePicture>(); };
        }
        r.cardMoves = view.cardMoves;
        r.onCardCamera = view.onCardCamera;
        if (view.card != r.cardGiven) {
            r.cardGiven = view.card;
            r.cardCamera = view.card;
            redraw = true;
            paused = false;
        }
        if (view.liveFrom && !r.liveStage) {
            std::shared_ptr<DeviceMirrorStage> mirror = makeMirror(*view.liveFrom);
            r.setLiveStage(std::shared_ptr<StageRenderer>(mirror, mirror->stage.get()));
        } else if (!view.liveFrom && r.liveStage) {
            r.setLiveStage(nullptr);
        }
        r.readoutRate = readoutRate;
        if (r.liveStage || r.readoutRate > 0) paused = false;
        if (static_cast<float>(view.volume) != r.volume || view.rollerRests != r.rollerRests) {
            r.volume = static_cast<float>(view.volume);
            r.rollerRests = view.rollerRests;
            redraw = true;
            if (r.needsFrames()) paused = false;
        }
        r.reduceMotion = reduceMotion;
        // Any other studio is handed over (not only a change between light and dark), so the floor
        // takes the new backdrop.
        if (view.studio != r.studio) {
            r.setStudio(view.studio);
            redraw = true;
        }
        if (r.drifts()) paused = false;
        if (r.apply(view.look)) {
            redraw = true;
            if (r.needsFrames()) paused = false;
        }
        return;
    }

    // The room's renderer: what changed since the last frame goes with the next, and wakes the view.
    const auto wake = [this] {
        redraw = true;
        paused = false;
        woken = true;
    };
    if (given.cardMoves != view.cardMoves || !given.look) {
        given.cardMoves = view.cardMoves;
        edit([moves = view.cardMoves, told = view.onCardCamera](DeviceRenderer& r) {
            r.cardMoves = moves;
            r.onCardCamera = told;
        });
    }
    if (view.card != given.card) {
        given.card = view.card;
        edit([card = view.card](DeviceRenderer& r) {
            r.cardGiven = card;
            r.cardCamera = card;
        });
        wake();
    }
    if (live != (liveMirror != nullptr)) {
        if (live) {
            std::shared_ptr<DeviceMirrorStage> mirror = makeMirror(*view.liveFrom);
            liveMirror = mirror;
        } else {
            liveMirror.reset();
            livePicture.reset();
            liveDrawn.reset();
            edit([](DeviceRenderer& r) { r.setLivePicture(nullptr); });
        }
        wake();
    }
    if (readoutRate != given.readoutRate) {
        given.readoutRate = readoutRate;
        edit([readoutRate](DeviceRenderer& r) { r.readoutRate = readoutRate; });
    }
    if (live || readoutRate > 0) paused = false;
    if (static_cast<float>(view.volume) != given.volume || view.rollerRests != given.rollerRests) {
        given.volume = static_cast<float>(view.volume);
        given.rollerRests = view.rollerRests;
        edit([volume = given.volume, rests = view.rollerRests](DeviceRenderer& r) {
            r.volume = volume;
            r.rollerRests = rests;
        });
        wake();
    }
    if (reduceMotion != given.reduceMotion) {
        given.reduceMotion = reduceMotion;
        edit([reduceMotion](DeviceRenderer& r) { r.reduceMotion = reduceMotion; });
    }
    if (!given.studio || view.studio != *given.studio) {
        given.studio = view.studio;
        edit([studio = view.studio](DeviceRenderer& r) { r.setStudio(studio); });
        wake();
    }
    // The readout reads the model, so it is drawn here: for the look's geometry when the look changes,
    // and at the readout's rate while live; the renderer takes it for a geometry of that plan only.
    const bool lookChanged = !given.look || !(*given.look == view.look);
    const double now = hostSeconds();
    const bool readoutDue = readoutRate > 0 && now - given.readoutAt >= 1 / readoutRate;
    if (lookChanged || readoutDue) {
        given.readoutAt = now;
        const DeviceGeometry plan(view.look.layout, view.look.stageShape);
        std::optional<DevicePicture> picture = view.readout ? view.readout(plan) : std::nullopt;
        edit([plan, picture = std::move(picture)](DeviceRenderer& r) {
            r.readout = [plan, picture](const DeviceGeometry& geometry) {
                return geometry == plan ? picture : std::nullopt;
            };
        });
    }
    if (lookChanged) {
        given.look = view.look;
        edit([look = view.look](DeviceRenderer& r) { r.apply(look); });
        wake();
    }
}

void DeviceTurnView::pointerMoved() { activity(); }

void DeviceTurnView::mouseDown(Point p, double width, double height, bool slide) {
    activity();
    if (!drawing()) return;
    const std::optional<DeviceRenderer::CardCamera>& camera = cardNow();
    if (cardMovesNow() && camera) {
        from = p;
        if (slide) {
            cardGrab = DeviceCardGrab::Slide{camera->shift};
        } else {
            cardGrab = DeviceCardGrab::Turn{yawNow(), camera->pitch};
        }
        edit([](DeviceRenderer& r) { r.held = true; });
        moved = false;
        return;
    }
    onRoller =
        facesFront(yawNow()) && rollerRect(geometryNow(), width, height).contains({p[0], height - p[1]});
    from = p;
    if (!onRoller) {
        startYaw = yawNow();
        moved = false;
        edit([](DeviceRenderer& r) { r.held = true; });
    }
}

void DeviceTurnView::mouseDragged(Point p, double deltaY, double width, double height) {
    if (!drawing()) return;
    if (cardGrab && from) {
        moved = true;
        if (const auto* slide = std::get_if<DeviceCardGrab::Slide>(&*cardGrab)) {
            edit([shift = slide->shift, at = *from, p, width, height](DeviceRenderer& r) {
                r.slideCard(shift, at, p, width, height);
            });
        } else {
            const auto& turn = std::get<DeviceCardGrab::Turn>(*cardGrab);
            const float yaw = turn.yaw + 0.55f * static_cast<float>(p[0] - (*from)[0]);
            edit([yaw, pitch = turn.pitch, fromY = (*from)[1], toY = p[1]](DeviceRenderer& r) {
                r.yaw = yaw;
                r.tiltCard(pitch, fromY, toY);
            });
        }
        redraw = true;
        return;
    }
    if (onRoller) {
        activity();
        if (onRoll) onRoll(-deltaY / 160);
        return;
    }
    if (!from) return;
    const double dx = p[0] - (*from)[0];
    if (std::abs(dx) > 3) moved = true;
    if (moved) {
        const float yaw = startYaw + 0.55f * static_cast<float>(dx);
        edit([yaw](DeviceRenderer& r) { r.yaw = yaw; });
        seen.yaw = yaw;
        redraw = true;
    }
}

void DeviceTurnView::mouseUp(Point p, double width, double height) {
    if (!drawing()) return;
    if (cardGrab) {
        const bool turned = moved && std::holds_alternative<DeviceCardGrab::Turn>(*cardGrab);
        cardGrab.reset();
        from.reset();
        edit([turned](DeviceRenderer& r) {
            r.held = false;
            if (turned) r.turnCard(snappedCardYaw(r.yaw));
        });
        paused = false;
        woken = true;
        return;
    }
    if (onRoller) {
        onRoller = false;
        from.reset();
        return;
    }
    edit([](DeviceRenderer& r) { r.held = false; });
    if (!moved && facesFront(yawNow())) {
        if (const auto hit = deviceHit(geometryNow(), {p[0], height - p[1]}, width, height)) {
            if (hit->kind == DeviceHit::Kind::key && onKey) onKey(hit->key);
            if (hit->kind == DeviceHit::Kind::readout && onReadout) onReadout();
        }
    }
    if (moved) {
        paused = false;
        woken = true;
    }
    from.reset();
}

bool DeviceTurnView::scroll(const ScrollEvent& event, Point p, double width, double height, bool ctrl) {
    if (!drawing()) return false;
    if (cardMovesNow() && cardNow()) {
        activity();
        if (ctrl) {
            const double lines = event.precise ? event.dy / 10 : event.dy;  // points at 10 a line
            edit([lines](DeviceRenderer& r) { r.zoomCard(lines); });
        } else if (event.precise) {
            const double hw = std::max(width, 1.0) / 2, hh = std::max(height, 1.0) / 2;
            edit([dx = event.dx, dy = event.dy, hw, hh](DeviceRenderer& r) { r.panCard(dx, dy, hw, hh); });
        } else {
            edit([dy = event.dy](DeviceRenderer& r) { r.zoomCard(dy); });
        }
        redraw = true;
        return true;
    }
    if (facesFront(yawNow()) && rollerRect(geometryNow(), width, height).contains({p[0], height - p[1]})) {
        activity();
        const double d = event.flipped ? -event.dy : event.dy;
        if (onRoll) onRoll(event.precise ? d / 400 : d / 40);
        return true;
    }
    return false;
}

void DeviceTurnView::magnify(double magnification) {
    if (!drawing() || !cardMovesNow() || !cardNow()) return;
    activity();
    edit([magnification](DeviceRenderer& r) { r.magnifyCard(magnification); });
    redraw = true;
}

void DeviceView::show(const char* id, ImVec2 size) const {
    KitContext& kit = KitContext::current();
    const ImGuiID viewId = ImGui::GetID(id);
    DeviceViewState& state = deviceViewState(id);
    DeviceTurnView& turn = state.turn;
    if (!state.set) {
        state.set = true;
        if (!turn.renderer) {
            if (const std::shared_ptr<ModelDevice> device = ModelDevice::shared()) {
                if (std::shared_ptr<RoomThread> room = RoomThread::shared()) {
                    turn.room = std::make_unique<DeviceRoom>(std::move(room));
                } else {
                    DeviceRenderer::Setup setup = DeviceRenderer::create(device);
                    turn.renderer = std::move(setup.renderer);
                    turn.failure = std::move(setup.failure);
                }
            } else {
                turn.failure = "no OpenGL context";
            }
        }
        turn.start(*this, kit.reduceMotion());
    }
    const ImVec2 at = ImGui::GetCursorScreenPos();

    // The room's last frame, once finished: what it tells, and its picture.
    if (turn.room) {
        if (std::optional<DeviceRoom::Done> done = turn.room->take()) {
            if (!done->failure.empty()) {
                turn.failure = done->failure;
                turn.room.reset();
                turn.edits.clear();
            } else {
                turn.seen = std::move(done->seen);
                turn.seenOnce = true;
                if (done->texture) {
                    state.picture = done->texture;
                    state.pictured = true;
                }
                if (!turn.woken && !turn.redraw && turn.edits.empty()) turn.paused = turn.seen.paused;
            }
        }
    }
    DeviceRenderer* renderer = turn.renderer.get();
    if (!turn.drawing()) {
        // Without a renderer only the text shows, and no callback is ever called.
        state.showCursor(std::nullopt);
        ImGui::Dummy(size);
        const FontFace face = Font::ui10_5();
        const char* text = "Needs OpenGL 3.3.";
        const ImVec2 measured = face.measure(text);
        const RGB& ink = studio.faint.rgb;
        const ImU32 colour = ImGui::ColorConvertFloat4ToU32(
            ImVec4(static_cast<float>(ink.r), static_cast<float>(ink.g), static_cast<float>(ink.b),
                   static_cast<float>(studio.faint.opacity)));
        ImGui::GetWindowDrawList()->AddText(
            face.font, face.size, ImVec2(at.x + (size.x - measured.x) / 2, at.y + (size.y - measured.y) / 2),
            colour, text);
        return;
    }
    turn.update(*this, kit.reduceMotion());

    // The pointer, in the view's points with y growing upward.
    ImGui::InvisibleButton(id, size);
    const ImGuiIO& io = ImGui::GetIO();
    const DeviceTurnView::Point p{io.MousePos.x - at.x, size.y - (io.MousePos.y - at.y)};
    const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    const bool moving = io.MouseDelta.x != 0 || io.MouseDelta.y != 0;
    if (hovered && (moving || !state.hovered)) turn.pointerMoved();  // entering or moving: activity
    state.hovered = hovered;
    if (ImGui::IsItemActivated()) {
        turn.mouseDown(p, size.x, size.y, io.KeyAlt || (io.KeyCtrl && io.KeyShift));
    } else if (ImGui::IsItemActive() && moving) {
        turn.mouseDragged(p, io.MouseDelta.y, size.x, size.y);
    }
    if (ImGui::IsItemDeactivated()) turn.mouseUp(p, size.x, size.y);

    // The wheel goes to the view while the pointer is over it; what it does not take passes on.
    state.pointer = p;
    state.size = size;
    state.ctrl = io.KeyCtrl;
    if (hovered) {
        state.wheel.owner = viewId;
        ScrollNudge::shared().take(viewId, [&state](const ScrollEvent& event) {
            return state.turn.scroll(event, state.pointer, state.size.x, state.size.y, state.ctrl);
        });
    } else if (state.wheel.owner) {
        ScrollNudge::shared().end(viewId);
        state.wheel.owner = 0;
    }

    // Cursors: busy until the first picture, then a hand over the device (closed while it turns), the
    // up-down arrow over the crown.
    std::optional<WindowCursor> cursor;
    const bool active = ImGui::IsItemActive();
    if (!state.pictured && (hovered || active)) {
        cursor = WindowCursor::wait;
    } else if ((active && turn.moved) || turn.cardGrab) {
        cursor = turn.moved ? WindowCursor::closedHand : WindowCursor::openHand;
    } else if (turn.onRoller ||
               (hovered && !turn.cardNow() && facesFront(turn.yawNow()) &&
                rollerRect(turn.geometryNow(), size.x, size.y).contains({p[0], size.y - p[1]}))) {
        cursor = WindowCursor::resizeVertical;
    } else if (hovered || active) {
        cursor = WindowCursor::openHand;
    }
    state.showCursor(cursor);

    // A frame when woken or when the pace says, then the last picture, upright.
    const double scale = std::max(1.0f, io.DisplayFramebufferScale.x);
    const bool visible = ModelWindow::visible();
    const double now = kit.now();
    const int fps = renderer ? renderer->preferredFps : turn.seen.preferredFps;
    const double period = 1.0 / std::max(fps, 1);
    const bool due = !turn.paused && (!state.pictured || now - state.drawnAt >= period - 0.002);
    if (renderer) {
        if ((turn.redraw || due) && size.x > 0 && size.y > 0) {
            turn.redraw = false;
            state.drawnAt = now;
            GLint drawBuffer = 0, readBuffer = 0, viewport[4] = {};
            glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBuffer);
            glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBuffer);
            glGetIntegerv(GL_VIEWPORT, viewport);
            if (renderer->draw(nullptr, size.x, size.y, scale, visible)) {
                if (gl::MultisampleTarget* target = renderer->shownTarget()) {
                    target->resolve();
                    state.picture = target->resolved().texture().id();
                    state.pictured = true;
                }
                turn.paused = renderer->paused;
            }
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawBuffer));
            glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readBuffer));
            glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        }
    } else if (turn.room &&
               // A view whose pictures a composer on the room reads (the trading card's) queues one frame at
               // a time: a frame queued ahead would go before the composition of the one before, which
               // would then wait for two frames. Others queue the next while the room draws.
               !(presentInRoom ? turn.room->untaken() : turn.room->busy()) && size.x > 0 && size.y > 0 &&
               (turn.redraw || due || !turn.edits.empty())) {
        DeviceRoom::Frame frame;
        frame.draw = turn.redraw || due;
        frame.edits = std::move(turn.edits);
        turn.edits.clear();
        if (frame.draw) {
            turn.redraw = false;
            state.drawnAt = now;
            queueLivePicture(turn, frame, look, scale);
        }
        frame.width = size.x;
        frame.height = size.y;
        frame.scale = scale;
        frame.visible = visible;
        turn.woken = false;
        if (!turn.room->queue(std::move(frame))) {
            // The room thread has gone (the end of the run): nothing more is drawn.
            turn.room.reset();
            turn.failure = "no room thread";
        }
    }
    if (!turn.paused) ModelWindow::ask(renderer ? renderer->preferredFps : turn.seen.preferredFps);
    // The picture fills the view whatever its own size: a frame drawn while the device turns is smaller.
    if (state.pictured && state.picture) {
        ImGui::SetCursorScreenPos(at);
        if (presentInRoom && turn.room) presentInRoom(turn.room->picture());
        if (present)
            present(state.picture, at, size);
        else
            showTexture(state.picture, size.x, size.y);
    }
}

}  // namespace tessaron
