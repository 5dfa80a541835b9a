#include "models3d_views/controller_model_view.h"

#include <algorithm>
#include <cmath>

#include "kit/kit_context.h"
#include "models3d/controller_renderer.h"
#include "models3d/model_device.h"
#include "models3d_views/model_window.h"
#include "platform/core/haptics.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/multisample_target.h"
#include "platform/window/window_host.h"

namespace tessaron {

// The inputs last handed to the renderer: a change among them wakes it.
struct ControllerTurnView::Applied {
    ControllerWatch* watch = nullptr;
    std::optional<MIDIController> controller;
    ControllerProfile profile;
    std::optional<int> selected;
    bool playable = false;
    std::set<int> active;
    bool padLooks = false, beats = false, onPick = false, screen = false, onScreen = false;
    double screenRate = 0;
    float margin = 0;
    bool softShadow = false;
    float studioLights = 0;
    bool hidden = false, rises = false, leaving = false;
    bool visible = true, reduceMotion = false;
    friend bool operator==(const Applied&, const Applied&) = default;
};

namespace {

// What the view keeps under its id: the model's input and renderer, and when it last drew.
struct ControllerModelViewState {
    ControllerTurnView turn;
    bool set = false;
    // Set by the renderer's wake (through the main queue): draw at the next frame whatever the pace.
    std::shared_ptr<bool> drawSoon = std::make_shared<bool>(true);
    double drawnAt = 0;
    bool pictured = false;  // the target holds a drawn picture
};

ControllerModelViewState& controllerModelViewState(const char* id) {
    return KitContext::current().state<ControllerModelViewState>(ImGui::GetID(id));
}

// One frame of the renderer into its target, resolved, with the framebuffers and viewport put back for
// ImGui.
void drawControllerFrame(ControllerRenderer& renderer, double now, int width, int height) {
    GLint drawBuffer = 0, readBuffer = 0, viewport[4] = {};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);
    renderer.drawFrame(now, width, height);
    if (gl::MultisampleTarget* shown = renderer.shownTarget()) shown->resolve();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawBuffer));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readBuffer));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

}  // namespace

ControllerTurnView& controllerTurnView(const char* id) { return controllerModelViewState(id).turn; }

ControllerTurnView::ControllerTurnView() = default;

ControllerTurnView::~ControllerTurnView() {
    if (grab) {
        if (const auto* pad = std::get_if<ControllerGrab::Pad>(&*grab)) {
            if (ControllerWatch* w = renderer && renderer->watch ? renderer->watch->lock() : nullptr)
                w->press(pad->controller, pad->note, false, 0.8);
        } else if (std::holds_alternative<ControllerGrab::Dial>(*grab)) {
            ModelWindow::popCursor();
        }
    }
    reset();
}

void ControllerTurnView::reset() {
    grab.reset();
    if (renderer) renderer->held = false;
    from.reset();
}

void ControllerTurnView::update(const ControllerModelView& view) {
    if (!renderer) return;
    ControllerRenderer& r = *renderer;
    r.watch = view.watch ? std::optional(view.watch->weak()) : std::nullopt;
    r.controller = view.controller;
    r.selected = view.selected;
    r.active = view.active;
    r.padLooks = view.padLooks;
    r.beats = view.beats;

    r.load(view.profile);

    const std::optional<std::int32_t> id =
        view.controller ? std::optional(view.controller->id) : std::nullopt;
    if (view.leaving) {
        r.powerOff();
    } else if (!r.offStart) {
        if (id != r.bootedFor) r.boot(id, r.booted ? false : view.rises);
    } else {
        r.boot(id, view.rises);
    }

    playable = view.playable;
    onPick = view.onPick;
    onScreen = view.onScreen;

    r.screenImage = view.screen;
    r.screenRate = view.screenRate;
    r.margin = view.margin;
    r.softShadow = view.softShadow;
    r.studioLights = view.studioLights;

    r.setHidden(view.hidden);

    Applied now{view.watch,        view.controller,   view.profile,        view.selected,
                view.playable,     view.active,       bool(view.padLooks), bool(view.beats),
                bool(view.onPick), bool(view.screen), bool(view.onScreen), view.screenRate,
                view.margin,       view.softShadow,   view.studioLights,   view.hidden,
                view.rises,        view.leaving,      r.visible,           r.reduceMotion};
    if (!m_applied || *m_applied != now) {
        m_applied = std::make_unique<Applied>(std::move(now));
        r.wake();
    }
}

