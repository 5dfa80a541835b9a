/*
 * Draws what lies over the stage picture and turns pointer and wheel into changes of the model.
 * Each frame `show` reads the point handles, lets `handleInput` bring hover, drag, pinch and idle
 * state up to date, and then draws from that state. A drag holds its value in the model while it
 * moves and hands it over for good once, at its end. Drag and hover code counts in points from the
 * stage's top left corner, while handles store fractions of its size. The wheel comes in through
 * `ScrollNudge`, claimed while the stage is hovered.
 */
#include "window/stage/stage_layer.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "app/app_model.h"
#include "kit/colour.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/panel_keys.h"
#include "kit/shaped_text.h"
#include "kit/style_alpha.h"
#include "model/effect_kind.h"
#include "platform/core/haptics.h"
#include "sources/song_ports.h"
#include "sources/song_services.h"
#include "window/stage/scene_key.h"

namespace tessaron {

namespace {

constexpr double kStageLayerPi = 3.14159265358979323846;
constexpr double kHit = 16;         // points: a point or ring is hit within this
constexpr double kHomeSnap = 10;    // points: a point snaps home within this
constexpr double kRingSnap = 8;     // points: a ring snaps to its initial value within this
constexpr double kLabelEdge = 150;  // points from the right edge where a label turns left
// Seconds the pointer must rest before the cursor hides. Checks come every `kIdleEvery` seconds,
// so it hides at the first check past 2 s, up to about 0.4 s later.
constexpr double kIdleAfter = 2.0;
constexpr double kIdleEvery = 0.4;

// Must run before a clamp: `std::clamp` passes a NaN straight through, and it would then reach the
// model as a position.
double finiteOr0(double v) { return std::isfinite(v) ? v : 0; }
double dist(StageLayer::Pt a, StageLayer::Pt b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Answers null both when the handle has no ring and when the ring's setting index lies outside the
// list of its kind. Callers treat the two alike, as no ring.
const ParamSpec* ringParam(const PointHandle& h) {
    if (!h.second) return nullptr;
    const auto& list = params(h.kind);
    if (h.second->param < 0 || static_cast<std::size_t>(h.second->param) >= list.size()) return nullptr;
    return &list[static_cast<std::size_t>(h.second->param)];
}

// A ring that can show: the handle has one and its setting exists.
bool hasRing(const PointHandle& h) { return ringParam(h) != nullptr; }

}  // namespace

// One set of hooks serves all layers and is made at first use. The ones called in this code are
// tested first, so an empty hook simply does nothing.
StageLayer::Hooks& StageLayer::hooks() {
    static Hooks h;
    return h;
}

// The static counter gives each layer its own token, so two layers alive at once do not claim the
// wheel under the same one. Setting the last move to now starts the idle time at the layer's
// birth.
StageLayer::StageLayer(AppModel& model) : m_model(model) {
    static ScrollNudge::Owner next = 0x57a6e000;
    scrollToken = ++next;
    lastMove = KitContext::current().now();
}

StageLayer::~StageLayer() {
    // A layer that goes mid-drag (the mini player by key) ends the drag as a release would, so that the
    // card gets what the stage showed.
    if (pointDrag) dragPointEnded(false);
    // Ending the drag can leave the crosshair on while the stage is hovered, so it is taken off
    // here to match the earlier push. The wheel claim goes too, because its handler holds `this`.
    setCrosshair(false);
    ScrollNudge::shared().end(scrollToken);
}

Haptics& StageLayer::haptics() const { return KitContext::current().haptics(); }
void StageLayer::tick() const { haptics().perform(Haptics::Pattern::alignment); }

// ---- The layer ---------------------------------------------------------------------------------------

StageLayer::Lower StageLayer::lowerBlock(const LowerState& s) {
    // The order of the tests is the order of precedence. Listening settles the matter whatever
    // follows: with sound coming in the answer is none, even during an analysis. The status also
    // needs the expanded stage or the mini player.
    if (s.listenIntro && s.expanded) return Lower::listenIntro;
    if (s.listening) return (s.waiting || s.lost) && (s.expanded || s.mini) ? Lower::status : Lower::none;
    if (s.analyzing) return Lower::analysis;
    if (!s.hasSong && !s.expanded) return Lower::invitations;
    return Lower::none;
}

StageLayer::LowerState StageLayer::lowerState() const {
    LowerState s;
    s.listenIntro = m_model.listenIntro.get();
    s.expanded = m_model.expanded.get();
    s.mini = m_model.mini.get();
    s.listening = m_model.listening.get();
    s.waiting = m_model.listenWaiting();
    s.lost = m_model.listenLost();
    s.analyzing = m_model.analyzing.get();
    const std::int64_t index = m_model.index.get();
    // A negative index or one past the playlist counts as no song. The size is cast to signed so
    // that an index of -1 does not turn into a huge number in the comparison.
    s.hasSong = index >= 0 && index < static_cast<std::int64_t>(m_model.playlist.get().size());
    return s;
}

// An input chosen by hand is named in the sentence, so a device "Mixer" with the pair "3-4" reads
// "Mixer · 3-4". The loss of the device is told before silence, and only where there is an input
// to lose.
std::string StageLayer::statusText(const std::optional<InputChoice>& input, bool lost, bool deaf) {
    if (input) {
        if (lost) return input->device + " was unplugged. Plug it in again and the stage carries on.";
        const std::string name = input->device + (input->pair ? " · " + *input->pair : std::string());
        if (deaf)
            return "Can't hear " + name +
                   " yet. Play something, or let Tessaron hear your inputs in the sound settings.";
        return "Listening to " + name + ". Nothing coming in yet.";
    }
    if (deaf)
        return "Can't hear anything yet. Play something, or let Tessaron hear this computer in the sound "
               "settings.";
    return "Listening. Play something on this computer, in Spotify, a music player or anywhere.";
}

// Without an active listener there is no input either, and the sentence about the whole computer
// is used.
std::string StageLayer::statusText() const {
    const ActiveListener* listener = activeListener(m_model);
    return statusText(listener ? listener->input() : std::nullopt, m_model.listenLost(),
                      m_model.listenDeaf());
}

// Tests in the same order as `statusText`, lost before deaf, so the button fits the sentence above
// it. Plain waiting has no button, and the panel then shrinks to the text.
std::optional<StageLayer::Button> StageLayer::statusButton(bool lost, bool deaf, bool hasInput) {
    if (lost)
        return Button{"Listen to this computer instead", "Everything this computer is playing",
                      Button::Action::listenToApp};
    if (deaf && hasInput)
        return Button{"Open Settings ›", "Sound settings › Input Devices. Check the input isn't muted there.",
                      Button::Action::inputSettings};
    if (deaf)
        return Button{"Open Settings ›",
                      "Sound settings › Recording. Check Tessaron's stream isn't muted there.",
                      Button::Action::recordingSettings};
    return std::nullopt;
}

// An empty help text marks an entry as plain text: `drawLower` draws it without a button, so the
// action given beside it never runs. The order here is the order across the row.
std::vector<StageLayer::Button> StageLayer::invitations() {
    using A = Button::Action;
    return {{"Drop a song to make it move", "", A::listenToApp},
            {"/", "", A::listenToApp},
            {"Listen to this computer",
             "Spotify, a music player, a browser, anything it plays (Ctrl+Shift+L)", A::startListening},
            {"/", "", A::listenToApp},
            {"Try a template", "A whole look to start from (Ctrl+Shift+N)", A::templates}};
}

std::string StageLayer::capturePromptText(const std::string& mappingLabel) {
    return "Press a key or move a MIDI control for " + mappingLabel + ". Esc cancels.";
}

// A layer on its own keeps its label for as long as it is isolated and hides the passing flash.
// Otherwise the flash decides, and without one there is no label.
std::optional<std::string> StageLayer::layerLabel() const {
    if (m_model.isolatedLayer()) return m_model.layerName(m_model.shownLayer.get()) + " · on its own";
    return m_model.layerFlash.get();
}

// Answers a slot only if there is something new to see: the stage is not expanded, the slot is not
// the current scene, lies inside the shelf and holds a scene. The range is tested before the slot
// is read.
std::optional<int> StageLayer::previewSlot(double width) const {
    const std::optional<std::int64_t> slot = m_model.previewScene.get();
    if (!slot || m_model.expanded.get() || width <= 0) return std::nullopt;
    const SceneBook& book = m_model.book.get();
    if (book.current() == slot) return std::nullopt;
    const SceneSlots scenes = book.scenes();
    if (*slot < 0 || *slot >= static_cast<std::int64_t>(scenes.size()) ||
        !scenes[static_cast<std::size_t>(*slot)])
        return std::nullopt;
    return static_cast<int>(*slot);
}

// `crosshair` remembers whether a cursor is pushed, so push and pop happen once per change and
// stay paired. Hover and drag state must be up to date before the call, since either of them is
// needed for the crosshair.
void StageLayer::setCrosshair(bool on) {
    const bool wanted = on && (hovering || pointDrag.has_value());
    if (wanted == crosshair) return;
    crosshair = wanted;
    if (wanted) {
        if (hooks().pushCrosshair) hooks().pushCrosshair();
    } else if (hooks().popCursor) {
        hooks().popCursor();
    }
}

// Takes the wheel on entry and gives it back on leaving. The handler reads Ctrl when an event
// arrives, so pressing it over the stage switches between panning and zooming at once.
void StageLayer::hoverChanged(bool inside, bool anyOpen) {
    if (inside == hovering) return;
    hovering = inside;
    if (inside) {
        ScrollNudge::shared().take(scrollToken,
                                   [this](const ScrollEvent& e) { return wheel(e, ImGui::GetIO().KeyCtrl); });
    } else {
        ScrollNudge::shared().end(scrollToken);
    }
    setCrosshair(anyOpen || nearPoint.has_value());
    // A drag that leaves the stage keeps its near point and its ring; `dragPointEnded` clears them
    // if the pointer is still outside at release.
    if (!inside && !pointDrag) {
        reachFor.reset();
        nearPoint.reset();
    }
}

void StageLayer::pointerMoved(double now) {
    lastMove = now;
    idle = false;
}

void StageLayer::idleCheck(double now) {
    if (!m_model.expanded.get() || !hovering) {
        idle = false;
        return;
    }
    // Once `idle` is set the hook is not called again until `pointerMoved` clears it, so the
    // cursor is hidden once per rest. A held drag does not count as rest.
    if (!idle && now - lastMove > kIdleAfter && !pointDrag) {
        idle = true;
        if (hooks().hideCursorUntilMoved) hooks().hideCursorUntilMoved();
    }
}

void StageLayer::toggleExpanded() { m_model.setExpanded(!m_model.expanded.get()); }

// ---- Point handles -----------------------------------------------------------------------------------

std::optional<StageLayer::Hit> StageLayer::handleAt(Pt p, const Handles& handles, double w, double h) const {
    // The best distance starts at 16, and a nearer handle replaces it. On a tie an open handle
    // wins over a closed one, whatever their order, so of two stacked points the open one can be
    // picked. This also lets an open handle be hit at exactly 16 points.
    double best = kHit;
    const PointHandle* hit = nullptr;
    for (const PointHandle& handle : handles) {
        const double d = dist(p, {handle.x * w, handle.y * h});
        if (d < best || (d == best && handle.open)) {
            best = d;
            hit = &handle;
        }
    }
    if (hit) return Hit{*hit, false};
    // Rings are tried only when no point was hit, and only for the handle whose ring is in reach,
    // so a ring that is not shown cannot be grabbed.
    if (reachFor) {
        for (const PointHandle& handle : handles)
            if (handle.id == *reachFor && ringHit(handle, p, w, h)) return Hit{handle, true};
    }
    return std::nullopt;
}

// The first call of a drag decides what moves, and later calls move it. The press at `start` takes
// a point or a ring; failing both, the open handle comes to the pointer; with no open handle
// nothing moves. The position is then clamped, snapped and held in the model.
void StageLayer::dragPointChanged(Pt location, Pt start, const Handles& handles, double w, double h,
                                  Modifiers mods) {
    if (pointDrag && pointDrag->second) {
        // A ring drag whose handle has gone waits for its end.
        for (const PointHandle& handle : handles)
            if (pointDrag->id && handle.id == *pointDrag->id) dragRing(location, start, handle, w, h, mods);
        return;
    }
    if (!pointDrag) {
        const std::optional<Hit> hit = handleAt(start, handles, w, h);
        if (hit && hit->second) {
            dragRing(location, start, hit->handle, w, h, mods);
            return;
        }
    }
    // At least 1, because the held position is divided by these at the end.
    const double w1 = std::max(w, 1.0), h1 = std::max(h, 1.0);
    if (!pointDrag) {
        const std::optional<Hit> hit = handleAt(start, handles, w, h);
        PointDrag d;
        d.pointer = location;
        if (hit) {
            d.id = hit->handle.id;
            // Starts from the handle and not from the pointer, so that a grab off its centre makes
            // no jump. A handle at 200, pressed at 206 with the pointer now at 210, goes to 204.
            d.x = w1 * hit->handle.x + (location.x - start.x);
            d.y = h1 * hit->handle.y + (location.y - start.y);
            d.homeX = hit->handle.homeX;
            d.homeY = hit->handle.homeY;
        } else {
            // A press on bare stage moves the first open handle straight under the pointer.
            const auto open =
                std::find_if(handles.begin(), handles.end(), [](const auto& x) { return x.open; });
            if (open == handles.end()) {
                // Stores a drag without an id. Later moves then see a drag in progress and stop
                // early, where otherwise each of them would repeat the search as if it were a new
                // press.
                pointDrag = d;
                return;
            }
            d.id = open->id;
            d.x = location.x;
            d.y = location.y;
            d.homeX = open->homeX;
            d.homeY = open->homeY;
        }
        pointDrag = d;
    } else {
        if (!pointDrag->id) return;
        // Shift moves the point at a quarter of the speed: 8 points of pointer give 2. Steps count
        // from the last pointer position, not from the press, so pressing or releasing Shift
        // midway causes no jump.
        const double f = mods.shift ? 0.25 : 1;
        pointDrag->x += f * (location.x - pointDrag->pointer.x);
        pointDrag->y += f * (location.y - pointDrag->pointer.y);
        pointDrag->pointer = location;
    }
    PointDrag& d = *pointDrag;
    // Only the shown position is clamped. `d.x` and `d.y` may run past the edge, and a pointer
    // that has gone 30 points outside must come back those 30 before the point leaves the edge.
    const double bx = std::clamp(finiteOr0(d.x), 0.0, w1);
    const double by = std::clamp(finiteOr0(d.y), 0.0, h1);
    const Pt home{w1 * d.homeX, h1 * d.homeY};
    // Snapping also changes only what is shown, so the point comes loose once the free position is
    // more than 10 points from home. Ctrl turns the snap off, and the tick sounds on entering it,
    // not on each move within it.
    if (!mods.ctrl && dist({bx, by}, home) <= kHomeSnap) {
        if (!d.snapped) tick();
        d.snapped = true;
        d.shown = home;
    } else {
        d.snapped = false;
        d.shown = {bx, by};
    }
    m_model.holdPoint(*d.id, d.shown.x / w1, d.shown.y / h1);
}

// Hands the result over at the end of a drag. A ring's value goes through `setSetting`; a point
// goes from the held positions into `setPoint`. If the drag had no id, or no position is held for
// it, nothing is written.
void StageLayer::dragPointEnded(bool anyOpen) {
    if (pointDrag && pointDrag->id) {
        const Uuid id = *pointDrag->id;
        if (pointDrag->second) {
            m_model.setSetting(id);
        } else {
            const auto held = m_model.heldPoints.find(id);
            if (held != m_model.heldPoints.end()) {
                // The pair is copied before the erase, which makes the iterator invalid. The held
                // entry is gone by the time the point is set.
                const auto [x, y] = held->second;
                m_model.heldPoints.erase(held);
                m_model.setPoint(id, x, y, std::string("Move Point"));
            }
        }
    }
    pointDrag.reset();
    if (!hovering) {
        reachFor.reset();
        nearPoint.reset();
    }
    // Comes after the drag is reset, because a running drag would keep the crosshair on with the
    // pointer outside the stage.
    setCrosshair(anyOpen || nearPoint.has_value());
}

// An empty `p` means that the pointer has left. The ring in reach then survives only during a
// drag.
void StageLayer::hoverHandles(std::optional<Pt> p, const Handles& handles, double w, double h) {
    if (!p) {
        nearPoint.reset();
        if (!pointDrag) reachFor.reset();
        return;
    }
    // Has to come before `handleAt`: it settles whose ring is in reach, and only that ring can be
    // hit.
    hoverPoint(*p, handles, w, h);
    const std::optional<Hit> hit = handleAt(*p, handles, w, h);
    nearPoint = hit ? std::optional<Uuid>(hit->handle.id) : std::nullopt;
    nearSecond = hit && hit->second;
}

StageLayer::HandleLook StageLayer::handleLook(const PointHandle& h, double w, double hgt) const {
    HandleLook look;
    // A dragged point is drawn where the drag shows it, snap included, and not at the fraction in
    // the list, which was read before this frame's move.
    if (pointDrag && pointDrag->id == h.id && !pointDrag->second) {
        look.at = pointDrag->shown;
        look.held = true;
    } else {
        look.at = {h.x * w, h.y * hgt};
    }
    // The name shows on a held point, or on the near one while nothing is dragged and the pointer
    // is not on its ring. A named handle is never quiet, even when closed.
    const bool named = look.held || (!pointDrag && nearPoint == h.id && !nearSecond);
    if (named) look.name = h.name;
    look.quiet = named ? false : !h.open;
    // On a stage 600 wide, a handle at 460 is past 450 and has its label on the left.
    look.labelLeft = w - kLabelEdge < look.at.x;
    return look;
}

// Cells are column first, then row, read from a 12 by 12 drawing and built once. `drawDots` spaces
// them 2 points apart, so the figure is 24 points across.
const std::vector<StageLayer::Cell>& StageLayer::handleDots() {
    static const std::vector<Cell> dots = [] {
        const char* rows[12] = {"....XXXX....", "..XX....XX..", ".X........X.", ".X........X.",
                                "X..........X", "X....XX....X", "X....XX....X", "X..........X",
                                ".X........X.", ".X........X.", "..XX....XX..", "....XXXX...."};
        std::vector<Cell> out;
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 12; ++c)
                if (rows[r][c] == 'X') out.push_back({c, r});
        return out;
    }();
    return dots;
}

namespace {
// Cells sorted by increasing angle about `centre`.
std::vector<StageLayer::Cell> byAngle(std::vector<StageLayer::Cell> cells, double centre) {
    // Cells hold column, then row, hence `a[1]` as the y. The order starts at the left and, with y
    // growing downwards, runs over the top; the stable sort keeps cells of equal angle as they
    // came.
    std::stable_sort(cells.begin(), cells.end(), [centre](const auto& a, const auto& b) {
        return std::atan2(a[1] - centre, a[0] - centre) < std::atan2(b[1] - centre, b[0] - centre);
    });
    return cells;
}
}  // namespace

// Sorting the outline by angle first makes every second cell an even thinning all the way round;
// in row order the gaps would be uneven. Of the 32 outline cells 16 stay, and the four in the
// centre are added back whole, 20 in all.
const std::vector<StageLayer::Cell>& StageLayer::quietDots() {
    static const std::vector<Cell> dots = [] {
        std::vector<Cell> ring;
        for (const Cell& c : handleDots())
            if (std::hypot(c[0] - 5.5, c[1] - 5.5) >= 1) ring.push_back(c);
        ring = byAngle(ring, 5.5);
        std::vector<Cell> out;
        for (std::size_t i = 0; i < ring.size(); i += 2) out.push_back(ring[i]);
        for (const Cell& c : handleDots())
            if (std::hypot(c[0] - 5.5, c[1] - 5.5) < 1) out.push_back(c);
        return out;
    }();
    return dots;
}

const std::vector<StageLayer::Cell>& StageLayer::heldDots() {
    static const std::vector<Cell> dots = [] {
        std::vector<Cell> out = handleDots();
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 12; ++c) {
                // Cells from 1 up to 2.6 from the centre fill out the four middle ones, which lie
                // at about 0.7. That adds 20 cells, none of them in the base figure, and the
                // middle becomes a disc of 24.
                const double d = std::hypot(c - 5.5, r - 5.5);
                if (d >= 1 && d < 2.6) out.push_back({c, r});
            }
        return out;
    }();
    return dots;
}

