/*
 * Turns drags on a strip of video frames into new clip settings and draws the strip, its shades
 * and its handles. `show` asks ClipStrips for the strip when the path changes, passes the press
 * and the pointer to `dragged` while the area is held, hands any change to `onChange`, then
 * paints. Places are fractions of the video's length, which `shown` derives from the clip's window
 * in seconds. Until a length above 0 is known, `shown` gives the whole strip and `dragged` no
 * change, so the handles stand at the ends and cannot be moved.
 */
#include "panel/clip_trimmer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "panel/clip_strip.h"
#include "platform/core/haptics.h"
#include "platform/gl/texture.h"
#include "stage/clip_window.h"

namespace tessaron {

namespace {

constexpr double kShade = 0.72;     // the shades' opacity
constexpr float kWellRadius = 9;    // points
constexpr float kStripRadius = 5;   // points
constexpr float kHandleRadius = 3;  // points
constexpr float kHandleLine = 1.5f;
constexpr float kHandleLineInset = 7;

// What a trimmer keeps between frames: its strip, asked for once per path, and its drag.
struct TrimmerState {
    struct Answer {
        ClipStrips::Strip strip;
    };
    std::shared_ptr<Answer> answer = std::make_shared<Answer>();
    std::optional<std::string> asked;
    ClipTrimmer::Drag drag;
};

// The corners of a cell from `min` to `max` with its left and/or right corners rounded by `radius`,
// clockwise from the top left; a convex outline.
std::vector<ImVec2> cellOutline(ImVec2 min, ImVec2 max, float radius, bool roundLeft, bool roundRight) {
    std::vector<ImVec2> points;
    constexpr int kSteps = 4;
    // Screen y grows downwards, so a rising angle runs clockwise: from pi the arc goes from the
    // left side to the top. An arc has five points, 22.5 degrees apart.
    auto arc = [&](ImVec2 centre, float from) {
        for (int k = 0; k <= kSteps; ++k) {
            const float a = from + static_cast<float>(k) * (static_cast<float>(M_PI) / 2) / kSteps;
            points.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
        }
    };
    const float pi = static_cast<float>(M_PI);
    if (roundLeft) {
        arc({min.x + radius, min.y + radius}, pi);
    } else {
        points.push_back(min);
    }
    if (roundRight) {
        arc({max.x - radius, min.y + radius}, 1.5f * pi);
        arc({max.x - radius, max.y - radius}, 0);
    } else {
        points.push_back({max.x, min.y});
        points.push_back(max);
    }
    if (roundLeft) {
        arc({min.x + radius, max.y - radius}, pi / 2);
    } else {
        points.push_back({min.x, max.y});
    }
    return points;
}

}  // namespace

std::pair<double, double> ClipTrimmer::shown(const ClipSettings& clip, std::optional<double> clipBar,
                                             double duration) {
    if (!(duration > 0)) return {0, 1};
    const ClipWindow window = clipWindow(clip, duration, clipBar);
    return {window.start / duration, window.end / duration};
}

// The first call of a drag picks the part from the press at `s` and stores the clip beside it.
// Later calls work from that stored clip and the present pointer `x`, not from the last result, so
// limits met on the way leave no lasting shift. `tick` is set when the bar count steps.
std::optional<ClipSettings> ClipTrimmer::dragged(Drag& drag, const ClipSettings& clip,
                                                 std::optional<double> clipBar, double duration, double width,
                                                 double s, double x, bool ctrl, bool& tick) {
    tick = false;
    if (!(duration > 0)) return std::nullopt;
    const double w = std::max(width, 1.0);
    if (!drag.held) {
        const auto [a, b] = shown(clip, clipBar, duration);
        const double startX = kInset + w * a, endX = kInset + w * b;
        const double dStart = std::abs(s - startX), dEnd = std::abs(s - endX);
        // The nearer handle within kGrab wins, the end on a tie, so the end can still be pulled
        // out when both stand on one spot. Failing that, a press between the handles takes the
        // whole loop and one outside takes the nearer handle.
        Part part = Part::start;
        if (dEnd <= kGrab && dEnd <= dStart) {
            part = Part::end;
        } else if (dStart <= kGrab) {
            part = Part::start;
        } else if (startX < s && s < endX) {
            part = Part::loop;
        } else {
            part = dEnd < dStart ? Part::end : Part::start;
        }
        drag.held = std::pair{part, clip};
    }
    const auto& [part, from] = *drag.held;
    const auto [fa, fb] = shown(from, clipBar, duration);
    const double m = kShortest / duration;
    // Fractions of the strip, not yet limited: `p` is the pointer now, `q` the press. A handle
    // goes to `p` itself, so a press beside it moves it at once; the loop moves by `p - q`, so it
    // does not jump.
    const double p = (x - kInset) / w;
    const double q = (s - kInset) / w;
    ClipSettings next = from;
    switch (part) {
        case Part::start: {
            const double t = std::min(std::max(p, 0.0), fb - m);
            if (from.bars >= 1) {
                // The loop keeps its length in bars and slides, never past the video's end.
                next.start = std::min(t, 1 - (fb - fa));
            } else {
                next.start = t;
                next.end = fb;
            }
            break;
        }
        case Part::end: {
            const double e = std::min(std::max(p, fa + m), 1.0);
            next.start = fa;
            // The end snaps to whole bars, at least one: from 0.25 to 0.58 of a 20 s video is 6.6
            // s, which at 2 s a bar is 3.3 and gives 3 bars. With Ctrl, or with no bar length, the
            // end follows the pointer freely and the count becomes 0.
            if (clipBar && *clipBar > 0 && !ctrl) {
                const int n = std::max(1, static_cast<int>(std::round((e - fa) * duration / *clipBar)));
                if (drag.lastBars != n) {
                    // The first count of a drag is only recorded; a tick needs an earlier count to
                    // differ from.
                    tick = drag.lastBars.has_value();
                    drag.lastBars = n;
                }
                next.bars = n;
            } else {
                next.end = e;
                next.bars = 0;
            }
            break;
        }
        case Part::loop: {
            // The shift is limited, not the two ends, so the length survives at the edges: a loop
            // from 0.2 to 0.5 pushed by 0.7 moves 0.5 and rests at 0.7 to 1.
            const double d = std::min(std::max(p - q, -fa), 1 - fb);
            next.start = fa + d;
            next.end = fb + d;
            break;
        }
    }
    // Compared with the clip in force, not the one at the press, so dragging back to the old value
    // is still reported, while a resting pointer reports nothing once the host has taken the
    // change.
    if (next == clip) return std::nullopt;
    return next;
}

std::string ClipTrimmer::accessibilityValue(const ClipSettings& clip, std::optional<double> clipBar,
                                            double duration) {
    if (!(duration > 0)) return {};
    const ClipWindow window = clipWindow(clip, duration, clipBar);
    char text[64];
    std::snprintf(text, sizeof text, "%.1f to %.1f seconds", window.start, window.end);
    return text;
}

double ClipTrimmer::duration(const char* id) {
    KitContext& kit = KitContext::current();
    ImGui::PushID(id);
    const ImGuiID key = ImGui::GetID("trimmer");
    ImGui::PopID();
    if (!kit.onScreen(key)) return 0;
    const ClipStrips::Strip strip = kit.state<TrimmerState>(key).answer->strip;
    return strip ? strip->duration : 0;
}

void ClipTrimmer::show(const char* id) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    ImGui::PushID(id);
    TrimmerState& state = kit.state<TrimmerState>(ImGui::GetID("trimmer"));
    if (state.asked != path) {
        state.asked = path;
        // Cleared before the load, since a kept strip answers inside the call and would be wiped
        // afterwards.
        state.answer->strip = nullptr;
        std::weak_ptr<TrimmerState::Answer> weak = state.answer;
        const std::string asked = path;
        ClipStrips::shared().load(path, [weak](ClipStrips::Strip strip) {
            if (auto answer = weak.lock()) answer->strip = std::move(strip);
        });
    }
    const ClipStrips::Strip strip = state.answer->strip;
    const double duration = strip ? strip->duration : 0;

    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const float stripWidth = std::max(width - 2 * kInset, 1.0f);
    const auto [a, b] = shown(clip, clipBar, duration);

