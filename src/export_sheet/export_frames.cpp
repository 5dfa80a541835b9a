// The framing overlay. ImDrawList has neither even-odd fills nor dashes, so the dim is four bands and
// four corner fillets around the focused frame's rounded cut-out (laid edge to edge, never overlapping,
// so no spot is dimmed twice), and the dashes are our own walk along the rounded outline.
#include "export_sheet/export_frames.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>

#include "app/app_model.h"
#include "export_sheet/corner_marks.h"
#include "kit/colour.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/spring.h"
#include "kit/with_spring.h"
#include "platform/core/haptics.h"

namespace tessaron {

namespace {

using Pt = ExportFrames::Pt;
using Rect = ExportFrames::Rect;

constexpr RGB kExportFramesWhite{1, 1, 1};
constexpr RGB kExportFramesBlack{0, 0, 0};

// One record shared by every overlay: show empties and refills it on each call, so a reference
// taken through drawn() changes its contents with the next draw.
ExportFrames::Drawn& exportFramesLastDrawn() {
    static ExportFrames::Drawn drawn;
    return drawn;
}

// The outline of a rounded rectangle as a closed list of points, clockwise from the top edge's start.
std::vector<ImVec2> exportFramesRoundedPath(ImVec2 min, ImVec2 max, float radius) {
    // The radius stops at half the shorter side, so opposite arcs meet but never cross: radius 3
    // on a side of 4 becomes 2. The bounds must be ordered, max not below min on either axis,
    // because clamp needs its upper limit at or above its lower one.
    const float r = std::clamp(radius, 0.0f, std::min(max.x - min.x, max.y - min.y) / 2);
    constexpr int kSegments = 8;
    // Each entry is an arc's centre and its starting angle. Screen y grows downwards, so rising
    // angles turn clockwise: the top right arc runs from -90 degrees, straight up, to 0, straight
    // right.
    const std::array<std::pair<ImVec2, float>, 4> corners = {{
        {{max.x - r, min.y + r}, -std::numbers::pi_v<float> / 2},
        {{max.x - r, max.y - r}, 0},
        {{min.x + r, max.y - r}, std::numbers::pi_v<float> / 2},
        {{min.x + r, min.y + r}, std::numbers::pi_v<float>},
    }};
    std::vector<ImVec2> points;
    points.push_back({min.x + r, min.y});
    // The straight edges need no points of their own: each is the line from one arc's last point
    // to the next arc's first. Both ends of an arc are included, which makes 9 points a corner.
    for (const auto& [centre, from] : corners)
        for (int k = 0; k <= kSegments; ++k) {
            const float a = from + std::numbers::pi_v<float> / 2 * static_cast<float>(k) / kSegments;
            points.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
        }
    // The last arc already ends here but for rounding; repeating the start makes the outline close
    // exactly. The tiny or empty segment this adds is harmless to the dash walk, which passes over
    // zero lengths.
    points.push_back({min.x + r, min.y});
    return points;
}

// A dashed stroke along `path`: `on` points drawn, `off` points left, from the path's start.
void dashed(ImDrawList* list, const std::vector<ImVec2>& path, ImU32 colour, float thickness, float on,
            float off) {
    // The walk needs at least one segment, and the first dash below is seeded from the path's
    // first point, which an empty path lacks.
    if (!list || path.size() < 2) return;
    bool drawing = true;
    // What remains of the current dash or gap. It carries over from one segment to the next, so
    // the rhythm runs on round the corners: with 4 on and 4 off, a segment of 10 draws 0 to 4,
    // skips to 8, draws to 10 and leaves 2 of that dash for the next segment. At least one of the
    // two lengths must be above zero, or the walk would never advance.
    float left = on;
    std::vector<ImVec2> dash{path.front()};
    auto flush = [&] {
        // A dash with a single point has no length to stroke, as when the path ends just where a
        // gap did; it is dropped.
        if (dash.size() >= 2)
            list->AddPolyline(dash.data(), static_cast<int>(dash.size()), colour, 0, thickness);
        dash.clear();
    };
    for (std::size_t i = 1; i < path.size(); ++i) {
        ImVec2 a = path[i - 1];
        const ImVec2 b = path[i];
        float length = std::hypot(b.x - a.x, b.y - a.y);
        // Coincident points give a length of zero and skip the loop, which also keeps the division
        // below away from zero. A square outline, radius 0, has many such points at its corners.
        while (length > 0) {
            const float step = std::min(left, length);
            // The share is of what is left between the moving point and the segment's end, not of
            // the whole segment: on a length of 10 the first step of 4 is 0.4 of the way, the
            // second is 4 of the remaining 6.
            const float t = step / length;
            a = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
            length -= step;
            left -= step;
            if (drawing) dash.push_back(a);
            // The small tolerance ends a dash or gap whose remainder is only rounding from the
            // repeated subtraction, instead of spending another step on it.
            if (left <= 1e-4f) {
                if (drawing) flush();
                drawing = !drawing;
                left = drawing ? on : off;
                // The new dash begins exactly where the gap ended, usually in the middle of a
                // segment, so its first point has to be added here.
                if (drawing) dash.push_back(a);
            }
        }
    }
    // The path may end inside a dash; the part walked so far is still drawn, shorter than the
    // others.
    if (drawing) flush();
}

// A label: `text` in white at `opacity` on a black plate at `plate`, padded, centred on `centre`.
void exportFramesLabel(Painter& painter, const std::string& text, ImVec2 centre, ImVec2 padding,
                       double opacity, double plate, double fade) {
    const FontFace face = Font::ui10_5();
    const ImVec2 size = face.measure(text);
    // The plate is sized from the measured text and the padding, so a longer label grows evenly to
    // both sides of its centre.
    const ImVec2 min{centre.x - size.x / 2 - padding.x, centre.y - size.y / 2 - padding.y};
    const ImVec2 max{centre.x + size.x / 2 + padding.x, centre.y + size.y / 2 + padding.y};
    painter.rect(min, max, kExportFramesBlack, plate * fade, ExportFrames::kCorner);
    painter.text(face, {min.x + padding.x, min.y + padding.y}, text, kExportFramesWhite, opacity * fade);
}

// The dim around a rounded cut-out: four bands, then a fillet in each of the cut-out's corners, filled as
// fans from the corner without anti-aliased fringes so that neighbouring pieces never overlap.
void exportFramesDim(Painter& painter, ImVec2 stageMin, ImVec2 stageMax, ImVec2 min, ImVec2 max,
                     double opacity) {
    // The top and bottom bands span the whole stage width and the side bands fill only the height
    // between them, so the stage's corners are covered once.
    painter.rect(stageMin, {stageMax.x, min.y}, kExportFramesBlack, opacity);
    painter.rect({stageMin.x, max.y}, stageMax, kExportFramesBlack, opacity);
    painter.rect({stageMin.x, min.y}, {min.x, max.y}, kExportFramesBlack, opacity);
    painter.rect({max.x, min.y}, {stageMax.x, max.y}, kExportFramesBlack, opacity);
    ImDrawList* list = painter.list();
    // The fillets go straight to the draw list, so the style's alpha has to be multiplied in by
    // hand for them to fade with the window.
    const double faded = opacity * (ImGui::GetCurrentContext() ? ImGui::GetStyle().Alpha : 1.0f);
    if (!list || !(faded > 0)) return;
    const float r = std::clamp(ExportFrames::kCorner, 0.0f, std::min(max.x - min.x, max.y - min.y) / 2);
    // Without a radius the cut-out is a plain rectangle, and the four bands have already dimmed
    // everything around it.
    if (!(r > 0)) return;
    const ImU32 colour = toImColour(kExportFramesBlack, faded);
    // The draw list is shared with whatever the window draws next, so its flags are put back after
    // the fillets.
    const ImDrawListFlags flags = list->Flags;
    list->Flags &= ~ImDrawListFlags_AntiAliasedFill;
    // Each pair is a corner of the cut-out and the centre of its arc, one radius inwards on both
    // axes.
    const std::array<std::pair<ImVec2, ImVec2>, 4> corners = {{
        {min, {min.x + r, min.y + r}},
        {{max.x, min.y}, {max.x - r, min.y + r}},
        {max, {max.x - r, max.y - r}},
        {{min.x, max.y}, {min.x + r, max.y - r}},
    }};
    constexpr int kSegments = 8;
    for (const auto& [corner, centre] : corners) {
        // The arc from the point on one edge to the point on the other, facing the corner.
        const float ax = corner.x < centre.x ? -1.0f : 1.0f, ay = corner.y < centre.y ? -1.0f : 1.0f;
        // The arc starts on the cut-out's vertical edge and ends on its horizontal one. For the
        // corner (0, 0) with radius 3 the centre is (3, 3), the first point (0, 3) and the last
        // (3, 0).
        ImVec2 previous{centre.x + ax * r, centre.y};
        for (int k = 1; k <= kSegments; ++k) {
            const float a = std::numbers::pi_v<float> / 2 * static_cast<float>(k) / kSegments;
            const ImVec2 next{centre.x + ax * r * std::cos(a), centre.y + ay * r * std::sin(a)};
            // Consecutive triangles share the side from the corner to the arc, so together they
            // fill the space between the corner and the curve and leave the inside of the frame
            // clear.
            const ImVec2 triangle[3] = {corner, previous, next};
            list->AddConvexPolyFilled(triangle, 3, colour);
            previous = next;
        }
    }
    list->Flags = flags;
}

// Falls back to the first frame when there is no focus or when it names a shape without a frame,
// such as Stage. The result is a copy, so it may outlive the list it was taken from.
std::optional<ExportOutput> firstOf(const std::vector<ExportOutput>& frames,
                                    std::optional<VideoFormat> focus) {
    if (frames.empty()) return std::nullopt;
    for (const ExportOutput& f : frames)
        if (focus && f.format == *focus) return f;
    return frames.front();
}

}  // namespace

// [SECTION] Geometry

double ExportFrames::aspect(VideoFormat shape) const {
    switch (shape) {
        case VideoFormat::reel:
            return 9.0 / 16.0;
        case VideoFormat::post:
            return 4.0 / 5.0;
        case VideoFormat::square:
            return 1;
        case VideoFormat::wide:
            return 16.0 / 9.0;
        case VideoFormat::stage:
            break;
    }
    return stage.x / std::max(stage.y, 1.0);
}

// The framing point is the share of the spare room left before the frame, not the position of its
// centre: 0 puts it against the left or top edge, 1 against the right or bottom.
ExportFrames::Rect ExportFrames::frameRect(VideoFormat shape, UnitPoint framing) const {
    const double W = stage.x, H = stage.y;
    const double s = W / std::max(H, 1.0);
    const double a = aspect(shape);
    double w = W, h = H;
    // A shape narrower than the stage takes the full height, a wider one the full width. On a
    // stage of 1600 by 900 a Reel frame is 1600 × 0.5625 ÷ 1.7778 = 506.25 wide and 900 high; at
    // framing 0.5 it starts at x 546.875, and y has no room to move.
    if (a <= s) {
        w = W * a / s;
    } else {
        h = H * s / a;
    }
    return {framing.x * (W - w), framing.y * (H - h), w, h};
}

std::string ExportFrames::sizeLabel(VideoFormat shape) const {
    const auto [pw, ph] = model.stagePixelSize();
    // The limits are applied in 64 bits before narrowing to int. A stage that reports no pixels
    // counts as 16 by 9, so the size calculation never starts from zero.
    const int w = static_cast<int>(std::clamp<std::int64_t>(pw, 16, 1 << 20));
    const int h = static_cast<int>(std::clamp<std::int64_t>(ph, 9, 1 << 20));
    const PixelSize size = pixelSize(shape, model.videoQuality.get(), w, h);
    return std::to_string(size.width) + " \u00d7 " + std::to_string(size.height);
}

std::vector<ExportOutput> ExportFrames::frames() const {
    std::vector<ExportOutput> out = model.exportOutputs();
    // Removal keeps the choosing order, which decides the fallback focus, ties between equal areas
    // and the order of drawing.
    std::erase_if(out, [](const ExportOutput& o) { return o.format == VideoFormat::stage; });
    return out;
}

std::optional<ExportOutput> ExportFrames::focused() const {
    return firstOf(frames(), model.exportFocus.get());
}

std::optional<VideoFormat> ExportFrames::preview() const {
    const std::optional<VideoFormat> hover = model.exportHover.get();
    if (!hover) return std::nullopt;
    const std::optional<ExportOutput> focus = focused();
    // The comparison is with the effective focus, including the fallback to the first frame, so
    // pointing at that frame's tile previews nothing even when the model names no focus.
    if (focus && focus->format == *hover) return std::nullopt;
    return hover;
}

// [SECTION] Gestures

void ExportFrames::click(Pt at) const {
    const std::vector<ExportOutput> all = frames();
    const std::optional<ExportOutput> focus = firstOf(all, model.exportFocus.get());
    // Frames overlap around the centre, so without this a click inside a large focused frame would
    // hand the focus to a smaller one lying within it.
    if (focus && frameRect(focus->format, focus->framing).contains(at)) return;
    const ExportOutput* smallest = nullptr;
    double area = 0;
    for (const ExportOutput& f : all) {
        const Rect r = frameRect(f.format, f.framing);
        if (!r.contains(at)) continue;
        // The smallest frame wins because a larger one usually has uncovered parts to click. On a
        // stage of 1600 by 900 a point inside both Reel, 506.25 wide, and Post, 720 wide, picks
        // Reel.
        if (!smallest || r.area() < area) {
            smallest = &f;
            area = r.area();
        }
    }
    if (smallest) model.setExportFocus(smallest->format);
}

void ExportFrames::doubleClick(Pt at, std::optional<VideoFormat> focusBefore) const {
    const std::vector<ExportOutput> all = frames();
    const std::optional<ExportOutput> focus = firstOf(all, focusBefore);
    std::optional<VideoFormat> chosen;
    for (const ExportOutput& f : all) {
        if (!frameRect(f.format, f.framing).contains(at)) continue;
        // The focused frame wins even when it comes later in the order, so the search goes on
        // after a first candidate and stops early only here.
        if (focus && f.format == focus->format) {
            chosen = f.format;
            break;
        }
        if (!chosen) chosen = f.format;
    }
    if (!chosen) return;
    model.setExportFocus(*chosen);
    Animation::withSpring(Animation::uiSpring, [&] { model.setExportFraming(*chosen, 0.5, 0.5); });
}

void ExportFrames::dragChanged(Gesture& gesture, Pt start, Pt moved, Haptics& haptics) const {
    const std::vector<ExportOutput> all = frames();
    // The frame and its starting point are taken once per drag. Later changes work from that point
    // and the whole movement since the press, so sticking to a centre line loses nothing and the
    // frame comes free again when the pointer moves on.
    if (!gesture.held) {
        const std::optional<ExportOutput> focus = firstOf(all, model.exportFocus.get());
        const ExportOutput* taken = nullptr;
        if (focus && frameRect(focus->format, focus->framing).contains(start)) {
            taken = &*focus;
        } else {
            double area = 0;
            for (const ExportOutput& f : all) {
                const Rect r = frameRect(f.format, f.framing);
                if (!r.contains(start)) continue;
                if (!taken || r.area() < area) {
                    taken = &f;
                    area = r.area();
                }
            }
        }
        // Nothing is held when the press began outside the frames; the focus and the framing
        // points stay as they were.
        if (!taken) return;
        model.setExportFocus(taken->format);
        gesture.held = Held{taken->format, taken->framing};
    }
    const Held held = *gesture.held;
    // The shape may stop being an output while it is held; its framing point is then left alone.
    if (std::none_of(all.begin(), all.end(), [&](const ExportOutput& f) { return f.format == held.format; }))
        return;
    // Only the size of this rectangle is used below, and that does not depend on the framing
    // point.
    const Rect r = frameRect(held.format, held.from);
    const double W = stage.x, H = stage.y;
    const double wf = W > 0 ? r.width / W : 1, hf = H > 0 ? r.height / H : 1;
    // Dividing the movement by the spare room makes the frame follow the pointer point for point.
    // With 1093.75 points of room and a start at 0.5, a move of 100 gives 0.591 and shifts the
    // frame by 100. The result is not limited to 0…1 here.
    auto axis = [](double slack, double from, double by, bool& centred) {
        centred = false;
        // With next to no room the division would blow up or be by zero. The axis rests at the
        // centre but does not count as sticking, so it shows no guide and gives no tick.
        if (!(slack > kMinSlack)) return 0.5;
        double v = from + by / slack;
        // This is the frame's distance from the centre in points, so the pull feels the same at
        // every stage size: from the centre a move of 5 sticks, a move of 8 is already free.
        if (std::abs(slack * (v - 0.5)) < kSnap) {
            v = 0.5;
            centred = true;
        }
        return v;
    };
    Centred now;
    const double vx = axis((1 - wf) * W, held.from.x, moved.x, now.x);
    const double vy = axis((1 - hf) * H, held.from.y, moved.y, now.y);
    // The tick needs a change from free to sticking on either axis; staying on a line is silent.
    // The old flags must therefore be compared before they are replaced.
    if ((now.x && !gesture.centred.x) || (now.y && !gesture.centred.y))
        haptics.perform(Haptics::Pattern::alignment);
    gesture.centred = now;
    model.setExportFraming(held.format, vx, vy);
}

// Clearing the flags along with the held frame also removes the centre guides. The focus and
// framing point set during the drag remain in the model.
void ExportFrames::dragEnded(Gesture& gesture) {
    gesture.held.reset();
    gesture.centred = {};
}

// [SECTION] Drawing

const ExportFrames::Drawn& ExportFrames::drawn() { return exportFramesLastDrawn(); }

// Input runs first and the frames are read from the model afterwards, so what a gesture changes is
// drawn in the same pass. Motion is stepped next, and drawing uses the stepped values.
void ExportFrames::show(ImVec2 min, ImVec2 max) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    ImGuiIO& io = ImGui::GetIO();