// Takes the cells of a 7 by 7 grid whose distance from the centre is within half a cell of 3,
// which gives 16. They are sorted by angle because `drawHandles` leaves out every second one while
// the ring is not held.
const std::vector<StageLayer::Cell>& StageLayer::ringDots() {
    static const std::vector<Cell> dots = [] {
        std::vector<Cell> out;
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 7; ++c)
                if (std::abs(std::hypot(c - 3.0, r - 3.0) - 3) < 0.5) out.push_back({c, r});
        return byAngle(out, 3);
    }();
    return dots;
}

// ---- Second rings ------------------------------------------------------------------------------------

double StageLayer::ringRadius(const SecondRing& ring, double value, double h) {
    const double h1 = std::max(h, 1.0);
    // A distance ring's radius is a share of the stage's height. With `from` 0.1, `to` 0.5, a
    // value of 0.25 and a height of 400, it is 400 × (0.1 + 0.4 × 0.25) = 80.
    if (const auto* d = std::get_if<SecondRing::Distance>(&ring.reach))
        return h1 * (d->from + (d->to - d->from) * value);
    // Other rings have a fixed radius whatever the value: a fifth of the height, at most 70, which
    // is reached at 350.
    return std::min(0.2 * h1, 70.0);
}

// Where the ring's knob sits around the centre `c`. An angle ring's value fixes the direction. A
// distance ring's value fixes only the radius, so its direction is a free choice: the one last
// used, or else one that fits on the stage.
StageLayer::Pt StageLayer::secondRingPosition(const PointHandle& h, Pt c, double w, double hgt) const {
    if (!h.second) return c;
    const double v = h.secondValue;
    const double r = ringRadius(*h.second, v, hgt);
    if (const auto* a = std::get_if<SecondRing::Angle>(&h.second->reach)) {
        // With `halfTurn` 1 a value of 0.25 gives 45 degrees, which points down to the right
        // because y grows downwards.
        const double angle = v * kStageLayerPi * a->halfTurn;
        return {c.x + r * std::cos(angle), c.y + r * std::sin(angle)};
    }
    if (const auto known = secondAngles.find(h.id); known != secondAngles.end())
        return {c.x + r * std::cos(known->second), c.y + r * std::sin(known->second)};
    // Tried in this order, right, left, up, down and then the diagonals, until a knob lies inside
    // the stage. If none does, it goes to the right anyway.
    for (double a : {0.0, kStageLayerPi, -kStageLayerPi / 2, kStageLayerPi / 2, -kStageLayerPi / 4,
                     -3 * kStageLayerPi / 4, kStageLayerPi / 4, 3 * kStageLayerPi / 4}) {
        const Pt k{c.x + r * std::cos(a), c.y + r * std::sin(a)};
        if (k.x >= 0 && k.x <= w && k.y >= 0 && k.y <= hgt) return k;
    }
    return {c.x + r, c.y};
}

