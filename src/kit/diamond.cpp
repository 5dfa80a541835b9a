// The switching steps are kit tasks, dropped when the diamond goes away; each carries the count of
// switches it was started for and writes only while that is still the newest.
#include "kit/diamond.h"

#include <imgui_internal.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "kit/dot_glyph_views.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "platform/core/clock.h"
#include "platform/core/haptics.h"

namespace tessaron {

namespace {

constexpr double kStageStep = 0.06;           // seconds each switching stage shows
constexpr double kLevelInterval = 1.0 / 60;   // the brightness follows the music at most 60 times a second
constexpr double kDiamondTooltipDelay = 0.5;  // seconds of hovering before the help shows

struct DiamondState {
    std::optional<int> stage;  // the stage shown while a switch plays
    int steps = 0;             // switches so far: the newest one's identity
    bool lastOn = false;
    MusicTimeline timeline;
    double opacity = 1;  // from the level at the timeline's last frame
};

// Shows `sequence[at]` for switch `token` (if still the newest), then the next at `due`; after the
// last, clears the stage. Steps are scheduled from the switch's start, 0.06 s apart.
void playStage(KitContext& kit, ImGuiID id, std::weak_ptr<DiamondState> held, int token,
               std::array<int, 3> sequence, std::size_t at, double due) {
    const auto state = held.lock();
    if (!state || state->steps != token) return;
    if (at < sequence.size()) {
        state->stage = sequence[at];
    } else {
        state->stage.reset();
        return;
    }
    kit.after(id, due - hostSeconds(), [&kit, id, held, token, sequence, at, due] {
        playStage(kit, id, held, token, sequence, at + 1, due + kStageStep);
    });
}

}  // namespace

std::string_view Diamond::accessibilityLabel(bool on, bool inverted) {
    if (!on) return "Holds still";
    return inverted ? "The music pulls this down" : "Moves with the music";
}

void Diamond::drawDots(Painter& painter, ImVec2 topLeft, float width, int stage, bool inverted,
                       const RGB& colour, double opacity, std::optional<RGBA> hint) {
    const float cell = width / 7;
    const float radius = cell * 0.36f;
    for (int row = 0; row < 7; ++row)
        for (int column = 0; column < 7; ++column) {
            const int d = std::abs(column - 3) + std::abs(row - 3);
            if (d > 3) continue;
            std::optional<RGBA> paint;
            const RGBA full{colour, opacity};
            const std::optional<RGBA> hinted =
                hint && d <= 1 ? std::optional<RGBA>(RGBA{hint->rgb, hint->opacity * opacity}) : std::nullopt;
            if (stage == 0) {
                paint = d == 3 ? std::optional<RGBA>(full) : hinted;
            } else if (stage == 1) {
                if (d == 3 || d <= 1) paint = full;
            } else {
                paint = inverted && d < 3 && row <= 2 ? hinted : std::optional<RGBA>(full);
            }
            if (paint)
                painter.circle({topLeft.x + cell * (column + 0.5f), topLeft.y + cell * (row + 0.5f)}, radius,
                               paint->rgb, paint->opacity);
        }
}

void Diamond::show(const char* id, float size) const {
    Painter painter = Painter::window();
    show(id, painter, size);
}

void Diamond::show(const char* id, Painter& painter, float size) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const bool motion = !kit.reduceMotion();
    const ImGuiID key = ImGui::GetID(id);
    bool appeared = false;
    auto& held = kit.state<std::shared_ptr<DiamondState>>(key, &appeared);
    if (!held) held = std::make_shared<DiamondState>();
    const std::shared_ptr<DiamondState> state = held;
    if (appeared) state->lastOn = on;

    if (on != state->lastOn) {
        state->lastOn = on;
        const int token = ++state->steps;
        if (motion) {
            playStage(kit, key, state, token, on ? std::array<int, 3>{0, 1, 2} : std::array<int, 3>{2, 1, 0},
                      0, hostSeconds() + kStageStep);
        } else {
            state->stage.reset();  // the picture changes at once; an older switch writes no more
        }
    }

    const float frame = size * kFrame / kPicture;
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    if (ImGui::InvisibleButton(id, {frame, frame})) {
        kit.haptics().perform(Haptics::Pattern::generic);
        if (action) action();
    }
    const bool hovering = ImGui::IsItemHovered();
    if (hovering && !help.empty() && ImGui::GetCurrentContext()->HoveredIdTimer >= kDiamondTooltipDelay)
        ImGui::SetTooltip("%s", help.c_str());

    const int stage = state->stage.value_or(on ? 2 : 0);
    const RGB shown = on ? colour : theme.ink.movedTowards(theme.bg, 0.66);
    std::optional<RGBA> hint;
    if (!on && hovering && !state->stage) hint = RGBA{colour, 0.5};

    double opacity = 1;
    if (on && level && motion) {
        if (state->timeline.refresh(kit, kLevelInterval)) {
            const LiveEngine::Frame& music = state->timeline.frame();
            state->opacity = 1;
            if (music.playing) {
                const double l = level(music);
                state->opacity = l >= 0 ? 0.55 + 0.45 * std::min(l, 1.0) : 0.55;  // NaN fails the test: 0.55
            }
        }
        opacity = state->opacity;
    }
    const float inset = (frame - size) / 2;
    drawDots(painter, {corner.x + inset, corner.y + inset}, size, stage, on && inverted, shown, opacity,
             hint);
}

}  // namespace tessaron
