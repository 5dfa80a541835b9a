// The picture's own state (the sweep in progress, the thinning level and the counters naming the newest
// change) is shared with its waiting steps, which go straight to the main queue rather than through the
// kit: they may finish after the card has gone, and each checks that its change is still the newest
// before it writes.
#include "kit/card_picture.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include "kit/dot_glyph_views.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "platform/core/clock.h"
#include "platform/core/main_queue.h"
#include "platform/core/uuid.h"

namespace tessaron {

namespace {

constexpr double kSweepStep = 0.055;  // seconds between the sweep's three-row steps
constexpr double kThinStep = 0.06;    // seconds between the thinning steps
constexpr int kDotsPerStep = 24;

struct Sweep {
    int id = 0;  // 0 the opening sweep, else the value of `sweeps` that started it
    bool on = true;
    int rows = 0;  // 0, 3, 6 or 9
};

struct CardPictureCardState {
    std::optional<Sweep> sweep;
    int sweeps = 0;
    int thinned = 0;  // 0 none, 1 a quarter of the dots hidden, 2 half
    int rests = 0;
    bool lastOn = false;
    bool lastResting = false;
    MusicTimeline timeline;
};

// Steps sweep `id` on to `rows` at `due`, then on by three rows every 0.055 s; after 9, clears it. The
// steps are scheduled from the sweep's start, so a late frame does not push the later ones back.
void stepSweep(const std::shared_ptr<CardPictureCardState>& state, int id, int rows, double due) {
    MainQueue::shared().postAfter(due - hostSeconds(), [state, id, rows, due] {
        if (!state->sweep || state->sweep->id != id) return;
        if (rows > 9) {
            state->sweep.reset();
            return;
        }
        state->sweep->rows = rows;
        stepSweep(state, id, rows + 3, due + kSweepStep);
    });
}

void startSweep(const std::shared_ptr<CardPictureCardState>& state, int id) {
    stepSweep(state, id, 3, hostSeconds() + kSweepStep);
}

// Thins to `steps[0]` at once and to `steps[1]` 0.06 s later, unless `resting` changed again.
void thin(const std::shared_ptr<CardPictureCardState>& state, int rest, std::array<int, 2> steps) {
    if (state->rests != rest) return;
    state->thinned = steps[0];
    MainQueue::shared().postAfter(kThinStep, [state, rest, steps] {
        if (state->rests == rest) state->thinned = steps[1];
    });
}

}  // namespace

std::vector<int> CardPicture::dotOrder(const Uuid& id) {
    std::uint64_t seed = 0;
    for (int i = 7; i >= 0; --i) seed = seed << 8 | id.bytes()[static_cast<std::size_t>(i)];
    std::vector<int> order(144);
    for (int i = 0; i < 144; ++i) order[static_cast<std::size_t>(i)] = i;
    for (std::size_t i = 143; i >= 1; --i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const std::size_t j = static_cast<std::size_t>((seed >> 33) % (i + 1));
        std::swap(order[i], order[j]);
    }
    return order;
}

void CardPicture::draw(Painter& painter, ImVec2 topLeft, float width, ImGuiID id) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const bool motion = !kit.reduceMotion();

    bool appeared = false;
    auto& held = kit.state<std::shared_ptr<CardPictureCardState>>(id, &appeared);
    if (!held) held = std::make_shared<CardPictureCardState>();
    const std::shared_ptr<CardPictureCardState> state = held;
    if (appeared) {
        state->thinned = resting ? 2 : 0;
        state->lastOn = on;
        state->lastResting = resting;
        if (sweepIn && on) {
            if (motion) {
                state->sweep = Sweep{0, true, 0};
                startSweep(state, 0);
            }
        }
    }
    if (on != state->lastOn) {
        state->lastOn = on;
        if (motion) {
            const int sweep = ++state->sweeps;
            state->sweep = Sweep{sweep, on, 0};
            startSweep(state, sweep);
        }
    }
    if (resting != state->lastResting) {
        state->lastResting = resting;
        const int rest = ++state->rests;
        if (!motion) {
            state->thinned = resting ? 2 : 0;
        } else {
            thin(state, rest, resting ? std::array<int, 2>{1, 2} : std::array<int, 2>{1, 0});
        }
    }

    const std::optional<Sweep>& sweep = state->sweep;
    int index = 0;
    if (on && !sweep && !resting && gone == 0 && motion) index = state->timeline.index(kit, 2, frames.size());
    const GlyphPicture picture = EffectGlyph::pictureAt(frames, index);

    std::array<bool, 144> hidden{};
    const std::size_t hide =
        std::min(static_cast<std::size_t>(std::clamp(gone, 0, 6) * kDotsPerStep), order.size());
    for (std::size_t k = 0; k < hide; ++k)
        if (order[k] >= 0 && order[k] < 144) hidden[static_cast<std::size_t>(order[k])] = true;

    const RGB lit = theme.ink;
    const RGB dim = theme.ink.movedTowards(theme.bg, 0.66);
    const float cell = width / 12;
    const float radius = cell * 0.36f;
    for (int row = 0; row < 12; ++row) {
        const std::uint16_t bits = picture[static_cast<std::size_t>(row)];
        if ((bits & 0x0FFF) == 0) continue;
        bool rowLit = on && !resting;
        if (sweep) rowLit = sweep->on ? row < sweep->rows : row < 12 - sweep->rows;
        for (int column = 0; column < 12; ++column) {
            if (!(bits >> (11 - column) & 1)) continue;
            if (state->thinned >= 2 && (row + column) % 2 == 1) continue;
            if (state->thinned == 1 && row % 2 == 0 && column % 2 == 1) continue;
            if (hidden[static_cast<std::size_t>(row * 12 + column)]) continue;
            painter.circle({topLeft.x + cell * (column + 0.5f), topLeft.y + cell * (row + 0.5f)}, radius,
                           rowLit ? lit : dim);
        }
    }
}

void CardPicture::show(const char* id, float size) const {
    const ImGuiID key = ImGui::GetID(id);
    const ImVec2 topLeft = ImGui::GetCursorScreenPos();
    ImGui::Dummy({size, size});
    Painter painter = Painter::window();
    draw(painter, topLeft, size, key);
}

}  // namespace tessaron