// Decides whose ring is in reach: at most one, that of the first open handle with a usable ring. A
// drag freezes the choice, so the ring being dragged does not vanish as the pointer moves off.
void StageLayer::hoverPoint(Pt p, const Handles& handles, double w, double h) {
    if (pointDrag) return;
    const auto candidate = std::find_if(handles.begin(), handles.end(),
                                        [](const PointHandle& x) { return x.open && hasRing(x); });
    if (candidate == handles.end()) {
        reachFor.reset();
        return;
    }
    const Pt c{candidate->x * w, candidate->y * h};
    const double d = dist(p, c);
    const bool distance = std::holds_alternative<SecondRing::Distance>(candidate->second->reach);
    const double keep = distance ? ringRadius(*candidate->second, candidate->secondValue, h)
                                 : 1.6 * ringRadius(*candidate->second, 0, h);
    // The ring appears within 16 points of its handle but stays until the pointer is 24 past
    // `keep`, so it can be walked to. For an angle ring on a stage 300 high, the radius is 60,
    // `keep` is 96 and the ring stays up to 120.
    const bool wanted = d <= kHit || (reachFor == candidate->id && d <= keep + 24);
    reachFor = wanted ? std::optional<Uuid>(candidate->id) : std::nullopt;
    // The knob of a distance ring turns to face the pointer. Within 16 points of the centre it
    // stays put, as small moves there would swing the angle wildly.
    if (wanted && d > kHit && distance) secondAngles[candidate->id] = std::atan2(p.y - c.y, p.x - c.x);
}

