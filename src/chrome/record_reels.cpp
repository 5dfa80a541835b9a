// The tape moves at a constant speed at the pack's edge, so the emptier reel turns faster; a fuller
// reel is heavier, so it takes longer to come up to speed, to wind down and to settle after its rock.
// Each reel is the library's tape reel, with two fading copies a little further on while it spins fast.
#include "chrome/record_reels.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "app/app_model.h"
#include "kit/kit_context.h"
#include "kit/theme.h"
#include "library/tape_reel_view.h"
#include "sources/song_services.h"

namespace tessaron {

namespace {

constexpr double kHub = 0.25;                            // a bare hub's radius, as a fraction of the reel's
constexpr double kFull = 0.86;                           // a full reel's
constexpr double kTapeSpeed = 3 * std::numbers::pi / 8;  // radians a second at a pack's edge

double recordReelsClamp01(double x) { return std::isnan(x) ? 0.0 : std::clamp(x, 0.0, 1.0); }
double smoothStep(double x) {
    const double c = recordReelsClamp01(x);
    return c * c * (3 - 2 * c);
}
double packFor(double share) {
    return std::sqrt(kHub * kHub + (kFull * kFull - kHub * kHub) * recordReelsClamp01(share));
}

// The take reel's label: the first four of the tape colours.
const std::vector<RGB> kLabels = {
    {0.98, 0.76, 0.10}, {0.96, 0.45, 0.12}, {0.88, 0.18, 0.24}, {0.72, 0.13, 0.45}};

}  // namespace

RecordReels::Frame RecordReels::frame(double now, double started, std::optional<double> stopped, double wound,
                                      bool reduceMotion, Spin& spin) {
    const double t = now - started;
    const double ts = stopped ? now - *stopped : 0;
    const double p = recordReelsClamp01(wound);
    const double q = 1 - p;
    Frame f;
    struct Weights {
        double w;
        double omega;
    };
    auto reel = [&](Reel& r, double share) {
        r.pack = packFor(share);
        const double w = 0.75 * share + 0.25;
        const double omega = kTapeSpeed / r.pack;
        // The ramp up stops where the recording did: reels stopped before they started never turn,
        // and the wind-down starts from the speed reached at the stop.
        const double u = (stopped ? std::min(t, *stopped - started) : t) - 0.5;
        double s = 0;
        if (!reduceMotion && u > 0) {
            s = std::min(u / (0.4 * w + 0.18), 1.0);
            if (stopped) s *= std::max(0.0, 1 - ts / (0.5 * w + 0.25));
        }
        r.speed = omega * s;
        r.streak = r.speed / 30;
        return Weights{w, omega};
    };
    const Weights ws = reel(f.supply, q);
    const Weights wt = reel(f.take, p);

    const double delta = std::clamp(now - spin.last.value_or(now), 0.0, 0.1);
    spin.last = now;
    spin.supply -= f.supply.speed * delta;
    spin.take -= f.take.speed * delta;

    auto rock = [&](double w, double k) {
        if (!stopped) return 0.0;
        const double v = ts - (0.5 * w + 0.25);
        if (v <= 0) return 0.0;
        return k * (0.09 / w) * std::sin(2 * std::numbers::pi * v / 0.32) * std::exp(-v / 0.14);
    };
    f.supply.rock = rock(ws.w, 1);
    f.take.rock = rock(wt.w, -1);
    f.supply.angle = spin.supply + f.supply.rock;
    f.take.angle = spin.take + f.take.rock;

    if (reduceMotion) {
        f.seam = smoothStep(t / 0.2);
        f.shown = stopped ? f.seam * (1 - smoothStep(4 * ts)) : f.seam;
        f.back = 0;
        f.open = 1;
    } else {
        f.seam = smoothStep((t - 0.18) / 0.28);
        f.shown = smoothStep((t - 0.38) / 0.18);
        f.back = stopped ? smoothStep((ts - 1.05) / 0.36) : 0;
        f.open = smoothStep(4 * t);
    }
    return f;
}

double RecordReels::wound(AppModel& model, double now, double started, std::optional<double> stopped) {
    const std::int64_t at = model.index.get();
    const bool songCurrent = at >= 0 && at < static_cast<std::int64_t>(model.playlist.get().size());
    SongPlayer* player = songPlayer(model);
    if (songCurrent && !model.listening.get() && player && player->duration() > 0)
        return recordReelsClamp01(player->currentTime() / player->duration());
    const double end = stopped.value_or(now);
    return std::clamp((end - started) / kFill, 0.0, 1.0);
}

float RecordReels::show(const char* id) const {
    KitContext& kit = KitContext::current();
    ImGui::PushID(id);
    Spin& spin = kit.state<Spin>(ImGui::GetID("spin"));
    const double now = kit.now();
    const Frame f =
        frame(now, started, stopped, wound(model, now, started, stopped), kit.reduceMotion(), spin);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = f.width();
    const float left = at.x + f.padding();
    ImGui::Dummy(ImVec2(f.padding() + width, kHeight));
    if (width > 0.5f) {
        ImDrawList* list = ImGui::GetWindowDrawList();
        list->PushClipRect({left, at.y}, {left + width, at.y + kHeight}, true);
        const float shift = kWidth * static_cast<float>(f.back);
        struct Placed {
            const Reel& reel;
            float x;
            bool labelled;
        };
        // Both reels and their ghosts in one picture of the block.
        std::vector<TapeReelView::Placed> reels;
        for (const Placed& placed : {Placed{f.supply, 14, false}, Placed{f.take, 48, true}}) {
            const ImVec2 corner{placed.x - kReel / 2, 14 - kReel / 2};
            const Reel& r = placed.reel;
            TapeReel reel{kReel,  r.pack,  r.angle,
                          f.seam, f.shown, placed.labelled ? kLabels : std::vector<RGB>{}};
            reels.push_back({reel, corner, 1});
            if (r.ghosts()) {
                reel.angle = r.angle + 0.5 * r.streak;
                reels.push_back({reel, corner, 0.35});
                reel.angle = r.angle + r.streak;
                reels.push_back({reel, corner, 0.18});
            }
        }
        TapeReelView::show(ImGui::GetID("reels"), {left - shift, at.y}, {kWidth, kHeight}, reels);
        list->PopClipRect();
    }
    ImGui::PopID();
    return f.padding() + width;
}

}  // namespace tessaron