    struct State {
        Gesture gesture;
        bool pressed = false;
        bool dragging = false;
        Pt pressAt, lastMoved;
        std::optional<VideoFormat> focusBeforeClick;
        // Far enough in the past that no press can count as following a click before there has
        // been one.
        double clickedAt = -1e9;
        std::array<Animated, 4> cut;  // x, y, width, height of the dim's cut-out
        bool cutShown = false;
        std::optional<VideoFormat> lastFocus;
        std::map<VideoFormat, Animated> focusAmount;
        Animated previewFade;
        // Outlives the hover, so the preview still has a shape to draw while it fades out.
        std::optional<VideoFormat> previewShape;
        std::map<VideoFormat, std::array<Animated, 2>> framing;  // each frame's point as drawn
        std::optional<VideoFormat> recentring;                   // gliding back to the centre
    };
    const ImGuiID id = ImGui::GetID("##export frames");
    State& s = kit.state<State>(id);  // a fresh state each time the overlay shows

    // Input: one item over the whole stage.
    ImGui::SetCursorScreenPos(min);
    // ImGui does not accept an invisible button of zero size, so a collapsed stage still gets one
    // point each way.
    ImGui::InvisibleButton("##frames", {std::max(1.0f, max.x - min.x), std::max(1.0f, max.y - min.y)},
                           ImGuiButtonFlags_MouseButtonLeft);
    const Pt at{io.MousePos.x - min.x, io.MousePos.y - min.y};
    if (ImGui::IsItemActivated()) {
        if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
            // The saved focus counts only if a click was completed just before this press. After a
            // drag or a long pause it would be stale, and the model's present focus is used
            // instead.
            const bool recent = kit.now() - s.clickedAt <= io.MouseDoubleClickTime + 0.05;
            doubleClick(at, recent ? s.focusBeforeClick : model.exportFocus.get());
            s.recentring = model.exportFocus.get();
        }
        s.pressed = true;
        s.dragging = false;
        s.pressAt = at;
        s.lastMoved = {};
    }
    if (s.pressed && ImGui::IsItemActive()) {
        const Pt moved{at.x - s.pressAt.x, at.y - s.pressAt.y};
        // The threshold applies only to the start: once dragging, moving back to the press point
        // is still a drag, not a click.
        if (!s.dragging && std::hypot(moved.x, moved.y) >= kDragStart) s.dragging = true;
        // A resting pointer causes no further model writes, except that a drag which holds nothing
        // yet keeps trying.
        if (s.dragging && (moved.x != s.lastMoved.x || moved.y != s.lastMoved.y || !s.gesture.held)) {
            dragChanged(s.gesture, s.pressAt, moved, kit.haptics());
            s.lastMoved = moved;
        }
    } else if (s.pressed) {
        if (s.dragging) {
            dragEnded(s.gesture);
        } else {
            // The focus must be saved before the click below changes it, since a second press
            // judges its double click by it.
            s.focusBeforeClick = model.exportFocus.get();
            s.clickedAt = kit.now();
            click(at);
        }
        s.pressed = false;
        s.dragging = false;
    }

    // Motion: focus and hover glide on the tap spring.
    const double dt = kit.deltaTime();
    const bool still = kit.reduceMotion();
    const std::vector<ExportOutput> all = frames();
    const std::optional<ExportOutput> focus = firstOf(all, model.exportFocus.get());
    auto screen = [&](const Rect& r) { return Rect{min.x + r.x, min.y + r.y, r.width, r.height}; };
    // The points as drawn: a recentring glides on the recentring spring, every other change shows at once.
    for (const ExportOutput& f : all) {
        // A frame seen for the first time starts at its own point, with nothing to glide from.
        auto [it, made] = s.framing.try_emplace(
            f.format, std::array<Animated, 2>{Animated(f.framing.x), Animated(f.framing.y)});
        if (made) continue;
        // A held frame never glides, as it would lag behind the pointer.
        const bool glide =
            !still && s.recentring == f.format && !(s.gesture.held && s.gesture.held->format == f.format);
        const std::array<double, 2> target = {f.framing.x, f.framing.y};
        for (std::size_t i = 0; i < 2; ++i) {
            if (glide)
                it->second[i].animate(target[i], Animation::uiSpring);
            else
                it->second[i].jump(target[i]);
            it->second[i].step(dt);
        }
        // Once both axes rest, the recentring is over; left set, it would make later changes of
        // this frame's point glide too.
        if (s.recentring == f.format && !it->second[0].moving() && !it->second[1].moving())
            s.recentring.reset();
    }
    // Drawing uses the gliding points, while the gestures test against the model's, so during a
    // recentring a click is judged by where the frame is going. The loop above has made an entry
    // for each of these frames.
    auto shown = [&](const ExportOutput& f) {
        const auto& p = s.framing[f.format];
        return frameRect(f.format, UnitPoint{p[0].value(), p[1].value()});
    };
    std::optional<Rect> cut;
    if (focus) {
        const Rect target = screen(shown(*focus));
        const std::array<double, 4> values = {target.x, target.y, target.width, target.height};
        const bool refocused = s.cutShown && s.lastFocus != focus->format;
        bool moving = false;
        // A glide begun by a change of focus lasts longer than the one pass that sees the change,
        // so it has to be recognised by its motion and carried on.
        for (const Animated& a : s.cut) moving = moving || a.moving();
        for (std::size_t i = 0; i < 4; ++i) {
            // Jumping when the focus is unchanged and at rest keeps the cut-out tight on its frame
            // during a drag; the spring is for moving from one frame to another.
            if (!s.cutShown || still || !(refocused || moving))
                s.cut[i].jump(values[i]);
            else
                s.cut[i].animate(values[i], Animation::tapSpring);
            s.cut[i].step(dt);
        }
        s.cutShown = true;
        cut = Rect{s.cut[0].value(), s.cut[1].value(), s.cut[2].value(), s.cut[3].value()};
    } else {
        // The next focused frame then gets its cut-out in place, instead of one gliding in from
        // where the last one stood.
        s.cutShown = false;
    }
    s.lastFocus = focus ? std::optional(focus->format) : std::nullopt;
    for (const ExportOutput& f : all) {
        const double target = focus && f.format == focus->format ? 1 : 0;
        // A newly chosen frame starts at its final amount, so it appears focused or plain without
        // a cross-fade.
        auto [it, made] = s.focusAmount.try_emplace(f.format, target);
        if (!made) {
            if (still)
                it->second.jump(target);
            else
                it->second.animate(target, Animation::tapSpring);
            it->second.step(dt);
        }
    }
    const std::optional<VideoFormat> previewing = preview();
    if (previewing) s.previewShape = previewing;
    if (still)
        s.previewFade.jump(previewing ? 1 : 0);
    else
        s.previewFade.animate(previewing ? 1 : 0, Animation::tapSpring);
    s.previewFade.step(dt);

    Drawn& d = exportFramesLastDrawn();
    // Cleared before drawing, so parts skipped in this pass, such as the guides or the preview, do
    // not linger from the last one.
    d = {};
    Painter painter = Painter::window();
    const ImVec2 stageMin = min, stageMax = max;
    // 1. The dim around the focused frame.
    if (cut) {
        d.cutOut = cut;
        exportFramesDim(painter, stageMin, stageMax, {static_cast<float>(cut->x), static_cast<float>(cut->y)},
                        {static_cast<float>(cut->x + cut->width), static_cast<float>(cut->y + cut->height)},
                        kDim);
    }
    // 2. The centre guides while a frame is held.
    if (s.gesture.held) {
        const float cx = (min.x + max.x) / 2, cy = (min.y + max.y) / 2;
        // The guide is one point wide, half a point on each side of the stage's centre.
        if (s.gesture.centred.x) painter.rect({cx - 0.5f, min.y}, {cx + 0.5f, max.y}, theme.ink, 0.6);
        if (s.gesture.centred.y) painter.rect({min.x, cy - 0.5f}, {max.x, cy + 0.5f}, theme.ink, 0.6);
        d.guideX = s.gesture.centred.x;
        d.guideY = s.gesture.centred.y;
    }
    // 3. The frames, in choosing order: each drawn focused and plain, cross-faded by its focus.
    const double alpha = ImGui::GetStyle().Alpha;
    for (const ExportOutput& f : all) {
        const Rect r = screen(shown(f));
        d.frames.push_back({f.format, r});
        const ImVec2 a{static_cast<float>(r.x), static_cast<float>(r.y)};
        const ImVec2 b{static_cast<float>(r.x + r.width), static_cast<float>(r.y + r.height)};
        // A spring can overshoot its target, and opacities outside 0…1 would make no sense.
        const double amount = std::clamp(s.focusAmount[f.format].value(), 0.0, 1.0);
        const std::string name{title(f.format)};
        // Midway both looks are drawn: at an amount of 0.25 the dashes and the plain label have
        // 0.75 of their strength, and the solid outline, corner marks and sized label have 0.25.
        if (amount < 1) {
            const double plain = 1 - amount;
            dashed(painter.list(), exportFramesRoundedPath(a, b, kCorner),
                   toImColour(theme.ink, 0.55 * plain * alpha), 1, 4, 4);
            exportFramesLabel(painter, name, {a.x + 26, b.y - 12}, {5, 1}, 0.85, 0.35, plain);
        }
        if (amount > 0) {
            const bool held = s.gesture.held && s.gesture.held->format == f.format;
            painter.outline(a, b, theme.ink, held ? 2.0f : 1.5f, amount, kCorner);
            CornerMarks{theme.ink}.draw(painter, {a.x - 4, a.y - 4}, {b.x + 4, b.y + 4}, amount);
            exportFramesLabel(painter, name + "  " + sizeLabel(f.format), {(a.x + b.x) / 2, a.y + 14}, {6, 2},
                              1, 0.55, amount);
        }
    }
    // 4. The hover preview, fading in and out.
    if (s.previewShape && s.previewFade.value() > 0.001) {
        const std::map<VideoFormat, UnitPoint>& framings = model.exportFramings.get();
        // The hovered shape need not be among the chosen outputs, so its point is looked up in the
        // model's framings; a shape without an entry gets the default point.
        const auto found = framings.find(*s.previewShape);
        const Rect r =
            screen(frameRect(*s.previewShape, found != framings.end() ? found->second : UnitPoint{}));
        const double fade = std::clamp(s.previewFade.value(), 0.0, 1.0);
        d.preview = {*s.previewShape, r};
        d.previewOpacity = fade;
        const ImVec2 a{static_cast<float>(r.x), static_cast<float>(r.y)};
        const ImVec2 b{static_cast<float>(r.x + r.width), static_cast<float>(r.y + r.height)};
        painter.outline(a, b, kExportFramesWhite, 2, fade, kCorner);
        exportFramesLabel(painter, std::string(title(*s.previewShape)), {a.x + 30, a.y + 14}, {6, 2}, 1, 0.6,
                          fade);
    }
}

}  // namespace tessaron