bool StageLayer::ringHit(const PointHandle& h, Pt p, double w, double hgt) const {
    if (!hasRing(h)) return false;
    const Pt c{h.x * w, h.y * hgt};
    const double dx = p.x - c.x, dy = p.y - c.y, d = std::hypot(dx, dy);
    // A distance ring can be grabbed anywhere along its circle, not only at the knob.
    if (std::holds_alternative<SecondRing::Distance>(h.second->reach))
        return std::abs(d - ringRadius(*h.second, h.secondValue, hgt)) <= kHit;
    const double a = h.secondValue * kStageLayerPi * std::get<SecondRing::Angle>(h.second->reach).halfTurn;
    // The first term is the distance from the pointer to the line through the centre at the ring's
    // angle, so the line is hit on both sides of the handle. The second limits how far out along
    // it the grab reaches.
    return std::abs(dx * std::sin(a) - dy * std::cos(a)) <= kHit && d <= 1.6 * ringRadius(*h.second, 0, hgt);
}

// Moves a ring's knob, turns its place into a value and holds that in the model. If the ring's
// setting does not exist, it returns before a drag is stored.
void StageLayer::dragRing(Pt location, Pt start, const PointHandle& h, double w, double hgt, Modifiers mods) {
    const ParamSpec* spec = ringParam(h);
    if (!spec) return;
    const Pt c{h.x * w, h.y * hgt};
    if (!pointDrag) {
        const Pt k = secondRingPosition(h, c, w, hgt);
        PointDrag d;
        d.id = h.id;
        d.second = true;
        // Starts from the knob plus the pointer's travel, so that grabbing the circle away from
        // the knob does not make the value jump.
        d.x = k.x + (location.x - start.x);
        d.y = k.y + (location.y - start.y);
        d.pointer = location;
        pointDrag = d;
    } else {
        const double f = mods.shift ? 0.25 : 1;
        pointDrag->x += f * (location.x - pointDrag->pointer.x);
        pointDrag->y += f * (location.y - pointDrag->pointer.y);
        pointDrag->pointer = location;
    }
    PointDrag& d = *pointDrag;
    const double theta = std::atan2(d.y - c.y, d.x - c.x);
    const double initial = spec->initial;
    double value = 0;
    bool snapped = false;
    Pt shown;
    if (const auto* reach = std::get_if<SecondRing::Distance>(&h.second->reach)) {
        const double h1 = std::max(hgt, 1.0);
        const double r = std::hypot(d.x - c.x, d.y - c.y);
        // The inverse of `ringRadius`: 80 points on a height of 400 is 0.2, and with `from` 0.1
        // and `to` 0.5 the value is 0.1 / 0.4 = 0.25. If `from` equals `to` the division is not
        // finite and the value becomes 0.
        const double v = std::clamp(finiteOr0((r / h1 - reach->from) / (reach->to - reach->from)), 0.0, 1.0);
        // The snap is measured in points between the free radius and that of the initial value,
        // not in units of the value, so it feels the same for wide and narrow ranges.
        snapped = !mods.ctrl && std::abs(r - ringRadius(*h.second, initial, hgt)) <= kRingSnap;
        value = snapped ? initial : v;
        secondAngles[h.id] = theta;
        // Uses the clamped or snapped value, so the knob stays on the ring that is drawn while its
        // direction still follows the pointer.
        const double rv = ringRadius(*h.second, value, hgt);
        shown = {c.x + rv * std::cos(theta), c.y + rv * std::sin(theta)};
    } else {
        const double span = std::get<SecondRing::Angle>(h.second->reach).halfTurn * kStageLayerPi;
        // Wraps the angle into one span, since `atan2` also gives negative ones. With a span of
        // half a turn, -45 degrees becomes 135, and 135 / 180 = 0.75. Both ends of the line
        // therefore give the same value.
        const double t = std::fmod(span + std::fmod(theta, span), span) / span;
        const double radius = ringRadius(*h.second, 0, hgt);
        double knob = theta;
        value = t;
        if (!mods.ctrl) {
            double e = std::abs(t - initial);
            // The value runs in a circle, so the shorter way round counts: 0.98 is 0.02 from 0,
            // not 0.98. Times the span and the radius this is an arc in points, and with half a
            // turn and a radius of 60 it is about 3.8, which snaps.
            e = std::min(e, 1 - e);
            if (span * e * radius <= kRingSnap) {
                snapped = true;
                value = initial;
                knob = span * initial;
                // A snapped knob should stay on the pointer's side. If the pointer is more than a
                // quarter turn from it, adding a span of half a turn moves the knob to the line's
                // other end.
                if (std::abs(theta - knob) > kStageLayerPi / 2) knob += span;
            }
        }
        shown = {c.x + radius * std::cos(knob), c.y + radius * std::sin(knob)};
    }
    // `d.snapped` still holds the last move's answer here, so it must be updated after this test
    // for the tick to mark only the entry.
    if (snapped && !d.snapped) tick();
    d.snapped = snapped;
    d.value = value;
    d.shown = shown;
    m_model.holdValue(h.id, h.second->param, value);
}

