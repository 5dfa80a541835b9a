#include "device_views/device_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/stage_model.h"
#include "device_views/device_hit.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "models3d/model_device.h"
#include "models3d_views/model_window.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/multisample_target.h"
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

}  // namespace

DeviceTurnView& deviceTurnView(const char* id) { return deviceViewState(id).turn; }

DeviceTurnView::~DeviceTurnView() = default;

void DeviceTurnView::activity() {
    if (renderer) renderer->touch();
    paused = false;
}

void DeviceTurnView::start(const DeviceView& view, bool reduceMotion) {
    if (!renderer) return;
    renderer->setStudio(view.studio);
    renderer->reduceMotion = reduceMotion;
    paused = !renderer->drifts();
}

void DeviceTurnView::update(const DeviceView& view, bool reduceMotion) {
    if (!renderer) return;
    DeviceRenderer& r = *renderer;
    onKey = view.onKey;
    onReadout = view.onReadout;
    onRoll = view.onRoll;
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
        auto mirror = std::make_shared<DeviceMirrorStage>();
        mirror->model = makeStageModel(*view.liveFrom);
        mirror->stage = std::make_unique<StageRenderer>(*mirror->model, StageRenderer::Mode::mirror());
        r.setLiveStage(std::shared_ptr<StageRenderer>(mirror, mirror->stage.get()));
    } else if (!view.liveFrom && r.liveStage) {
        r.setLiveStage(nullptr);
    }
    r.readoutRate = view.liveFrom ? view.readoutRate : 0;
    if (r.liveStage || r.readoutRate > 0) paused = false;

    if (static_cast<float>(view.volume) != r.volume || view.rollerRests != r.rollerRests) {
        r.volume = static_cast<float>(view.volume);
        r.rollerRests = view.rollerRests;
        redraw = true;
        if (r.needsFrames()) paused = false;
    }

    r.reduceMotion = reduceMotion;

    // Any other studio is handed over (not only a change between light and dark), so the floor takes
    // the new backdrop.
    if (view.studio != r.studio) {
        r.setStudio(view.studio);
        redraw = true;
    }

    if (r.drifts()) paused = false;

    if (r.apply(view.look)) {
        redraw = true;
        if (r.needsFrames()) paused = false;
    }
}

void DeviceTurnView::pointerMoved() { activity(); }

void DeviceTurnView::mouseDown(Point p, double width, double height, bool slide) {
    activity();
    if (!renderer) return;
    DeviceRenderer& r = *renderer;
    if (r.cardMoves && r.cardCamera) {
        from = p;
        if (slide) {
            cardGrab = DeviceCardGrab::Slide{r.cardCamera->shift};
        } else {
            cardGrab = DeviceCardGrab::Turn{r.yaw, r.cardCamera->pitch};
        }
        r.held = true;
        moved = false;
        return;
    }
    onRoller = facesFront(r.yaw) && rollerRect(r.geometry, width, height).contains({p[0], height - p[1]});
    from = p;
    if (!onRoller) {
        startYaw = r.yaw;
        moved = false;
        r.held = true;
    }
}

