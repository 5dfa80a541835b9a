/*
 * Turns a card's settings and the music's pulses into bead records, one per bird. Motion::update
 * carries a spring from frame to frame, and its scatter is meant to reach writeBeads through
 * Inputs, so the spring has to be stepped before the birds are written. Each bird is placed from
 * hashes and noise, then pushed outwards, fluttered and landed, in that order. Beside the moving
 * position runs a rest position that skips the pulse-driven steps.
 */
#include "stage/flock.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessaron::Flock {
namespace {

double flockClamp01(double x) { return std::min(std::max(x, 0.0), 1.0); }
double flockSmoothstep(double x) { return x * x * (3 - 2 * x); }

}  // namespace

void Motion::update(double step, double hit, double amount) {
    // Only a rise kicks the spring; a held or falling pulse gives 0. A rise of 0.5 at amount 1
    // adds 6 × 0.25 = 1.5 to the rate.
    const double rise = std::max(hit - lastHit, 0.0);
    lastHit = hit;
    if (rise > 0.08) rate += 6 * rise * rise * amount;
    const double h = step > 0 ? std::min(step, 0.05) : 0.0;
    // The rate is stepped before the scatter, which uses the new rate. The spring is underdamped
    // and would swing past rest, hence the floor at 0.
    rate += h * (-9 * scatter - 3 * rate);
    scatter = std::max(scatter + h * rate, 0.0);
}

int writeBeads(const Inputs& in, Beads::Writer& writer) {
    writer.clear();
    const double tremor = flockClamp01(in.tremor);
    const int birds = std::clamp(in.birds, 10, 1500);
    // 0 up to progress 0.86, 0.5 at 0.93, 1 at the song's end, when only 30% of the grown birds
    // remain.
    const double end = flockSmoothstep(flockClamp01((in.progress - 0.86) / 0.14));
    const int visible = static_cast<int>(flockClamp01(in.grown) * birds * (1 - 0.7 * end));
    if (visible < 1) return 0;

    const double cluster = 0.08 + 0.5 * flockClamp01(in.spread);
    const double gathered = cluster * (1 - tremor * 0.4 * flockClamp01(in.low));
    const double cx = in.aspect * (in.point[0] - 0.5), cy = 0.5 - in.point[1];
    const double wide = std::max(in.aspect, 1.0);
    const double ft = in.time * (0.15 + 0.6 * flockClamp01(in.flight));
    const double s = std::min(in.scatter, 1.5);
    const double flutter = tremor * flockClamp01(in.flutter);
    const double spark = std::min((s - 0.2) * 0.8, 1.0);
    const std::int64_t flow = 31 * in.seed;

    for (int i = 0; i < visible && !writer.full(); ++i) {
        const std::int64_t n = in.seed * 1000 + i;
        const auto h = [n](int k) { return unitHash(n + k); };
        const double angle = 2 * std::numbers::pi * h(1);
        // The square root spreads birds evenly over the disc instead of crowding its centre.
        const double r = std::sqrt(h(0));
        const double nx = valueNoise(n + 2, ft + 10 * h(4));
        const double ny = valueNoise(n + 3, 1.1 * ft + 10 * h(5));
        const double px = r * std::cos(angle) + 0.25 * nx;
        const double py = r * std::sin(angle) + 0.25 * ny;
        // The flow the whole flock shares.
        const double wx = valueNoise(flow, 0.5 * ft + 1.5 * px + 0.7 * py);
        // Keyed by the seed alone and sampled at the bird's place, so neighbours are carried
        // together.
        const double wy = valueNoise(flow + 1, 0.5 * ft + 1.5 * py - 0.7 * px);
        const double qx = px + 0.18 * wx, qy = py + 0.18 * wy;
        double x = cx + wide * gathered * 0.9 * qx;
        double y = cy + gathered * qy;
        if (s > 0) {
            const double length = std::hypot(qx, qy);
            const double dx = length > 0.0001 ? qx / length : 1.0, dy = length > 0.0001 ? qy / length : 0.0;
            const double push = s * 0.25 * (0.6 + 0.4 * h(6));
            x += dx * push;
            y += dy * push;
        }
        if (flutter > 0) {
            x += flutter * 0.006 * std::sin(23 * in.time + i);
            y += flutter * 0.006 * std::cos(19 * in.time + 1.3 * i);
        }
        // Uses the cluster size before the low band's pull, and leaves out scatter and flutter.
        double restX = cx + wide * cluster * 0.9 * qx;
        double restY = cy + cluster * qy;
        // Birds land staggered: at end 0.5 a bird's k lies between about 0.22 and 0.78, by its
        // hash.
        if (end > 0) {
            // Landing along the bottom of the stage.
            const double k = flockSmoothstep(flockClamp01(end * (0.6 + 0.8 * h(9))));
            const double groundX = in.aspect * (0.9 * h(7) - 0.45), groundY = -0.44 + 0.02 * h(8);
            x += (groundX - x) * k;
            y += (groundY - y) * k;
            restX += (groundX - restX) * k;
            restY += (groundY - restY) * k;
        }
        // Below a scatter of 0.2 spark is negative, so it is not used there.
        const double glow = flockClamp01(tremor * (s > 0.2 ? spark * (0.5 + 0.5 * h(10)) : 0.0));
        writer.add(x, y, 0.0022 + 0.0008 * h(11), glow, 0, 1, restX, restY);
    }
    return writer.count;
}

}  // namespace tessaron::Flock