// Answers what to draw of a ring, or nothing. It needs visible handles, an open handle with a
// valid setting, and the ring in reach or being dragged.
std::optional<StageLayer::RingLook> StageLayer::ringLook(const PointHandle& h, Pt c, double w, double hgt,
                                                         bool visible) const {
    const ParamSpec* spec = ringParam(h);
    const bool dragging = pointDrag && pointDrag->second && pointDrag->id == h.id;
    if (!visible || !h.open || !spec || !(reachFor == h.id || dragging)) return std::nullopt;
    RingLook look;
    look.centre = c;
    look.circle = std::holds_alternative<SecondRing::Distance>(h.second->reach);
    double value = h.secondValue;
    bool labelled = false;
    if (dragging) {
        // During a drag both knob and value come from the drag, because the handle was read before
        // this frame's move.
        look.knob = pointDrag->shown;
        value = pointDrag->value;
        look.held = labelled = true;
    } else {
        look.knob = secondRingPosition(h, c, w, hgt);
        labelled = !pointDrag && nearPoint == h.id && nearSecond;
    }
    if (labelled) look.label = h.secondName + " " + spec->scale.text(value);
    look.labelLeft = w - kLabelEdge < look.knob.x;
    return look;
}

// Dots that lead the eye to the ring: around the circle for a distance ring, and along the line on
// both sides of the centre for an angle ring.
std::vector<StageLayer::Pt> StageLayer::reachGuideDots(Pt centre, Pt ring, bool circle) {
    std::vector<Pt> out;
    const double r = dist(centre, ring);
    if (circle) {
        // About one dot every 9 points of the circle, and at least 12: a radius of 60 gives 41,
        // one of 10 would give 6 and gets 12.
        const int n = std::max(12, static_cast<int>(r * 2 * kStageLayerPi / 9));
        for (int k = 0; k < n; ++k) {
            const double a = 2 * kStageLayerPi * k / n;
            out.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
        }
        return out;
    }
    const double theta = std::atan2(ring.y - centre.y, ring.x - centre.x);
    // The line runs at least 96 points each way, even for a small ring. Dots within 16 points of
    // the centre are left out, so that the handle stays clear.
    const double length = 1.6 * std::max(r, 60.0);
    for (double t = -length; t <= length + 1e-9; t += 9)
        if (std::abs(t) > kHit)
            out.push_back({centre.x + t * std::cos(theta), centre.y + t * std::sin(theta)});
    return out;
}

// ---- Picture framing ---------------------------------------------------------------------------------

void StageLayer::pinchChanged(double magnification) {
    if (m_model.sourceKind() != SourceKind::picture) return;
    // Magnification counts from the start of the pinch, so it applies to the zoom kept from then.
    // From a zoom of 2, reports of 1.1 and 1.21 give 2.2 and 2.42; applied to the current zoom
    // they would pile up.
    const double from = pinchFrom.value_or(m_model.stack.get().source.zoom);
    pinchFrom = from;
    m_model.setSource(from * magnification, std::nullopt, std::nullopt);
}

void StageLayer::pinchEnded() { pinchFrom.reset(); }

// Pans the picture and answers whether it took the event. It declines for sources other than a
// picture, and before the layer has a size, which it divides by.
bool StageLayer::scrollFrame(const ScrollEvent& event) {
    const SourceSettings& source = m_model.stack.get().source;
    if (m_model.sourceKind() != SourceKind::picture || size.x <= 0 || size.y <= 0) return false;
    // Panning needs a fit under 0.5 or a zoom over 1. In other cases the wheel is left unused.
    if (!(source.fit < 0.5 || source.zoom > 1)) return false;
    // A coarse wheel step counts as 8 points. Pan is measured in half stages, so on a stage 400
    // wide one step sideways changes it by 8 / 200 = 0.04.
    const double k = event.precise ? 1 : 8;
    // SDL's vertical delta points away from the user: a scroll up is a positive y, as the desktop's
    // natural scrolling gives it; it is the same sign as the precise deltas the framing reads.
    const double panX = source.panX - k * event.dx / (size.x / 2);
    const double panY = source.panY - k * event.dy / (size.y / 2);
    m_model.setSource(std::nullopt, panX, panY);
    return true;
}

// ---- Drawing and input -------------------------------------------------------------------------------

namespace {

// A text on a panel: `pad` around it, a fill of `bg` at `fill`; answers the panel's box.
StageBox panelText(Painter& painter, const FontFace& face, ImVec2 topLeft, const std::string& text,
                   ImVec2 pad, const RGB& ink, const RGB& bg, double fill, float rounding) {
    const ImVec2 size = face.measure(text);
    const ImVec2 max{topLeft.x + size.x + 2 * pad.x, topLeft.y + size.y + 2 * pad.y};
    painter.rect(topLeft, max, bg, fill, rounding);
    painter.text(face, {topLeft.x + pad.x, topLeft.y + pad.y}, text, ink);
    return {topLeft, max};
}

// All the halos are drawn before the first dot, so that no halo covers part of a neighbour's ink.
// Cells lie 2 points apart with a dot in the middle of each, which makes a grid of 12 cells 24
// points wide and one of 7 cells 14.
void drawDots(Painter& painter, ImVec2 topLeft, const std::vector<StageLayer::Cell>& dots, float s,
              float halo, double haloOpacity, const Theme& theme, double opacity) {
    for (const auto& c : dots)
        painter.circle({topLeft.x + 2.0f * c[0] + 1, topLeft.y + 2.0f * c[1] + 1}, halo, theme.bg,
                       haloOpacity * opacity);
    for (const auto& c : dots)
        painter.circle({topLeft.x + 2.0f * c[0] + 1, topLeft.y + 2.0f * c[1] + 1}, s, theme.ink, opacity);
}

// `half` is half the width of the thing labelled, so the gap starts at its edge and not at its
// centre.
void smallLabel(Painter& painter, ImVec2 centre, float half, bool left, const std::string& name,
                const Theme& theme) {
    const FontFace face = Font::ui10_5();
    const ImVec2 size = face.measure(name);
    const float w = size.x + 10, h = size.y + 2;
    // 6 points clear of the drawn thing, on the chosen side.
    const float x = left ? centre.x - half - 6 - w : centre.x + half + 6;
    const ImVec2 min{x, centre.y - h / 2};
    painter.rect(min, {min.x + w, min.y + h}, theme.bg, 0.8);
    painter.text(face, {min.x + 5, min.y + 1}, name, theme.ink);
}

}  // namespace

