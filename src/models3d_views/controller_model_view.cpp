#include "models3d_views/controller_model_view.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <future>
#include <mutex>
#include <utility>

#include "kit/kit_context.h"
#include "models3d/controller_renderer.h"
#include "models3d/model_device.h"
#include "models3d/room_thread.h"
#include "models3d_views/model_window.h"
#include "platform/core/clock.h"
#include "platform/core/haptics.h"
#include "platform/core/main_queue.h"
#include "platform/gl/blit.h"
#include "platform/gl/fence.h"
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

// One frame's inputs of a view drawn on the room thread, as the main thread hands them over: the view's
// values, what its callbacks and the watch give now, and the gestures since the frame before.
struct RoomFrame {
    ControllerTurnView::Applied applied;
    ControllerProfile profile;
    std::optional<std::map<int, PadLook>> looks;  // none: the view has no pad looks
    std::optional<double> beats;
    std::optional<BytePixels> screen;                       // a new picture of the screen, when one was due
    std::optional<ControllerRenderer::WatchLights> lights;  // what the watch lights now
    // Gestures: where pads were pressed, whether the model is held, its turn while dragged.
    std::map<int, std::array<float, 2>> presses;
    bool grabbed = false;
    std::optional<std::array<float, 2>> turn;
    bool wake = false;  // something changed: back to full pace
    double now = 0;
    int width = 0;
    int height = 0;
};

// `newer`, handed over while `older` waited for the room: the gestures of both (the newer press of a
// part, the newer turn), a screen picture either brought (the newer), and the rest as the newer has them.
RoomFrame merged(RoomFrame older, RoomFrame newer) {
    for (auto& [part, at] : older.presses) newer.presses.try_emplace(part, at);
    if (!newer.turn) newer.turn = older.turn;
    if (!newer.screen) newer.screen = std::move(older.screen);
    newer.wake = newer.wake || older.wake;
    return newer;
}

// The frame handed to the room and not begun yet, and whether a job to draw it is queued there. The
// window hands its newest frame over while the room draws the one before, so the room begins it as soon
// as it has finished that one, rather than once the window's next frame finds it done.
struct RoomInbox {
    std::mutex lock;
    std::optional<RoomFrame> next;
    bool queued = false;
};

// What the room thread tells the main thread after each frame: the camera's angles and the power run
// (for the mouse's hit tests), and the pace.
struct RoomReport {
    bool made = false;    // the renderer was made; false after a failure too
    bool failed = false;  // no renderer could be made (no kit)
    float yaw = 0;
    float tilt = 2;
    std::optional<double> bootStart;
    bool bootRises = false;
    std::optional<double> offStart;
    int framesPerSecond = 60;
    bool paused = false;
};

// A quick frame being read back on the room's reader: its target, kept as it is until the read is done.
struct ReadingFrame {
    std::shared_ptr<gl::MultisampleTarget> target;
    std::shared_future<void> done;
};

// The view's model on the room thread: its renderer, what the main thread handed over last for it to
// ask for while it draws, and the quick frames being read back, oldest first.
struct RoomModel {
    std::shared_ptr<ControllerRenderer> renderer;
    std::map<int, PadLook> looks;
    std::optional<double> beats;
    std::optional<BytePixels> screen;
    std::deque<ReadingFrame> reading;
    // Waits for the reads of all but the newest `keep` quick frames.
    void readAllBut(std::size_t keep) {
        while (reading.size() > keep) {
            reading.front().done.wait();
            reading.pop_front();
        }
    }
    ~RoomModel() { readAllBut(0); }
};

// The watch's state for the view's controller: a change wakes the model.
struct Watched {
    std::map<std::uint8_t, double> held;
    std::map<MIDIControlKey, ControllerWatch::Strike> struck;
    std::map<std::uint8_t, double> values;
    friend bool operator==(const Watched&, const Watched&) = default;
};

// The main thread's side of a view drawn on the room thread.
struct RoomView {
    RoomObject<RoomModel> model;
    std::shared_ptr<RoomPicture> picture = std::make_shared<RoomPicture>();
    RoomScreen screen;  // where the window shows the picture
    std::shared_ptr<std::mutex> reportLock = std::make_shared<std::mutex>();
    std::shared_ptr<RoomReport> report = std::make_shared<RoomReport>();  // guarded by reportLock
    std::shared_ptr<RoomInbox> inbox = std::make_shared<RoomInbox>();
    std::shared_ptr<ControllerRenderer> picker = ControllerRenderer::withoutDevice();  // for the mouse
    RoomFrame pending;  // gestures not handed over yet
    Watched watched;
    std::optional<ControllerTurnView::Applied> posted;
    double screenAsked = 0;
    int drawnWidth = 0;
    int drawnHeight = 0;
    bool shown = false;  // the first picture is finished and shown
    bool waitCursor = false;
    ~RoomView() {
        if (waitCursor) ModelWindow::popCursor();
    }
};