void ControllerTurnView::mouseDown(Point p, float width, float height) {
    if (renderer) renderer->wake();
    if (onScreen && renderer) {
        if (const auto at = renderer->screenHit(p, width, height)) {
            grab = ControllerGrab::Screen{};
            onScreen((*at)[0], false);
            return;
        }
    }
    std::optional<ControllerRenderer::PartHit> hit;
    if (renderer) hit = renderer->partHit(p, width, height);
    if (hit && onPick) onPick(hit->index);
    ControllerWatch* w = renderer && renderer->watch ? renderer->watch->lock() : nullptr;
    if (playable && w && renderer->controller && hit && renderer->profile && hit->index >= 0 &&
        hit->index < static_cast<int>(renderer->profile->parts.size())) {
        const ControllerPart& part = renderer->profile->parts[static_cast<std::size_t>(hit->index)];
        const std::int32_t id = renderer->controller->id;
        if (part.key && !part.key->isNote()) {
            const std::uint8_t n = part.key->number;
            const double v = w->value(id, n).value_or(0.5);
            const int dots = renderer->dialDots(hit->index);
            grab = ControllerGrab::Dial{n, v, p[1], dots, litDot(dots, v)};
            ModelWindow::pushCursor(WindowCursor::resizeVertical);
            return;
        }
        if (part.key) {
            renderer->pressedAt[hit->index] = hit->point;
            w->press(id, part.key->number, true, 0.8);
            grab = ControllerGrab::Pad{part.key->number, id};
            return;
        }
    }
    if (hit && onPick) return;
    grab = ControllerGrab::Turning{};
    from = p;
    if (renderer) {
        start = {renderer->yaw, renderer->tilt};
        renderer->held = true;
    }
}

void ControllerTurnView::mouseDragged(Point p, float width, float height, bool shift, Haptics& haptics) {
    if (!renderer) return;
    renderer->wake();
    if (!grab) return;
    ControllerRenderer& r = *renderer;
    if (auto* dial = std::get_if<ControllerGrab::Dial>(&*grab)) {
        const double s = shift ? 0.25 : 1;
        const double value = std::clamp(dial->from + (p[1] - dial->y) * s / 160, 0.0, 1.0);
        const int dot = litDot(dial->dots, value);
        if (dot != dial->dot) {
            haptics.perform(Haptics::Pattern::alignment);
            dial->dot = dot;
        }
        ControllerWatch* w = r.watch ? r.watch->lock() : nullptr;
        if (w && r.controller) w->turn(r.controller->id, dial->cc, value, false);
    } else if (std::holds_alternative<ControllerGrab::Screen>(*grab)) {
        if (const auto at = r.screenHit(p, width, height); at && onScreen) onScreen((*at)[0], false);
    } else if (std::holds_alternative<ControllerGrab::Turning>(*grab) && from) {
        const float dx = p[0] - (*from)[0];
        const float dy = p[1] - (*from)[1];
        const bool back = r.profile && r.profile->form.back;
        float yaw = start[0] + (back ? 0.5f : 0.3f) * dx;
        if (!back) yaw = std::clamp(yaw, -40.0f, 40.0f);
        r.yaw = yaw;
        r.tilt = std::clamp(start[1] - 0.3f * dy, 5.0f, 70.0f);
    }
}