void StageLayer::show(StageBox box, float corner) {
    const double w = box.width(), h = box.height();
    // Kept for `scrollFrame`, which is called from the wheel handler and gets no box.
    size = {w, h};
    // The same list serves input and drawing in this frame. A dragged handle does not lag for it,
    // because its look is taken from `pointDrag`.
    const Handles handles = m_model.pointHandles();
    const bool anyOpen = std::any_of(handles.begin(), handles.end(), [](const auto& x) { return x.open; });
    ImGui::PushClipRect(box.min, box.max, true);
    handleInput(box, handles, anyOpen);
    drawContent(box);
    StageVeil::draw(m_model, box, corner);
    drawHandles(box, handles, hovering || pointDrag.has_value());
    // The scene preview fades in and out, a new scene replacing the old one.
    m_preview.follow(previewSlot(w), Animation::uiSpring, false, KitContext::current().deltaTime());
    const auto drawPreview = [&](int slot, double opacity) {
        if (opacity <= 0.001) return;
        StyleAlpha fade(opacity);
        // The preview takes 28 % of the stage's width and at least 140 points: 168 on a stage 600
        // wide, 140 on one of 400. It has the stage's proportions.
        ScenePreview preview{slot, static_cast<float>(std::max(0.28 * w, 140.0)),
                             static_cast<float>(w / std::max(h, 1.0)), hooks().scenePicture};
        const ImVec2 s = preview.size();
        preview.draw({box.min.x + 14, box.max.y - 14 - s.y});
    };
    if (m_preview.leaving) drawPreview(*m_preview.leaving, m_preview.going());
    if (m_preview.key) drawPreview(*m_preview.key, m_preview.shown());
    ImGui::PopClipRect();
}

// Hover is settled first, then moves, then presses, because each step reads what the one before it
// has set. The crosshair and the idle check come last and see the result.
void StageLayer::handleInput(StageBox box, const Handles& handles, bool anyOpen) {
    ImGuiIO& io = ImGui::GetIO();
    const double now = KitContext::current().now();
    ImGui::SetCursorScreenPos(box.min);
    // Controls drawn over the surface (the invitations, the status keys) come later in the frame, so the
    // surface lets them overlap it and takes no press while one of them was under the pointer.
    ImGui::InvisibleButton("##stage surface", {std::max(1.0f, box.width()), std::max(1.0f, box.height())},
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                               ImGuiButtonFlags_AllowItemOverlap);
    ImGui::SetItemAllowOverlap();
    const ImGuiID surface = ImGui::GetItemID();
    // The id hovered in this frame is not final yet, as later controls may still claim the
    // pointer, so the last frame's is used.
    const ImGuiID over = ImGui::GetCurrentContext()->HoveredIdPreviousFrame;
    const bool covered = over != 0 && over != surface;
    // A window over the stage (a list, the templates, a sheet) keeps the pointer and its wheel.
    const bool ownWindow = ImGui::GetCurrentContext()->HoveredWindow == ImGui::GetCurrentWindow();
    const bool inside = ownWindow &&
                        ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem |
                                             ImGuiHoveredFlags_AllowWhenOverlapped) &&
                        ImGui::IsMouseHoveringRect(box.min, box.max);
    const Pt mouse{io.MousePos.x - box.min.x, io.MousePos.y - box.min.y};
    const double w = box.width(), h = box.height();
    if (inside != hovering) {
        hoverChanged(inside, anyOpen);
        if (!inside) hoverHandles(std::nullopt, handles, w, h);
    }
    const bool moved = io.MousePos.x != m_lastMouse.x || io.MousePos.y != m_lastMouse.y;
    m_lastMouse = io.MousePos;
    if (inside && moved) {
        pointerMoved(now);
        if (!handles.empty()) hoverHandles(mouse, handles, w, h);
    }
    const Modifiers mods{io.KeyShift, io.KeyCtrl};
    const bool ctrlHeld = io.KeyCtrl;
    // Letting go of Ctrl ends the pinch. The next one then starts from the zoom reached, with its
    // steps at zero.
    if (m_pinching && !ctrlHeld) {
        m_pinching = false;
        m_pinchSteps = 0;
        pinchEnded();
    }
    // The second click of a double click whose first click was not the layer's (a sheet's button that
    // closed under it) stays with what took the first: it neither presses nor toggles the stage.
    bool stray = false;
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        const double t = ImGui::GetTime();
        // A double click is the layer's only if its first click was too. If a sheet took the first
        // click, `m_insideClickAt` is -1, and a second one over the stage is stray. A stray click
        // is not remembered either, so it cannot serve as a first click.
        stray = io.MouseDoubleClicked[ImGuiMouseButton_Left] &&
                !(m_insideClickAt >= 0 && t - m_insideClickAt <= io.MouseDoubleClickTime);
        m_insideClickAt = inside && !stray ? t : -1;
    }
    // A press that a control over the stage took is that control's alone.
    stray = stray || covered;
    // The drag surface: only while there are handles.
    if (!handles.empty() && !stray && ImGui::IsItemActivated() && ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        // From here the drag lives until the button is up, even if the pointer leaves the stage.
        // The press point is kept, since the first call hits handles with it.
        m_pressed = true;
        m_pressStart = mouse;
        dragPointChanged(mouse, mouse, handles, w, h, mods);
    } else if (m_pressed && ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        if (moved) dragPointChanged(mouse, m_pressStart, handles, w, h, mods);
    } else if (m_pressed) {
        m_pressed = false;
        dragPointEnded(anyOpen);
    }
    if (inside && !stray && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) toggleExpanded();
    if (inside && !covered && ImGui::IsMouseClicked(ImGuiMouseButton_Right) && hooks().contextMenu)
        hooks().contextMenu(io.MousePos);
    // Hover changes and drag ends set the crosshair themselves; this catches the rest, such as a
    // handle that opens while the pointer rests. Comparing with the last wish avoids a call on
    // each frame.
    const bool crossWanted = anyOpen || nearPoint.has_value();
    if (crossWanted != m_lastCrossWanted) {
        m_lastCrossWanted = crossWanted;
        setCrosshair(crossWanted);
    }
    // The idle check, every 0.4 s while the expanded stage is hovered.
    if (!m_model.expanded.get() || !hovering) {
        idle = false;
        // -1 means that no check is planned. The first one then comes 0.4 s after the expanded
        // stage is next hovered.
        m_nextIdleCheck = -1;
    } else if (m_nextIdleCheck < 0) {
        m_nextIdleCheck = now + kIdleEvery;
    } else if (now >= m_nextIdleCheck) {
        m_nextIdleCheck = now + kIdleEvery;
        idleCheck(now);
    }
}