    // The drag: the whole area takes it, from its first frame.
    ImGui::InvisibleButton("drag", {width, kHeight});
    const bool active = ImGui::IsItemActive();
    if (active) {
        const ImGuiIO& io = ImGui::GetIO();
        bool tick = false;
        const std::optional<ClipSettings> next =
            dragged(state.drag, clip, clipBar, duration, stripWidth, io.MouseClickedPos[0].x - at.x,
                    io.MousePos.x - at.x, io.KeyCtrl, tick);
        if (tick) kit.haptics().perform(Haptics::Pattern::alignment);
        if (next && onChange) onChange(*next);
    } else {
        // Letting go forgets the held part, its clip and the last bar count, so the next press
        // chooses afresh.
        state.drag = {};
    }
    const Part* holding = state.drag.held ? &state.drag.held->first : nullptr;

    Painter painter = Painter::window();
    ImDrawList* list = painter.list();
    // 1. The well.
    const FaceShape well{at, {at.x + width, at.y + kHeight}, kWellRadius};
    if (list) Face::sunkStyle(theme.keyEdge(), 30, theme).fill(list, well, ImGui::GetStyle().Alpha);

    // 2. The strip on the stage colour, its frames side by side, the shades over them.
    const ImVec2 stripMin{at.x + kInset, at.y + kInset};
    const ImVec2 stripMax{stripMin.x + stripWidth, stripMin.y + kStripHeight};
    painter.rect(stripMin, stripMax, theme.stage, 1, kStripRadius);
    const std::size_t count = strip ? strip->frames.size() : 0;
    // The frames that could be made share the whole width, 8 of them on 400 points taking 50 each;
    // the floor of 1 keeps an empty strip from dividing by 0.
    const float cell = stripWidth / static_cast<float>(std::max<std::size_t>(count, 1));
    for (std::size_t i = 0; i < count; ++i) {
        const RgbaImage& image = strip->frames[i];
        if (image.width < 1 || image.height < 1) continue;
        const std::string key = "clipStrip." + path + "." + std::to_string(i) + "." +
                                std::to_string(reinterpret_cast<std::uintptr_t>(strip.get()));
        const unsigned texture = kit.texture(key, [&image] {
            auto made = std::make_unique<gl::Texture>(image.width, image.height, gl::TextureFormat::rgba8);
            made->upload(image.rgba.data());
            return made;
        });
        const ImVec2 min{stripMin.x + cell * static_cast<float>(i), stripMin.y};
        const ImVec2 max{min.x + cell, stripMax.y};
        // Filled: the longer side of the picture is cut to the cell's shape.
        const double want = cell / kStripHeight, have = static_cast<double>(image.width) / image.height;
        float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
        // Cuts equally from both sides: a picture of shape 1.6 in a cell of shape 0.8 keeps the
        // middle half of its width, u from 0.25 to 0.75.
        if (have > want) {
            u0 = static_cast<float>((1 - want / have) / 2);
            u1 = 1 - u0;
        } else {
            v0 = static_cast<float>((1 - have / want) / 2);
            v1 = 1 - v0;
        }
        const std::vector<ImVec2> points = cellOutline(min, max, kStripRadius, i == 0, i + 1 == count);
        std::vector<ImVec2> uvs;
        uvs.reserve(points.size());
        // Each outline point takes the picture's point at the same place in the cell, so rounded
        // corners clip the picture without bending it.
        for (const ImVec2& pt : points) {
            const float fx = (pt.x - min.x) / std::max(max.x - min.x, 1.0f);
            const float fy = (pt.y - min.y) / std::max(max.y - min.y, 1.0f);
            uvs.push_back({u0 + (u1 - u0) * fx, v0 + (v1 - v0) * fy});
        }
        painter.premultipliedPolygon(texture, points, uvs, 1, &image);
    }
    if (duration > 0) {
        const float left = stripMin.x + stripWidth * static_cast<float>(a);
        const float right = stripMin.x + stripWidth * static_cast<float>(b);
        if (left > stripMin.x) painter.rect(stripMin, {left, stripMax.y}, theme.keyEdge(), kShade);
        if (right < stripMax.x) painter.rect({right, stripMin.y}, stripMax, theme.keyEdge(), kShade);
    }

    // 3 and 4. The handles: keys with a line of the live colour down their middle.
    const RGB live = theme.live;
    // The centre uses the same sum as `dragged`, so the grab zone lies where the handle is drawn;
    // at 0 and 1 half the handle stands outside the strip.
    auto handle = [&](double fraction, bool down) {
        const float cx = at.x + kInset + stripWidth * static_cast<float>(fraction);
        const float cy = at.y + kHeight / 2;
        const ImVec2 min{cx - kHandleWidth / 2, cy - kHandleHeight / 2};
        const ImVec2 max{cx + kHandleWidth / 2, cy + kHandleHeight / 2};
        if (list) Face{{min, max, kHandleRadius}, down, false, 10}.draw(list, theme);
        painter.rect({cx - kHandleLine / 2, min.y + kHandleLineInset},
                     {cx + kHandleLine / 2, max.y - kHandleLineInset}, live, 1, kHandleLine / 2);
    };
    handle(a, holding && *holding == Part::start);
    // Drawn second, the end lies on top where the two overlap, matching the tie in `dragged`.
    handle(b, holding && *holding == Part::end);

    ImGui::SetCursorScreenPos(at);
    ImGui::Dummy({width, kHeight});
    ImGui::PopID();
}

}  // namespace tessaron