void ControllerTurnView::mouseUp(Point p, float width, float height) {
    if (grab) {
        if (std::holds_alternative<ControllerGrab::Screen>(*grab)) {
            double position = -1;
            if (renderer) {
                if (const auto at = renderer->screenHit(p, width, height)) position = (*at)[0];
            }
            if (onScreen) onScreen(position, true);
        } else if (std::holds_alternative<ControllerGrab::Dial>(*grab)) {
            ModelWindow::popCursor();
        } else if (const auto* pad = std::get_if<ControllerGrab::Pad>(&*grab)) {
            // Released on the controller it was pressed on, so a pad held while the view's controller
            // changed does not stay held.
            if (ControllerWatch* w = renderer && renderer->watch ? renderer->watch->lock() : nullptr)
                w->press(pad->controller, pad->note, false, 0.8);
        }
    }
    reset();
}

void ControllerModelView::show(const char* id, ImVec2 size) const {
    KitContext& kit = KitContext::current();
    ControllerModelViewState& state = controllerModelViewState(id);
    ControllerTurnView& turn = state.turn;
    if (!state.set) {
        const std::shared_ptr<ModelDevice> device = turn.renderer ? nullptr : ModelDevice::shared();
        if (device && ControllerKit::preparing(*device)) {
            // The kit is being made on its worker: the view's room stays empty, and the window keeps
            // drawing, until it is ready.
            ImGui::Dummy(size);
            ModelWindow::ask(30);
            return;
        }
        state.set = true;
        if (device) turn.renderer = ControllerRenderer::create(device);
        if (turn.renderer) {
            turn.renderer->hasView = true;
            const std::weak_ptr<bool> soon = state.drawSoon;
            turn.renderer->requestDraw = [soon] {
                if (const auto flag = soon.lock()) *flag = true;
            };
        }
    }
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ControllerRenderer* renderer = turn.renderer.get();
    if (!renderer) {
        ImGui::Dummy(size);
        return;
    }
    renderer->visible = ModelWindow::visible();
    renderer->reduceMotion = kit.reduceMotion();
    turn.update(*this);

    // The mouse, in the view's points with y growing upward.
    ImGui::InvisibleButton(id, size);
    const ImGuiIO& io = ImGui::GetIO();
    const ControllerTurnView::Point p{io.MousePos.x - at.x, size.y - (io.MousePos.y - at.y)};
    if (ImGui::IsItemActivated()) {
        turn.mouseDown(p, size.x, size.y);
    } else if (ImGui::IsItemActive() && (io.MouseDelta.x != 0 || io.MouseDelta.y != 0)) {
        turn.mouseDragged(p, size.x, size.y, io.KeyShift, kit.haptics());
    }
    if (ImGui::IsItemDeactivated()) turn.mouseUp(p, size.x, size.y);

    // A frame when the pace says (or a wake asked for one), then the last picture.
    const float scale = io.DisplayFramebufferScale.x > 0 ? io.DisplayFramebufferScale.x : 1;
    const int width = static_cast<int>(std::lround(size.x * scale));
    const int height = static_cast<int>(std::lround(size.y * scale));
    const bool running = !renderer->paused && !renderer->hidden();
    if (renderer->device && running && width > 0 && height > 0) {
        const double now = kit.now();
        const bool resized = !renderer->frameTarget || renderer->frameTarget->width() != width ||
                             renderer->frameTarget->height() != height;
        const double period = 1.0 / std::max(renderer->framesPerSecond, 1);
        if (*state.drawSoon || resized || !state.pictured || now - state.drawnAt >= period - 0.002) {
            *state.drawSoon = false;
            state.drawnAt = now;
            drawControllerFrame(*renderer, now, width, height);
            state.pictured = renderer->shownTarget() != nullptr;
        }
    }
    if (!renderer->paused && !renderer->hidden()) ModelWindow::ask(renderer->framesPerSecond);
    // The picture fills the view whatever its own size: a frame drawn while the model turns is smaller.
    if (state.pictured && renderer->shownTarget()) {
        ImGui::SetCursorScreenPos(at);
        showPremultipliedTexture(renderer->shownTarget()->resolved().texture().id(), size.x, size.y);
    }
}

}  // namespace tessaron