// Answers whether the layer used the event. Ctrl turns the wheel into zooming, which works on
// pictures only.
bool StageLayer::wheel(const ScrollEvent& event, bool ctrl) {
    if (!ctrl) return scrollFrame(event);
    // Ctrl + wheel is the pinch: one pinch while Ctrl stays down, 1.1 times a wheel step.
    if (m_model.sourceKind() != SourceKind::picture) return false;
    m_pinching = true;
    // Steps are summed and the factor is a power of the sum, so two steps in and two out end at
    // the zoom they began with. Precise deltas are finer and count a tenth.
    m_pinchSteps += event.precise ? event.dy / 10 : event.dy;
    pinchChanged(std::pow(1.1, m_pinchSteps));
    return true;
}

void StageLayer::drawContent(StageBox box) {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const double dt = kit.deltaTime();
    Painter painter = Painter::window();
    const FontFace face = Font::ui13();

    // The learn prompt at the top centre: a new text replaces the old one with a fade.
    std::optional<std::string> prompt;
    if (const auto& action = m_model.learning.get())
        prompt = capturePromptText(m_model.mappingLabel(*action));
    m_prompt.follow(prompt, Animation::uiSpring, false, dt);
    const auto drawPrompt = [&](const std::string& text, double opacity) {
        if (opacity <= 0.001) return;
        StyleAlpha fade(opacity);
        const ImVec2 s = face.measure(text);
        const ImVec2 at{(box.min.x + box.max.x) / 2 - s.x / 2 - 12, box.min.y + 14};
        const StageBox panel = panelText(painter, face, at, text, {12, 7}, theme.ink, theme.bg, 1, 7);
        painter.outline(panel.min, panel.max, theme.ink, 1, 1, 7);
    };
    if (m_prompt.leaving) drawPrompt(*m_prompt.leaving, m_prompt.going());
    if (m_prompt.key) drawPrompt(*m_prompt.key, m_prompt.shown());

    // The layer label at the top left, likewise.
    m_label.follow(layerLabel(), Animation::uiSpring, false, dt);
    const auto drawLabel = [&](const std::string& text, double opacity) {
        if (opacity <= 0.001) return;
        StyleAlpha fade(opacity);
        const StageBox panel = panelText(painter, face, {box.min.x + 14, box.min.y + 14}, text, {10, 5},
                                         theme.ink, theme.bg, 1, 6);
        painter.outline(panel.min, panel.max, theme.keyShadow().rgb, 0.5f, 0.5, 6);
    };
    if (m_label.leaving) drawLabel(*m_label.leaving, m_label.going());
    if (m_label.key) drawLabel(*m_label.key, m_label.shown());

    // The lower block: one kind fades out as another fades in; the status block is known by its sentence.
    std::optional<LowerShown> lower;
    if (const Lower kind = lowerBlock(lowerState()); kind != Lower::none) {
        // The text stays empty for blocks other than the status, so those are told apart by kind
        // alone. A changed status sentence makes a new block, and the old one fades out with its
        // own words.
        lower = LowerShown{kind, {}, std::nullopt};
        if (kind == Lower::status) {
            const ActiveListener* listener = activeListener(m_model);
            lower->text = statusText();
            lower->button =
                statusButton(m_model.listenLost(), m_model.listenDeaf(), listener && listener->input());
        }
    }
    m_lower.follow(lower, Animation::uiSpring, false, dt);
    if (m_lower.leaving && m_lower.going() > 0.001) {
        StyleAlpha fade(m_lower.going());
        // The leaving block is drawn first, under the new one, and not live, so a fading button
        // takes no click.
        drawLower(box, *m_lower.leaving, false);
    }
    if (m_lower.key && m_lower.shown() > 0.001) {
        StyleAlpha fade(m_lower.shown());
        drawLower(box, *m_lower.key, true);
    }
}

void StageLayer::drawLower(StageBox box, const LowerShown& block, bool live) {
    const Theme& theme = KitContext::current().theme();
    Painter painter = Painter::window();
    const FontFace face = Font::ui13();
    // Each action holds only `this`, not the button or the block, which may be gone when it runs.
    const auto buttonAction = [this](Button::Action a) -> std::function<void()> {
        switch (a) {
            case Button::Action::listenToApp:
                return [this] { m_model.listenToApp(std::nullopt); };
            case Button::Action::inputSettings:
                return [this] { m_model.openMicrophoneSettings(); };
            case Button::Action::recordingSettings:
                return [this] { m_model.openScreenRecordingSettings(); };
            case Button::Action::startListening:
                return [this] { m_model.startListening(); };
            case Button::Action::templates:
                return [this] { m_model.openTemplates(); };
        }
        return nullptr;
    };
    // A button of a block that is going is drawn only: it takes no click.
    const auto button = [&](const Button& b, ImVec2 at, const char* id) {
        if (live) {
            ImGui::SetCursorScreenPos(at);
            GlyphButton{.glyph = b.glyph, .help = b.help, .action = buttonAction(b.action)}.show(id);
        } else {
            painter.text(face, at, b.glyph, GlyphButton::colour(theme, false, false));
        }
    };
    const float cx = (box.min.x + box.max.x) / 2;
    switch (block.kind) {
        case Lower::none:
            break;
        case Lower::listenIntro:
            if (hooks().listenIntro) hooks().listenIntro(box);
            break;
        case Lower::analysis:
            if (hooks().listeningView) hooks().listeningView(box, m_model.analysisProgress.get());
            break;
        case Lower::status: {
            const std::string& text = block.text;
            // Leaves 56 points of margin and 24 of padding: a stage 400 wide wraps at 320. The
            // floor of 80 keeps the text readable on a very small stage.
            const float wrap = std::max(80.0f, box.width() - 56 - 24);
            const ImVec2 ts = face.font ? measureWrapped(face, text, wrap) : face.measure(text);
            const ImVec2 bs = block.button ? face.measure(block.button->glyph) : ImVec2{0, 0};
            const float innerW = std::max(ts.x, bs.x), innerH = ts.y + (block.button ? 6 + bs.y : 0);
            // Laid out upwards from 18 points above the bottom edge, so a longer sentence grows
            // into the stage. The 14 are 7 points of padding above and below.
            const ImVec2 min{cx - innerW / 2 - 12, box.max.y - 18 - innerH - 14};
            painter.rect(min, {min.x + innerW + 24, min.y + innerH + 14}, theme.bg, 0.72);
            drawWrapped(ImGui::GetWindowDrawList(), face, {cx - ts.x / 2, min.y + 7}, text, wrap, theme.ink);
            if (block.button) {
                if (face.font) ImGui::PushFont(face.font);
                button(*block.button, {cx - bs.x / 2, min.y + 7 + ts.y + 6}, "status button");
                if (face.font) ImGui::PopFont();
            }
            break;
        }
        case Lower::invitations: {
            const std::vector<Button> row = invitations();
            float rowW = 0, rowH = 0;
            for (const Button& b : row) {
                const ImVec2 s = face.measure(b.glyph);
                rowW += s.x;
                rowH = std::max(rowH, s.y);
            }
            // One gap fewer than entries: five entries have four gaps, 28 points.
            rowW += 7.0f * static_cast<float>(row.size() - 1);
            const std::string hint = "Drop an image or video to change the picture.";
            const FontFace small = Font::ui10_5();
            const ImVec2 hs = small.measure(hint);
            // The hint is placed first, from the bottom edge, and the row is set 4 points above
            // it.
            const ImVec2 hintMin{cx - hs.x / 2 - 10, box.max.y - 18 - hs.y - 8};
            const ImVec2 rowMin{cx - rowW / 2 - 12, hintMin.y - 4 - rowH - 14};
            painter.rect(rowMin, {rowMin.x + rowW + 24, rowMin.y + rowH + 14}, theme.bg, 0.72);
            float x = rowMin.x + 12;
            if (face.font) ImGui::PushFont(face.font);
            for (std::size_t i = 0; i < row.size(); ++i) {
                const Button& b = row[i];
                const ImVec2 s = face.measure(b.glyph);
                if (b.help.empty()) {
                    painter.text(face, {x, rowMin.y + 7}, b.glyph,
                                 b.glyph == "/" ? theme.ink.movedTowards(theme.bg, 0.66) : theme.ink);
                } else {
                    // The buttons share the id "invite", so the index keeps them apart for ImGui.
                    ImGui::PushID(static_cast<int>(i));
                    button(b, {x, rowMin.y + 7}, "invite");
                    ImGui::PopID();
                }
                x += s.x + 7;
            }
            if (face.font) ImGui::PopFont();
            // The hint is drawn only: a click there reaches the stage below.
            panelText(painter, small, hintMin, hint, {10, 4}, theme.ink.movedTowards(theme.bg, 0.38),
                      theme.bg, 0.72, 0);
            break;
        }
    }
}