// What the view keeps under its id: the model's input and renderer, and when it last drew.
struct ControllerModelViewState {
    ControllerTurnView turn;
    bool set = false;
    // Set by the renderer's wake (through the main queue): draw at the next frame whatever the pace.
    std::shared_ptr<bool> drawSoon = std::make_shared<bool>(true);
    double drawnAt = 0;
    bool pictured = false;           // the target holds a drawn picture
    std::unique_ptr<RoomView> room;  // drawn on the room thread; none: drawn here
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

// Brings the renderer back to full pace, as its wake does for a renderer drawn where its view is.
void stir(ControllerRenderer& r) {
    if (r.hidden()) return;
    r.stirring = true;
    r.paused = false;
    r.resting = false;
    r.framesPerSecond = 60;
}

// The power run's start or end for the view's controller: off while it leaves, else on when the model
// now stands for another controller or was powering off.
void powerRun(ControllerRenderer& r, const std::optional<MIDIController>& controller, bool leaving,
              bool rises) {
    const std::optional<std::int32_t> id = controller ? std::optional(controller->id) : std::nullopt;
    if (leaving) {
        r.powerOff();
    } else if (!r.offStart) {
        if (id != r.bootedFor) r.boot(id, r.booted ? false : rises);
    } else {
        r.boot(id, rises);
    }
}

// One frame of a view on the room thread: its inputs taken, the model drawn (unless paused) and put in
// the view's picture, and what the mouse needs reported. While the model turns, a quick frame is read
// back on the room's reader, and the room goes on to the next while the driver fills its pixels.
void drawInRoom(RoomModel& m, const std::shared_ptr<RoomPicture>& picture, RoomFrame& f, std::mutex& lock,
                RoomReport& report) {
    ControllerRenderer* r = m.renderer.get();
    if (!r) {
        const std::lock_guard guard(lock);
        report.made = true;
        report.failed = true;
        return;
    }
    const ControllerTurnView::Applied& a = f.applied;
    r->handedLights = std::move(f.lights);
    r->controller = a.controller;
    r->selected = a.selected;
    r->active = a.active;
    if (f.looks) m.looks = std::move(*f.looks);
    r->padLooks = f.looks ? std::function<std::map<int, PadLook>()>([&m] { return m.looks; }) : nullptr;
    m.beats = f.beats;
    r->beats = a.beats ? std::function<std::optional<double>()>([&m] { return m.beats; }) : nullptr;
    if (f.screen) m.screen = std::move(f.screen);
    r->screenImage =
        a.screen ? std::function<std::optional<BytePixels>()>([&m] { return std::exchange(m.screen, {}); })
                 : nullptr;
    r->visible = a.visible;
    r->reduceMotion = a.reduceMotion;
    r->load(f.profile);
    if (const auto& loaded = controllerModelViewHooks().loaded) loaded(*r);
    powerRun(*r, a.controller, a.leaving, a.rises);
    r->screenRate = a.screenRate;
    r->margin = a.margin;
    r->softShadow = a.softShadow;
    r->studioLights = a.studioLights;
    const bool wasHidden = r->hidden();
    r->setHidden(a.hidden);
    for (const auto& [part, at] : f.presses) r->pressedAt[part] = at;
    r->held = f.grabbed;
    if (f.turn) {
        r->yaw = (*f.turn)[0];
        r->tilt = (*f.turn)[1];
    }
    if (f.wake || (wasHidden && !a.hidden)) stir(*r);
    if (!r->paused && !r->hidden() && f.width > 0 && f.height > 0) {
        // Quick frames take two targets in turn: the one drawn into now was read two frames ago.
        m.readAllBut(1);
        r->drawFrame(f.now, f.width, f.height);
        gl::MultisampleTarget* shown = r->shownTarget();
        std::optional<std::shared_future<void>> read;
        if (shown && shown == r->quickTarget.get())
            read = RoomPicture::readOnReader(picture, *shown, gl::Fence::insert());
        if (read) {
            m.reading.push_back({r->quickTarget, std::move(*read)});
        } else if (shown) {
            m.readAllBut(0);  // no quick frame read after this one
            shown->resolve();
            const gl::RenderTarget& resolved = shown->resolved();
            picture->draw(resolved.width(), resolved.height(),
                          [&](const gl::Framebuffer& into) { gl::blit(resolved.framebuffer(), into); });
        }
    }
    const std::lock_guard guard(lock);
    report.made = true;
    report.yaw = r->yaw;
    report.tilt = r->tilt;
    report.bootStart = r->bootStart;
    report.bootRises = r->bootRises;
    report.offStart = r->offStart;
    report.framesPerSecond = r->framesPerSecond;
    report.paused = r->paused;
}

// The view's state for controller `id` in `watch`.
void takeWatch(const ControllerWatch& watch, std::int32_t id, Watched& into) {
    if (const auto held = watch.held.get().find(id); held != watch.held.get().end()) into.held = held->second;
    if (const auto struck = watch.struck.get().find(id); struck != watch.struck.get().end())
        into.struck = struck->second;
    if (const auto values = watch.values.get().find(id); values != watch.values.get().end())
        into.values = values->second;
}

// The frame of a view drawn on the room thread: the last finished picture shown (the empty room with the
// busy cursor before the first), the mouse answered by the picker, and the next frame handed over when
// the pace says (in place of one the room has not begun).
void showInRoom(const ControllerModelView& view, const char* id, ImVec2 size,
                ControllerModelViewState& state) {
    KitContext& kit = KitContext::current();
    RoomView& room = *state.room;
    ControllerTurnView& turn = state.turn;
    RoomReport report;
    {
        const std::lock_guard guard(*room.reportLock);
        report = *room.report;
    }
    const ImVec2 at = ImGui::GetCursorScreenPos();
    if (report.failed) {
        turn.renderer.reset();
        if (room.waitCursor) ModelWindow::popCursor();
        room.waitCursor = false;
        ImGui::Dummy(size);
        return;
    }
    ControllerRenderer& picker = *room.picker;
    const bool turning = turn.grab && std::holds_alternative<ControllerGrab::Turning>(*turn.grab);
    if (!turning) {
        picker.yaw = report.yaw;
        picker.tilt = report.tilt;
    }
    picker.bootStart = report.bootStart;
    picker.bootRises = report.bootRises;
    picker.offStart = report.offStart;
    picker.watch = view.watch ? std::optional(view.watch->weak()) : std::nullopt;
    picker.controller = view.controller;
    if (!picker.profile || *picker.profile != view.profile) picker.profile = view.profile;
    picker.margin = view.margin;
    turn.playable = view.playable;
    turn.onPick = view.onPick;
    turn.onScreen = view.onScreen;

    // The turn view's renderer is the picker from the first frame: a pane drawing the view takes it as
    // drawn (the empty room until the first picture) rather than drawing something else in its place.
    turn.renderer = room.picker;
    const std::optional<RoomPicture::Shown> shown = room.screen.show(*room.picture);
    if (shown) room.shown = true;
    const ImGuiIO& io = ImGui::GetIO();
    if (room.shown) {
        // The mouse, in the view's points with y growing upward.
        ImGui::InvisibleButton(id, size);
        const ControllerTurnView::Point p{io.MousePos.x - at.x, size.y - (io.MousePos.y - at.y)};
        if (ImGui::IsItemActivated()) {
            turn.mouseDown(p, size.x, size.y);
            room.pending.wake = true;
        } else if (ImGui::IsItemActive() && (io.MouseDelta.x != 0 || io.MouseDelta.y != 0)) {
            turn.mouseDragged(p, size.x, size.y, io.KeyShift, kit.haptics());
            room.pending.wake = true;
        }
        if (ImGui::IsItemDeactivated()) {
            turn.mouseUp(p, size.x, size.y);
            room.pending.wake = true;
        }
    } else {
        ImGui::Dummy(size);
    }
    for (const auto& [part, point] : picker.pressedAt) room.pending.presses[part] = point;
    picker.pressedAt.clear();
    room.pending.grabbed = picker.held;
    if (turn.grab && std::holds_alternative<ControllerGrab::Turning>(*turn.grab) && picker.held)
        room.pending.turn = std::array<float, 2>{picker.yaw, picker.tilt};

    const ControllerTurnView::Applied applied{
        view.watch,        view.controller,   view.profile,           view.selected,
        view.playable,     view.active,       bool(view.padLooks),    bool(view.beats),
        bool(view.onPick), bool(view.screen), bool(view.onScreen),    view.screenRate,
        view.margin,       view.softShadow,   view.studioLights,      view.hidden,
        view.rises,        view.leaving,      ModelWindow::visible(), kit.reduceMotion()};
    // The renderer draws without the watch (the main thread's): a change of what it holds for the
    // controller wakes the model, as the watch's observation does for a renderer drawn here.
    Watched watched;
    if (view.watch && view.controller) takeWatch(*view.watch, view.controller->id, watched);
    if (watched != room.watched) {
        room.watched = std::move(watched);
        room.pending.wake = true;
    }

    const float scale = io.DisplayFramebufferScale.x > 0 ? io.DisplayFramebufferScale.x : 1;
    const int width = static_cast<int>(std::lround(size.x * scale));
    const int height = static_cast<int>(std::lround(size.y * scale));
    const double now = kit.now();
    const bool changed = !room.posted || *room.posted != applied;
    const bool running = !report.paused && !view.hidden;
    const double period = 1.0 / std::max(report.framesPerSecond, 1);
    const bool resized = width != room.drawnWidth || height != room.drawnHeight;
    const bool gestures = room.pending.wake || room.pending.turn || !room.pending.presses.empty();
    const bool due = changed || gestures ||
                     (running && width > 0 && height > 0 &&
                      (resized || !room.shown || now - state.drawnAt >= period - 0.002));
    if (due) {
        RoomFrame frame = std::move(room.pending);
        room.pending = {};
        if (view.watch && view.controller)
            frame.lights = watchLights(*view.watch, view.profile, view.controller->id, now);
        frame.wake = frame.wake || changed;
        frame.applied = applied;
        frame.profile = view.profile;
        if (view.padLooks) frame.looks = view.padLooks();
        if (view.beats) frame.beats = view.beats();
        if (view.screen) {
            const double interval = view.screenRate > 1 ? 1 / view.screenRate : 1.0;
            if (hostSeconds() - room.screenAsked >= interval) {
                room.screenAsked = hostSeconds();
                frame.screen = view.screen();
            }
        }
        frame.now = now;
        frame.width = width;
        frame.height = height;
        room.posted = applied;
        room.drawnWidth = width;
        room.drawnHeight = height;
        state.drawnAt = now;
        bool queue = false;
        {
            const std::lock_guard guard(room.inbox->lock);
            if (room.inbox->next) frame = merged(std::move(*room.inbox->next), std::move(frame));
            room.inbox->next = std::move(frame);
            queue = !std::exchange(room.inbox->queued, true);
        }
        if (queue)
            room.model.post([inbox = room.inbox, picture = room.picture, lock = room.reportLock,
                             report = room.report](RoomModel& m) {
                std::optional<RoomFrame> next;
                {
                    const std::lock_guard guard(inbox->lock);
                    next = std::move(inbox->next);
                    inbox->next.reset();
                    inbox->queued = false;
                }
                if (!next) return;
                drawInRoom(m, picture, *next, *lock, *report);
                MainQueue::shared().post([] {});  // a frame for the window to show the picture in
            });
    }
    if (running) ModelWindow::ask(room.shown ? report.framesPerSecond : 30);
    const bool waiting = !room.shown && running;
    if (waiting != room.waitCursor) {
        if (waiting) {
            ModelWindow::pushCursor(WindowCursor::wait);
        } else {
            ModelWindow::popCursor();
        }
        room.waitCursor = waiting;
    }
    // The picture fills the view whatever its own size: a frame drawn while the model turns is smaller.
    if (room.shown && shown && shown->texture) {
        ImGui::SetCursorScreenPos(at);
        showPremultipliedTexture(shown->texture->id(), size.x, size.y);
    }
}

}  // namespace

