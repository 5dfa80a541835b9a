/*
 * Grows up to four plants as outlines on the stage and packs them into a flat list of floats, and
 * keeps their sway going from frame to frame. geometry clears the list and calls addPlant for each
 * plant in drawing order, which appends finished shapes back to front; Shape::pack then turns each
 * one into a record. Motion::step advances the leaning, the gust and the table of dropped petals.
 * Its drop keys, 4 * plant + petal, are the same ones addPlant looks up in its inputs, so the two
 * must agree on them.
 */
#include "stage/bloom.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessaron::Bloom {
namespace {

constexpr double kPi = std::numbers::pi;

double bloomClamp01(double x) { return std::min(std::max(x, 0.0), 1.0); }
// Smoothstep without a clamp: the argument must already lie in 0…1, since ss(2) gives −4. The
// callers clamp first.
double ss(double x) { return x * x * (3 - 2 * x); }

// The head's frame: a point (lateral, along, towards) of the head, nodded by q towards the viewer and
// turned by h about the centre (cx, cy), as seen on the stage.
struct Head {
    // q and h are angles in radians; with both 0 the axis points straight up the stage.
    double cx = 0, cy = 0, q = 0, h = 0;

    // The view is parallel, so the distance towards the viewer is dropped after the nod. With q =
    // h = 0 the result is simply (cx + lateral, cy + along).
    Point project(double lateral, double along, double towards) const {
        const double alongSeen = std::cos(q) * along - std::sin(q) * towards;
        return {cx + std::cos(h) * lateral - std::sin(h) * alongSeen,
                cy + std::sin(h) * lateral + std::cos(h) * alongSeen};
    }
    // A point at azimuth phi about the axis, distance r from it and height z along it.
    Point at(double r, double z, double phi) const {
        // phi = 0 points sideways and phi = π/2 towards the viewer, which is why sin(phi) also
        // decides what lies in front.
        return project(r * std::cos(phi), z, r * std::sin(phi));
    }
    // A direction of the head as seen: (right, up, towards the viewer).
    std::array<double, 3> turn(double lateral, double along, double towards) const {
        // The same rotation as project but without the centre, and keeping the third component. A
        // unit vector stays one, so its product with light() is a cosine.
        const double alongSeen = std::cos(q) * along - std::sin(q) * towards;
        const double towardsSeen = std::sin(q) * along + std::cos(q) * towards;
        return {std::cos(h) * lateral - std::sin(h) * alongSeen,
                std::sin(h) * lateral + std::cos(h) * alongSeen, towardsSeen};
    }
};

// The unit direction of the head's axis on the stage. After the division k matters by its sign
// alone: for cos(q) above −0.25 the result is (−sin h, cos h), even when the axis points straight
// at the viewer and has no seen length.
Point axisOf(double h, double q) {
    const double k = std::cos(q) + 0.25;
    const double x = -std::sin(h) * k, y = std::cos(h) * k;
    const double length = std::hypot(x, y);
    if (length <= 0) return {0, 1};
    return {x / length, y / length};
}

double dot(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// One petal's curl and place: what differs between an attached petal and a falling one.
struct PetalFrame {
    // A copy of the plant's head, so that a falling petal can move and turn without taking the
    // others along.
    Head head;
    // Both angles are measured from the axis: 0 runs along it, π/2 straight out, and more than
    // that bends back down.
    double baseAngle = 0;
    double tipAngle = 0;
};

}  // namespace

// The index into this table also picks a plant's lean, its drop keys and the phases of its
// movement, so reordering rows changes more than the places.
const std::array<Plant, 4>& plants() {
    static const std::array<Plant, 4> table{{
        {{0, 0}, 1.0, 0, 0.7, 1.25, -0.05, 0, 1.0},
        {{-0.36, -0.02}, 0.8, 0.1, 0.7, 0.35, 0.3, 0, 0.35},
        {{0.33, 0.12}, 0.72, 0.28, 0.7, 0.7, -0.3, 0.85, 0.6},
        {{0.12, -0.2}, 0.5, 0.18, 0.6, 0.5, 0.12, 0.1, 0.5},
    }};
    return table;
}

// Points from the flower to the light, up, left and towards the viewer, in the axes Head::turn
// answers in. It is scaled to length 1 once, on first use.
const std::array<double, 3>& light() {
    static const std::array<double, 3> direction = [] {
        const double x = -0.9, y = 1.1, z = 1.4;
        const double length = std::sqrt(x * x + y * y + z * z);
        return std::array<double, 3>{x / length, y / length, z / length};
    }();
    return direction;
}

void Motion::step(double dt, double speedRate, double hit, double level, double amount, double time,
                  double progress, double late, int stems) {
    // The cap keeps the springs below stable after a long pause: the stiffest has k = 8.1, so k
    // times the step stays near 0.4 at most.
    const double dtc = std::clamp(speedRate * dt, 0.0, 0.05);
    // Just the increase since the last call counts, so a hit held high knocks once: 0.2 to 0.7
    // gives 0.5, and the next call at 0.7 gives 0. lastHit is stored before small rises are
    // zeroed, so a slow climb in steps of 0.08 or less never adds up to a hit.
    double rise = std::max(hit - lastHit, 0.0);
    lastHit = hit;
    if (rise <= 0.08) rise = 0;
    // The gust fades by a factor e per 0.35 of scaled time. Taking the larger value means a weak
    // hit cannot cut short a strong gust.
    gust = std::max(gust * std::exp(-dtc / 0.35), amount * rise);

    // All four plants are moved whatever the stem count, so one that appears later already has a
    // running lean.
    for (int i = 0; i < 4; ++i) {
        const auto k4 = static_cast<std::size_t>(i);
        const double s1 = std::sin(0.7 * time + 1.9 * i);
        const double s2 = std::sin(1.9 * time + 0.7 * i);
        const double s3 = std::sin(3.1 * time + 3.3 * i);
        if (rise > 0) {
            // A hit knocks the plants in alternating directions.
            const double knock = amount * rise * rise * (1.6 + 0.4 * std::sin(2.1 * i));
            // An impulse on the speed, not multiplied by the time step. With amount 1 and a rise
            // of 0.5, plant 0 gains 0.25 × 1.6 = 0.4.
            rate[k4] += i % 2 == 0 ? knock : -knock;
        }
        // A different spring frequency for each plant, 4.2 to 8.1, keeps them from swinging in
        // step.
        const double k = 4.2 + 1.3 * i;
        const double target = amount * (0.03 + 0.12 * level) * (0.6 * s1 + 0.4 * s2 + 0.25 * s3);
        // A damped spring towards the wandering target. The rate is updated first and the lean
        // then uses the new rate; moving the lean with the old rate would feed energy into the
        // swing.
        rate[k4] += dtc * (-k * k * (lean[k4] - target) - 0.44 * k * rate[k4]);
        lean[k4] += dtc * rate[k4];
    }

    if (progress < 0.8) {
        drops.clear();  // the flowers are whole again, for example after seeking back
        return;
    }
    // One strong rise loosens one petal at most, and more than 1.2 must pass between two drops.
    if (late > 0.15 && rise > 0.3 && time - lastDrop > 1.2) {
        const int count = std::min(std::max(stems, 1), 4);
        // The petal loop is the outer one, so the plants take turns: with two plants the keys fall
        // in the order 2, 6, 0, 4, 3, 7, 1, 5. Once all are gone the loops end without a change.
        for (int petal : {2, 0, 3, 1}) {
            for (int plant = 0; plant < count; ++plant) {
                const int key = 4 * plant + petal;
                if (drops.contains(key)) continue;
                drops[key] = time;
                lastDrop = time;
                return;
            }
        }
    }
}

// The point at share t of a curve whose angle from the axis turns evenly from a0 to a1, as
// (distance from the axis, height along it). From 0 to π/2 with length 1 and start 0 the end lies
// at (0.637, 0.637). Nearly equal angles take the straight line, since the arc formula would
// divide by almost zero.
Point arcPoint(double t, double length, double start, double a0, double a1) {
    if (std::abs(a1 - a0) < 0.0001) return {start + t * length * std::sin(a0), t * length * std::cos(a0)};
    const double a = a0 + (a1 - a0) * t;
    return {start + length * (std::cos(a0) - std::cos(a)) / (a1 - a0),
            length * (std::sin(a) - std::sin(a0)) / (a1 - a0)};
}

// Convex hull by the monotone chain, counter-clockwise with y up. Fewer than three points come
// back sorted but otherwise unchanged.
std::vector<Point> hull(std::vector<Point> points) {
    std::sort(points.begin(), points.end());
    if (points.size() < 3) return points;
    const auto cross = [](const Point& o, const Point& a, const Point& b) {
        return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
    };
    std::vector<Point> chain;
    chain.reserve(points.size() * 2);
    // The lower side, left to right. Popping at a product of 0 also removes duplicates and points
    // in the middle of a straight edge.
    for (const Point& p : points) {
        while (chain.size() >= 2 && cross(chain[chain.size() - 2], chain.back(), p) <= 0) chain.pop_back();
        chain.push_back(p);
    }
    // The way back may not pop below this size, which protects the finished lower side. It starts
    // at the second last point because the last one already ends the chain.
    const std::size_t lower = chain.size() + 1;
    for (auto p = points.rbegin() + 1; p != points.rend(); ++p) {
        while (chain.size() >= lower && cross(chain[chain.size() - 2], chain.back(), *p) <= 0)
            chain.pop_back();
        chain.push_back(*p);
    }
    chain.pop_back();  // the first point again
    return chain;
}

// The order of the writes is the record layout, and every kind writes the same number of floats,
// so a record can be found by its index. A value added here changes that size and has to be
// matched by kRecordFloats.
void Shape::pack(std::vector<float>& floats) const {
    const auto put = [&](double v) { floats.push_back(static_cast<float>(v)); };
    // Points beyond kOutlinePoints are cut off and missing ones repeat the last point. Petals and
    // fronds bring 28 points each, the most of all kinds.
    const std::size_t used = std::min<std::size_t>(pts.size(), kOutlinePoints);
    for (std::size_t i = 0; i < kOutlinePoints; ++i) {
        const Point p = used == 0 ? Point{0, 0} : pts[std::min(i, used - 1)];
        put(p.first);
        put(p.second);
    }
    put(static_cast<double>(kind));
    put(alpha);
    put(tint);
    put(u);
    // A stem puts its lower and upper height where the other kinds put base and tip; both branches
    // must write four floats.
    if (kind == Kind::stem) {
        put(y0);
        put(y1);
        put(0);
        put(0);
    } else {
        put(base.first);
        put(base.second);
        put(tip.first);
        put(tip.second);
    }
    put(half);
    put(shadow);
    put(radius);
    put(late);
    put(centre.first);
    put(centre.second);
    put(gamma);
    put(sint);
    for (double l : lit) put(l);
    // The true number of points, which tells the outline from its padding.
    put(static_cast<double>(used));
    put(inner ? 1 : 0);
    put(p0);
    put(p1);

    // The box around the shape. Receptacle and floor have no outline points, so a square of the
    // larger radius is used, which holds the ellipse at any turn.
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    if (kind == Kind::receptacle || kind == Kind::floor) {
        const double r = std::max(p0, p1);
        minX = centre.first - r;
        maxX = centre.first + r;
        minY = centre.second - r;
        maxY = centre.second + r;
    } else if (used > 0) {
        minX = maxX = pts[0].first;
        minY = maxY = pts[0].second;
        for (std::size_t i = 1; i < used; ++i) {
            minX = std::min(minX, pts[i].first);
            maxX = std::max(maxX, pts[i].first);
            minY = std::min(minY, pts[i].second);
            maxY = std::max(maxY, pts[i].second);
        }
    }
    // The margin makes room for line width or shadow outside the outline; a reach set too small
    // would leave them outside the box.
    const double widen = reach + 0.006;
    put(minX - widen);
    put(minY - widen);
    put(maxX + widen);
    put(maxY + widen);
}

void addPlant(Point centre, const Plant& plant, int index, const Inputs& in, std::vector<Shape>& shapes) {
    const double p = index;
    const double scale = plant.scale;
    // The plant's own progress: with a lag of 0.1 and a span of 0.7, open = 0.45 gives 0.5. The
    // lower limit on the span avoids a division by zero.
    const double g = bloomClamp01((in.open - plant.lag) / std::max(plant.span, 0.01));
    // The stages overlap along g: fronds grow until 0.22 (a), the stem rises from 0.03 to 0.5 (b),
    // the head swells from 0.15 to 0.55 (c), the petals open from 0.5 to 0.85 (d), and e covers
    // the last 40% of d.
    const double a = ss(bloomClamp01(g / 0.22));
    const double b = std::pow(ss(bloomClamp01((g - 0.03) / 0.47)), 0.7);
    const double c = bloomClamp01((g - 0.15) / 0.4);
    const double d = ss(bloomClamp01((g - 0.5) / 0.35));
    const double e = bloomClamp01((d - 0.6) / 0.4);
    const double sunK = bloomClamp01((std::min(in.sun, 1.0) - 0.3) / 0.6);
    const double late1 = std::min(std::max(in.late, 0.0), 1.0);
    const double T = bloomClamp01(in.tremor);
    const double TP = T * bloomClamp01(in.pulse);
    const double G = bloomClamp01(in.gust);
    // A plant without an entry in the lean list stands still.
    const double leanP =
        index < static_cast<int>(in.lean.size()) ? in.lean[static_cast<std::size_t>(index)] : 0.0;
    const double time = in.time;

    // The stem.
    const double bx = centre.first + plant.offset.first + 0.004 * std::sin(2.1 * p + 0.35 * time);
    const double headY = centre.second + plant.offset.second;
    // The bud starts 0.12 × scale above the ground and b carries it up to its final height.
    const double ground0 = 0.12 * scale + kGround;
    const double topYRisen = ground0 + b * (headY - ground0);
    const double stemLen = std::max(topYRisen - kGround, 0.02);
    const double topX = bx + std::sin(leanP) * stemLen * 0.7;
    // The top sinks as it moves sideways, so a leaning stem is not simply stretched. A lean of 0.5
    // shifts it by 0.34 stem lengths and lowers it by 0.04.
    const double topY = topYRisen - (1 - std::cos(leanP)) * stemLen * 0.35;
    const double q = plant.tau + 0.15 * leanP;
    const double h = plant.gamma + 0.9 * leanP;
    const Point dir = axisOf(h, q);
    const double headR = scale * 0.24 * (0.5 + 0.5 * ss(c)) * (1 + in.breath * 0.04 * (0.4 + 0.6 * T));
    const double R = 0.24 * headR;
    // A product, so a closed stage or a sun of 0.3 or less holds the flower at its unopened
    // angles, while a full cup still leaves a fifth.
    const double openAmt = plant.opens * (1 - 0.8 * in.cup) * ss(sunK) * ss(e);
    const Head head{topX, topY, q, h};

    const auto made = [&](Kind kind) {
        Shape shape;
        shape.kind = kind;
        shape.tint = plant.tint;
        return shape;
    };

    // Fronds.
    if (a > 0.01) {
        for (int f = -1; f <= 1; ++f) {
            const double L = scale * (0.27 + 0.03 * std::abs(f)) * (0.9 + 0.1 * std::sin(1.7 * p + f)) * a;
            const double step = L / 6;
            std::array<Point, 7> spine;
            spine[0] = {bx - 0.1 * scale * in.bend + 0.018 * scale * f, kGround};
            const double turn = 0.12 * leanP + 0.1 * f;
            double heading = turn + 0.55 * f + 0.12 * std::sin(1.3 * p + 2 * f);
            // Six equal steps, each turned a little further than the last, bend the frond into a
            // curve.
            for (std::size_t k = 1; k < spine.size(); ++k) {
                spine[k] = {spine[k - 1].first + std::sin(heading) * step,
                            spine[k - 1].second + std::cos(heading) * step};
                heading += turn;
            }
            Shape frond = made(Kind::frond);
            // The points are pairs of segment ends, not one running line, so inner spine points
            // appear twice: 12 points for the spine and 16 for the leaflets.
            for (std::size_t k = 0; k + 1 < spine.size(); ++k) {
                frond.pts.push_back(spine[k]);
                frond.pts.push_back(spine[k + 1]);
            }
            for (std::size_t k = 0; k < 4; ++k) {
                const Point at = spine[k + 1];
                const Point next = spine[k + 2];
                const double sigma = (k + 1) % 2 == 1 ? -1.0 : 1.0;
                // Measured from straight up, hence x before y; the sin for x and cos for y below
                // rely on that.
                const double alpha = std::atan2(next.first - at.first, next.second - at.second);
                const double l = L * (0.34 - 0.05 * static_cast<double>(k + 1));
                frond.pts.push_back(at);
                frond.pts.push_back({at.first + l * std::sin(alpha + 0.95 * sigma),
                                     at.second + l * std::cos(alpha + 0.95 * sigma)});
                frond.pts.push_back(at);
                frond.pts.push_back({at.first + 0.7 * l * std::sin(alpha - 0.8 * sigma),
                                     at.second + 0.7 * l * std::cos(alpha - 0.8 * sigma)});
            }
            frond.alpha = a;
            frond.p0 = 0.0024 * scale;
            frond.p1 = 0.0012 * scale;
            frond.reach = 0.0024 * scale;
            shapes.push_back(std::move(frond));
        }
    }

    {
        Shape stem = made(Kind::stem);
        const Point root{bx - 0.1 * scale * in.bend - 0.2 * stemLen * dir.first, kGround};
        const Point top{topX, topY};
        // The control point lies back along the head's axis, so the stem runs into the head along
        // that axis when there is no lean.
        const Point ctrl{top.first - 0.35 * stemLen * dir.first + 0.15 * leanP * stemLen,
                         top.second - 0.35 * stemLen * dir.second};
        for (int k = 0; k <= 8; ++k) {
            const double t = k / 8.0;
            const double w0 = (1 - t) * (1 - t), w1 = 2 * t * (1 - t), w2 = t * t;
            stem.pts.push_back({w0 * root.first + w1 * ctrl.first + w2 * top.first,
                                w0 * root.second + w1 * ctrl.second + w2 * top.second});
        }
        stem.p0 = 0.0085 * scale;
        stem.p1 = 0.0045 * scale;
        stem.y0 = kGround;
        stem.y1 = topY;
        stem.reach = 0.0085 * scale;
        shapes.push_back(std::move(stem));
    }

    {
        Shape receptacle = made(Kind::receptacle);
        receptacle.centre = {topX, topY};
        receptacle.gamma = h;
        receptacle.p0 = R;
        // A disc around the axis is seen flattened by |sin(q)|; the lower limit keeps a thin
        // ellipse when it is seen from the side.
        receptacle.p1 = std::max(0.18 * R, std::abs(std::sin(q)) * R);
        shapes.push_back(std::move(receptacle));
    }

    // The flower: petals, floor and stamens, far ones first; falling petals after them.
    std::vector<Shape> flower;
    std::vector<Shape> falling;
    const double petalLen = (1 + 0.05 * late1) * (1.15 - 0.15 * d) * headR;
    const double start = 0.1 * headR;
    // The closed petals are wound by 1.4 radians from base to tip and unwind to 0 as d reaches 1.
    const double twist = 1.4 * std::pow(1 - d, 1.5);
    // Half the petal's width as an angle around the axis. Fully open it is 1.05 at the tip, more
    // than the π/4 a quarter share would need, so neighbours overlap. The max keeps pow away from
    // negative bases.
    const auto W = [&](double s) {
        return (1.5 - 0.45 * d) * ((0.55 + 0.35 * d) + (0.45 - 0.35 * d) * std::pow(std::max(s, 0.0), 0.8));
    };
    const auto moved = [&](const Head& at, double along) {
        const Point axis = axisOf(at.h, at.q);
        return Point{at.cx + along * axis.first, at.cy + along * axis.second};
    };

    for (int i = 0; i < 4; ++i) {
        const int key = 4 * index + i;
        const double psi = 0.3 * p + i * kPi / 2 + 0.4;
        // Fixed variation from the indices, 0.92 to 1.08, so a petal keeps its length from frame
        // to frame: plant 0, petal 1 gives 7 % 5 = 2 and so 1.0.
        const double lenK = 0.92 + 0.16 * static_cast<double>((7 * i + 3 * index) % 5) / 4;
        const double wf = 0.95 + 0.1 * static_cast<double>((3 * i + index) % 4) / 3;
        const double boost = (0.4 + 0.6 * openAmt) * ss(bloomClamp01(2 * d - 1)) * TP;
        // Closed, the tip angle is −0.55, curled in over the axis; with d = 1 it is 1.0, and
        // openAmt takes it on towards 1.85, past the horizontal.
        const double A0 = 1.55 * d - 0.55;
        const double B0 = 0.3 + 0.25 * d;
        PetalFrame frame{head, 0.2 * late1 + B0 + (1.2 - B0) * openAmt + 0.08 * boost,
                         0.6 * late1 + A0 + (1.85 - A0) * openAmt + 0.28 * boost};

        double alpha = 1, shadow = 0.17 * headR;
        bool isFalling = false;
        if (const auto drop = in.drops.find(key); drop != in.drops.end()) {
            // A drop time still ahead counts as age 0, which leaves the petal attached. After 3.2
            // it is skipped, when its alpha has already reached 0.
            const double age = std::max(time - drop->second, 0.0);
            if (age > 3.2) continue;
            if (age > 0) {
                isFalling = true;
                frame.head.cx = topX + 0.3 * leanP * age + 0.07 * age + 0.03 * std::sin(4 * age + i);
                // The drop is 0 at age 0, so the petal leaves its place without a jump, then
                // speeds up: 0.22 at age 1 and about 0.71 at age 2.
                frame.head.cy = topY - 0.22 * std::pow(age, 1.7);
                frame.head.h = h + (i % 2 == 0 ? 0.9 : -0.9) * age;
                frame.tipAngle += 0.3 * std::min(age, 1.0);
                frame.baseAngle += 0.5 * std::min(age, 1.0);
                alpha = 1 - ss(bloomClamp01(age - 2.2));
                shadow = 0.001;
            }
        }

        // The lambdas hold frame by reference, so the changes for falling must be made before they
        // are called. The clamp stops long petals and fluttering rims at the end of the arc.
        const auto rz = [&](double s) {
            return arcPoint(bloomClamp01(lenK * s), petalLen, start, frame.baseAngle, frame.tipAngle);
        };
        // s runs from base to tip and w from −1 to 1 across the petal.
        const auto point = [&](double s, double w) {
            const Point at = rz(s);
            return frame.head.at(at.first, at.second, psi + twist * s + wf * w * W(s));
        };

        Shape petal = made(Kind::petal);
        static constexpr std::array<double, 8> kEdge{0, 0.03, 0.1, 0.2, 0.32, 0.45, 0.57, 0.68};
        const auto taper = [](double s) { return std::min(std::sqrt(s / 0.06), 1.0); };
        // The outline goes up one edge, over the rim and down the other edge, 8 + 12 + 8 points.
        // The taper closes the base to a point and reaches full width at s = 0.06.
        for (double s : kEdge) petal.pts.push_back(point(s, 0.03 * d * std::sin(1.7 * i + 9 * s) - taper(s)));
        for (int k = 1; k <= 12; ++k) {
            const double x = 2.0 * k / 13 - 1;
            // Zero at both ends of the rim, so flutter and bulge fade out where the rim meets the
            // side edges.
            const double bell = 1 - x * x;
            const double flutter = bell * d * (T * 0.09 * bloomClamp01(in.flutter) + 0.02) *
                                       std::sin((1.5 + 8 * G) * time + 2.1 * i + 6.5 * x + p) +
                                   bell * 0.012 * d * std::sin(1.9 * p + 3.3 * i + 11 * x);
            petal.pts.push_back(point(0.68 + 0.32 * std::sqrt(bell) + flutter, x));
        }
        for (auto s = kEdge.rbegin(); s != kEdge.rend(); ++s)
            petal.pts.push_back(point(*s, taper(*s) + 0.03 * d * std::sin(1.7 * i + 9 * *s + 2)));

        const double phiMid = psi + 0.6 * twist;
        const double a60 = frame.baseAngle + 0.6 * (frame.tipAngle - frame.baseAngle);
        const Point e1 = point(0.6, -1), e2 = point(0.6, 1);
        petal.half = std::max(0.5 * std::hypot(e2.first - e1.first, e2.second - e1.second), 0.001);

        // The normal of the petal's outer face: at right angles to the curl's direction and
        // pointing away from the axis.
        const auto normal = [&](double phi, double curl) {
            return frame.head.turn(std::cos(phi) * std::cos(curl), -std::sin(curl),
                                   std::sin(phi) * std::cos(curl));
        };
        // When the outer face looks away from the viewer the inner one is seen, and side then
        // flips the normals for the lighting.
        petal.inner = normal(phiMid, a60)[2] < 0;
        const double side = petal.inner ? -1 : 1;
        const double spread = wf * W(0.6);
        const std::array<std::pair<double, double>, 4> places{{
            {phiMid - spread, a60},
            {phiMid + spread, a60},
            {psi + 0.1 * twist, frame.baseAngle + 0.1 * (frame.tipAngle - frame.baseAngle)},
            {psi + twist, frame.tipAngle},
        }};
        // Maps the cosine from −1…1 to 0…1, so a face edge-on to the light gets 0.5. The order is
        // two edges, base, tip.
        for (std::size_t k = 0; k < 4; ++k)
            petal.lit[k] = side * dot(normal(places[k].first, places[k].second), light()) * 0.5 + 0.5;

        const Point mid = rz(0.6);
        // How far the petal's middle stands towards the viewer, the third component of Head::turn;
        // the sort below draws small values first.
        petal.depth = std::sin(q) * mid.second + std::cos(q) * mid.first * std::sin(phiMid);
        petal.alpha = alpha;
        petal.u = d;
        petal.base = frame.head.at(rz(0).first, rz(0).second, psi);
        petal.tip = frame.head.at(rz(1).first, rz(1).second, psi + twist);
        petal.shadow = shadow;
        petal.radius = headR;
        petal.late = late1;
        petal.centre = moved(frame.head, 0.3 * petalLen * std::cos(q));
        petal.gamma = frame.head.h;
        petal.sint = std::max(0.3, std::abs(std::sin(q)));
        petal.reach = 0.17 * headR;
        (isFalling ? falling : flower).push_back(std::move(petal));
    }

    // The fade starts from 0 at the same d = 0.45, so floor and stamens do not pop in.
    if (d > 0.45) {
        const double o = ss(bloomClamp01((d - 0.45) / 0.35));
        const double fr = (0.5 + 0.5 * openAmt) * petalLen * 0.26;
        Shape floor = made(Kind::floor);
        floor.alpha = 0.75 * o;
        floor.centre = moved(head, 0.05 * petalLen * std::cos(q));
        floor.gamma = h;
        floor.p0 = fr;
        floor.p1 = std::max(0.2 * fr, std::abs(std::sin(q)) * fr);
        floor.shadow = floor.reach = 0.8 * fr;
        floor.depth = 0.05 * petalLen * std::sin(q);
        // Read before the move below, because the stamens still need it.
        const double floorDepth = floor.depth;
        flower.push_back(std::move(floor));

        // Twenty-four stamens in two shapes of twelve, since each takes two points and one outline
        // could not hold 48 beside the 28 of a petal.
        for (int half = 0; half < 2; ++half) {
            Shape stamens = made(Kind::stamens);
            for (int n = 12 * half; n < 12 * half + 12; ++n) {
                const int j = n % 12;
                const double psiN = 2 * kPi * n / 24 + 0.2 + p;
                const double spread = ((j % 4) - 1.5) * 0.08;
                const double sway = 0.07 * G * std::sin(37 * time + 1.3 * n);
                const double flick = std::sin(29 * time + n);
                const double length = (1 + 0.08 * G * flick) * (0.6 + 0.4 * openAmt) * petalLen *
                                      (0.24 + 0.06 * static_cast<double>((7 * n) % 3));
                stamens.pts.push_back(head.at(0.05 * petalLen, 0.02 * petalLen, psiN));
                stamens.pts.push_back(head.at(length, 0.05 * petalLen + 0.03 * openAmt * petalLen,
                                              psiN + sway + 0.25 * spread));
            }
            stamens.alpha = o;
            stamens.late = late1;
            stamens.p0 = 0.0008 * scale;
            stamens.p1 = 0.0042 * scale;
            stamens.reach = 0.0042 * scale;
            // Just above the floor, so the stamens are drawn right after it while petals nearer
            // the viewer still cover them.
            stamens.depth = floorDepth + 0.001;
            flower.push_back(std::move(stamens));
        }
    }

    // Stable, so shapes of equal depth, such as the two stamen halves, do not swap between frames.
    std::stable_sort(flower.begin(), flower.end(),
                     [](const Shape& x, const Shape& y) { return x.depth < y.depth; });
    for (Shape& shape : flower) shapes.push_back(std::move(shape));
    for (Shape& shape : falling) shapes.push_back(std::move(shape));

    // The cap: the bud and, as the flower opens, its lid lifting, sliding and falling off.
    if (g < 0.62) {
        // The lid lifts while g goes from 0.4 to 0.46, then slides and falls until 0.6. Its alpha
        // is 0 from there on, before the block ends at 0.62.
        const double k1 = ss(bloomClamp01((g - 0.4) / 0.06));
        const double k2 = bloomClamp01((g - 0.46) / 0.14);
        const Head cap{topX + 0.3 * k2 * headR + k1 * headR * 0.35 * dir.first,
                       topY + k1 * headR * 0.35 * dir.second - k2 * k2 * headR, q, h + 1.3 * k2};
        // The tip stands on the axis, 1.38 head radii out as the head is seen (nodded by q).
        const double tipAlong = 1.38 * headR * std::cos(q);
        const Point tip{cap.cx - std::sin(cap.h) * tipAlong, cap.cy + std::cos(cap.h) * tipAlong};
        std::vector<Point> outline{tip};
        for (int k = 0; k < 16; ++k) outline.push_back(cap.at(0.95 * R, 0, k * kPi / 8));
        Shape shape = made(Kind::cap);
        // The hull joins the tip to the seen ring of the base whatever the nod, and drops ring
        // points that fall inside.
        shape.pts = hull(std::move(outline));
        shape.alpha = 1 - ss(bloomClamp01((k2 - 0.6) / 0.4));
        shape.base = {cap.cx, cap.cy};
        shape.tip = tip;
        shape.half = 0.95 * R;
        shape.shadow = shape.reach = 0.08 * headR;
        shapes.push_back(std::move(shape));
    }
}

int geometry(const Inputs& inputs, std::vector<float>& floats) {
    floats.clear();
    // From 0…1 with y down to stage units with y up: at an aspect of 1.6 the point (0.75, 0.25)
    // becomes (0.4, 0.25).
    const Point centre{inputs.aspect * (inputs.point.first - 0.5), 0.5 - inputs.point.second};
    const int count = std::min(std::max(inputs.stems, 1), 4);
    std::vector<Shape> shapes;
    // At most 13 shapes a plant: 3 fronds, stem, receptacle, 4 petals, floor, 2 stamen halves and
    // the cap.
    shapes.reserve(4 * 13);
    // Drawing order, with plant 0 last and so on top. If the shapes exceed kMaxShapes, the ones
    // cut off are therefore the frontmost.
    for (int index : {3, 1, 2, 0}) {
        if (index < count) addPlant(centre, plants()[static_cast<std::size_t>(index)], index, inputs, shapes);
    }
    const int kept = std::min(static_cast<int>(shapes.size()), kMaxShapes);
    floats.reserve(static_cast<std::size_t>(kept) * kRecordFloats);
    for (int i = 0; i < kept; ++i) shapes[static_cast<std::size_t>(i)].pack(floats);
    return kept;
}

}  // namespace tessaron::Bloom