namespace {
// Heads for `target` on `spring`, or jumps there.
void stageLayerFollow(Animated& value, double target, Spring spring, bool jump, double dt) {
    // The spring starts only when the target changes. Asking for the same target again on each
    // frame would start the movement over and over.
    if (jump)
        value.jump(target);
    else if (value.target() != target)
        value.animate(target, spring);
    value.step(dt);
}
}  // namespace

void StageLayer::drawHandles(StageBox box, const Handles& handles, bool visible) {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const double dt = kit.deltaTime();
    const bool reduceMotion = kit.reduceMotion();
    Painter painter = Painter::window();
    const double w = box.width(), h = box.height();
    const auto screen = [&](Pt p) {
        return ImVec2{box.min.x + static_cast<float>(p.x), box.min.y + static_cast<float>(p.y)};
    };
    // The handles show while hovered or dragged (the shared spring), a ring group as its handle's reach
    // comes and goes (the quick spring) or with the handles; both at once under Reduce Motion. Handles
    // joining or leaving the list fade in and out; their labels fade on the quick spring.
    stageLayerFollow(m_handlesShown, visible ? 1 : 0, Animation::uiSpring, reduceMotion, dt);
    // If the handles themselves come or go in this frame, a ring that starts or stops now moves on
    // their spring; otherwise it uses the quicker one.
    const Spring ringSpring = visible != m_wasVisible ? Animation::uiSpring : Animation::tapSpring;
    m_wasVisible = visible;
    // Handles in the list at the first drawing are there at once. Only those that join later fade
    // in.
    const bool first = !m_drawnHandles;
    m_drawnHandles = true;
    // Clears all the marks and sets them again from the list, so what stays unmarked has left.
    // Each entry keeps a copy of its handle, which is how a departed one can still be drawn while
    // it fades.
    for (auto& [id, f] : m_handleFades) f.listed = false;
    for (const PointHandle& handle : handles) {
        auto [at, fresh] = m_handleFades.try_emplace(handle.id);
        at->second.last = handle;
        at->second.listed = true;
        if (fresh && first) at->second.present.jump(1);
    }
    const double shown = clamp01(m_handlesShown.value());

    const auto drawOne = [&](HandleFades& f) {
        const PointHandle& handle = f.last;
        stageLayerFollow(f.present, f.listed ? 1 : 0, Animation::uiSpring, false, dt);
        const HandleLook look = handleLook(handle, w, h);
        const std::optional<RingLook> ring =
            f.listed ? ringLook(handle, look.at, w, h, visible) : std::nullopt;
        stageLayerFollow(f.ring, ring ? 1 : 0, ringSpring, reduceMotion, dt);
        // The last ring and its last label are kept, since a ring fading out no longer has a look
        // of its own to draw.
        if (ring) f.lastRing = ring;
        stageLayerFollow(f.ringName, ring && ring->label ? 1 : 0, Animation::tapSpring, false, dt);
        if (ring && ring->label) f.lastRingName = *ring->label;
        const double ringOpacity = clamp01(f.ring.value()) * clamp01(f.present.value());
        if (ringOpacity > 0.001 && f.lastRing) {
            const RingLook& r = ring ? *ring : *f.lastRing;
            StyleAlpha fade(ringOpacity);
            const std::vector<Pt> guide = reachGuideDots(r.centre, r.knob, r.circle);
            for (const Pt& d : guide) painter.circle(screen(d), 2, theme.bg, 0.35);
            for (const Pt& d : guide) painter.circle(screen(d), 0.9f, theme.ink, 0.4);
            const ImVec2 knob = screen(r.knob);
            std::vector<Cell> dots;
            const auto& all = ringDots();
            for (std::size_t i = 0; i < all.size(); ++i)
                if (r.held || i % 2 == 0) dots.push_back(all[i]);
            drawDots(painter, {knob.x - 7, knob.y - 7}, dots, 0.76f, 1.68f, 0.55, theme, 1);
            if (const double named = clamp01(f.ringName.value()); named > 0.001 && !f.lastRingName.empty()) {
                StyleAlpha label(named);
                smallLabel(painter, knob, 7, r.labelLeft, f.lastRingName, theme);
            }
        }
        const double opacity = shown * clamp01(f.present.value());
        stageLayerFollow(f.name, look.name ? 1 : 0, Animation::tapSpring, false, dt);
        if (look.name) f.lastName = *look.name;
        // Comes after the springs have been stepped, so the fades keep running while there is
        // nothing to see.
        if (opacity < 0.001) return;
        StyleAlpha fade(opacity);
        const ImVec2 at = screen(look.at);
        const auto& dots = look.held ? heldDots() : look.quiet ? quietDots() : handleDots();
        const float s = look.held ? 0.88f : 0.76f;
        // The halo is 2.2 times the dot, so the larger dots of a held handle get a larger halo,
        // about 1.94 against 1.67.
        drawDots(painter, {at.x - 12, at.y - 12}, dots, s, 2.2f * s, 0.55, theme, look.quiet ? 0.6 : 1);
        if (const double named = clamp01(f.name.value()); named > 0.001 && !f.lastName.empty()) {
            StyleAlpha label(named);
            smallLabel(painter, at, 12, look.labelLeft, f.lastName, theme);
        }
    };
    // Those that left the list first, under the listed ones, which go in the list's order.
    for (auto it = m_handleFades.begin(); it != m_handleFades.end();) {
        HandleFades& f = it->second;
        if (!f.listed) {
            drawOne(f);
            // An entry goes only once its fade is over, so a handle that comes back sooner carries
            // on from the opacity it had. `erase` gives the next entry, which is why the step at
            // the loop's end is skipped.
            if (f.present.value() <= 0.001) {
                it = m_handleFades.erase(it);
                continue;
            }
        }
        ++it;
    }
    // `at` finds each of them: every listed handle got an entry above, and the sweep erases only
    // unlisted ones.
    for (const PointHandle& handle : handles) drawOne(m_handleFades.at(handle.id));
}

}  // namespace tessaron