ControllerModelViewHooks& controllerModelViewHooks() {
    static ControllerModelViewHooks hooks;
    return hooks;
}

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

    powerRun(r, view.controller, view.leaving, view.rises);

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
        const std::shared_ptr<RoomThread> room = device ? RoomThread::shared() : nullptr;
        if (device && !room && ControllerKit::preparing(*device)) {
            // The kit is being made on its worker: the view's room stays empty, and the window keeps
            // drawing, until it is ready.
            ImGui::Dummy(size);
            ModelWindow::ask(30);
            return;
        }
        state.set = true;
        if (room) {
            // The renderer draws with the room's own device: the room's context shares nothing with
            // the window's.
            state.room = std::make_unique<RoomView>();
            state.room->model = RoomObject<RoomModel>(room, [] {
                auto model = std::make_shared<RoomModel>();
                if (RoomThread* here = RoomThread::current())
                    model->renderer = ControllerRenderer::create(here->device());
                return model;
            });
        } else if (device) {
            turn.renderer = ControllerRenderer::create(device);
        }
        if (turn.renderer) {
            turn.renderer->hasView = true;
            const std::weak_ptr<bool> soon = state.drawSoon;
            turn.renderer->requestDraw = [soon] {
                if (const auto flag = soon.lock()) *flag = true;
            };
        }
    }
    if (state.room) {
        showInRoom(*this, id, size, state);
        return;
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