void DeviceTurnView::mouseDragged(Point p, double deltaY, double width, double height) {
    if (!renderer) return;
    DeviceRenderer& r = *renderer;
    if (cardGrab && from) {
        moved = true;
        if (const auto* slide = std::get_if<DeviceCardGrab::Slide>(&*cardGrab)) {
            r.slideCard(slide->shift, *from, p, width, height);
        } else {
            const auto& turn = std::get<DeviceCardGrab::Turn>(*cardGrab);
            r.yaw = turn.yaw + 0.55f * static_cast<float>(p[0] - (*from)[0]);
            r.tiltCard(turn.pitch, (*from)[1], p[1]);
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
        r.yaw = startYaw + 0.55f * static_cast<float>(dx);
        redraw = true;
    }
}

void DeviceTurnView::mouseUp(Point p, double width, double height) {
    if (!renderer) return;
    DeviceRenderer& r = *renderer;
    if (cardGrab) {
        const bool turned = moved && std::holds_alternative<DeviceCardGrab::Turn>(*cardGrab);
        cardGrab.reset();
        from.reset();
        r.held = false;
        if (turned) r.turnCard(snappedCardYaw(r.yaw));
        paused = false;
        return;
    }
    if (onRoller) {
        onRoller = false;
        from.reset();
        return;
    }
    r.held = false;
    if (!moved && facesFront(r.yaw)) {
        if (const auto hit = deviceHit(r.geometry, {p[0], height - p[1]}, width, height)) {
            if (hit->kind == DeviceHit::Kind::key && onKey) onKey(hit->key);
            if (hit->kind == DeviceHit::Kind::readout && onReadout) onReadout();
        }
    }
    if (moved) paused = false;
    from.reset();
}

bool DeviceTurnView::scroll(const ScrollEvent& event, Point p, double width, double height, bool ctrl) {
    if (!renderer) return false;
    DeviceRenderer& r = *renderer;
    if (r.cardMoves && r.cardCamera) {
        activity();
        if (ctrl) {
            r.zoomCard(event.precise ? event.dy / 10 : event.dy);  // points at 10 a line
        } else if (event.precise) {
            r.panCard(event.dx, event.dy, std::max(width, 1.0) / 2, std::max(height, 1.0) / 2);
        } else {
            r.zoomCard(event.dy);
        }
        redraw = true;
        return true;
    }
    if (facesFront(r.yaw) && rollerRect(r.geometry, width, height).contains({p[0], height - p[1]})) {
        activity();
        const double d = event.flipped ? -event.dy : event.dy;
        if (onRoll) onRoll(event.precise ? d / 400 : d / 40);
        return true;
    }
    return false;
}

void DeviceTurnView::magnify(double magnification) {
    if (!renderer || !renderer->cardMoves || !renderer->cardCamera) return;
    activity();
    renderer->magnifyCard(magnification);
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
                DeviceRenderer::Setup setup = DeviceRenderer::create(device);
                turn.renderer = std::move(setup.renderer);
                turn.failure = std::move(setup.failure);
            } else {
                turn.failure = "no OpenGL context";
            }
        }
        turn.start(*this, kit.reduceMotion());
    }
    const ImVec2 at = ImGui::GetCursorScreenPos();
    DeviceRenderer* renderer = turn.renderer.get();
    if (!renderer) {
        // Without a renderer only the text shows, and no callback is ever called.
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

    // Cursors: a hand over the device (closed while it turns), the up-down arrow over the crown.
    std::optional<WindowCursor> cursor;
    const bool active = ImGui::IsItemActive();
    if ((active && turn.moved) || turn.cardGrab) {
        cursor = turn.moved ? WindowCursor::closedHand : WindowCursor::openHand;
    } else if (turn.onRoller ||
               (hovered && !renderer->cardCamera && facesFront(renderer->yaw) &&
                rollerRect(renderer->geometry, size.x, size.y).contains({p[0], size.y - p[1]}))) {
        cursor = WindowCursor::resizeVertical;
    } else if (hovered || active) {
        cursor = WindowCursor::openHand;
    }
    state.showCursor(cursor);

    // A frame when woken or when the pace says, then the last picture, upright.
    const double scale = std::max(1.0f, io.DisplayFramebufferScale.x);
    const bool visible = ModelWindow::visible();
    const double now = kit.now();
    const double period = 1.0 / std::max(renderer->preferredFps, 1);
    const bool due = !turn.paused && (!state.pictured || now - state.drawnAt >= period - 0.002);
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
                state.pictured = true;
            }
            turn.paused = renderer->paused;
        }
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawBuffer));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readBuffer));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }
    if (!turn.paused) ModelWindow::ask(renderer->preferredFps);
    // The picture fills the view whatever its own size: a frame drawn while the device turns is smaller.
    if (state.pictured) {
        if (gl::MultisampleTarget* target = renderer->shownTarget()) {
            ImGui::SetCursorScreenPos(at);
            if (present)
                present(target->resolved().texture().id(), at, size);
            else
                showTexture(target->resolved().texture().id(), size.x, size.y);
        }
    }
}

}  // namespace tessaron
