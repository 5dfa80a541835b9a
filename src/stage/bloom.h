// The poppies: up to four poppy plants that grow on the stage over the length of a song. Stems rise from
// a ground line just below the stage, fern-like fronds unfurl at their feet, a bud forms on each stem, its
// cap splits and falls away, and four petals open towards the light of the sun measure. The plants sway
// with the music, the petals flutter with the high band, hits push a gust through them, and late in a
// song strong hits make petals drop and fall away one after another.
//
// Everything is laid out on the CPU every frame as at most 64 shapes, each packed into one instance
// record of 84 floats that the shader pair "bloom_vertex" / "grown_bloom" draws. Only the sway and the
// dropped petals (Motion) survive from frame to frame.
//
// Coordinates are stage units: the origin is the stage's centre, one unit is the stage height, x grows
// to the right and y upwards (the top edge is y = 0.5); the plants stand on the line y = −0.52. Angles
// are radians. Pure functions and plain values; any thread.
#pragma once

#include <array>
#include <map>
#include <utility>
#include <vector>

namespace tessaron::Bloom {

using Point = std::pair<double, double>;

// What a shape is; the number reaches the shader as a float.
enum class Kind { stem = 0, receptacle = 1, cap = 2, petal = 3, stamens = 4, floor = 5, frond = 6 };

constexpr int kMaxShapes = 64;      // shapes drawn per card and frame
constexpr int kRecordFloats = 84;   // floats of one packed shape
constexpr int kOutlinePoints = 28;  // outline points a record carries
constexpr double kGround = -0.52;   // the plants' ground line

// What the geometry reads on one frame.
struct Inputs {
    Point point{0.5, 0.5};         // the card's point, 0…1 each, pointY 0 at the top
    double open = 0;               // the card's growth, 0…1
    double late = 0;               // how far into the last 14 % of the song, 0…1
    double sun = 0;                // the sun measure of the card's band, 0…1
    double breath = 0;             // the beat pulse, 0…1
    double pulse = 0;              // the pulse of the card's band, 0…1
    double flutter = 0;            // the high pulse, 0…1
    double time = 0;               // the card's motion time
    int stems = 1;                 // plants, 1…4
    double cup = 0;                // how closed open flowers stay, 0…1
    double bend = 0;               // shifts the feet of stems and fronds sideways, 0…1
    double tremor = 0;             // how much the plants move with the music (the card's amount), 0…1
    double aspect = 1;             // stage width ÷ stage height
    std::array<double, 4> lean{};  // each plant's sway angle
    double gust = 0;               // the decaying strength of the last hit
    std::map<int, double> drops;   // dropped petals: 4 × plant + petal → motion time of the drop
};

// The sway and drop state of one poppies card, kept between frames.
struct Motion {
    std::array<double, 4> lean{};  // sway angle of each plant (a damped spring)
    std::array<double, 4> rate{};  // angular speed of each plant's sway
    double lastHit = 0;            // the hit pulse's level on the previous frame
    double lastDrop = -10;         // motion time of the last petal drop
    double gust = 0;               // decaying strength of the last hit
    std::map<int, double> drops;   // as in Inputs

    // One frame: `dt` the renderer's step (seconds), `rate` the card's speed factor, `hit` the hit pulse,
    // `level` the card's pulse felt as float, `amount` the card's amount, `time` its motion time,
    // `progress` through the song (0…1), `late` as in Inputs, `stems` the plants drawn.
    void step(double dt, double speedRate, double hit, double level, double amount, double time,
              double progress, double late, int stems);
};

// One row of the fixed plant table.
struct Plant {
    Point offset;  // where the head stands from the card's point
    double scale = 1;
    double lag = 0;    // the card's growth at which the plant starts growing
    double span = 1;   // how much of the card's growth it grows over
    double tau = 0;    // how far the head nods towards the viewer
    double gamma = 0;  // how far the head tilts sideways
    double tint = 0;   // handed to the shader
    double opens = 1;  // how wide its flower may open
};

// The four plants, largest first.
const std::array<Plant, 4>& plants();

// One drawn shape.
struct Shape {
    Kind kind = Kind::stem;
    std::vector<Point> pts;  // outline or line points; the first 28 reach the shader
    double alpha = 1;
    double tint = 0;
    double u = 0;  // the flower's opening (petals)
    Point base{0, 0};
    Point tip{0, 0};
    double half = 0;
    double shadow = 0;
    double radius = 0;
    double late = 0;
    Point centre{0, 0};
    double gamma = 0;
    double sint = 1;
    std::array<double, 4> lit{0.5, 0.5, 0.5, 0.5};
    bool inner = false;
    double p0 = 0;
    double p1 = 0;
    double y0 = 0;
    double y1 = 0;
    double reach = 0;
    double depth = 0;

    // Appends the shape's 84 floats: 28 outline points (the last point repeated, or zeros when there
    // are none); kind, alpha, tint, u; (y0, y1, 0, 0) for a stem, else base and tip; half, shadow,
    // radius, late; centre, gamma, sint; lit; points used, inner, p0, p1; the box of the points (for a
    // receptacle or floor: centre ± max(p0, p1)) widened by reach + 0.006.
    void pack(std::vector<float>& floats) const;
};

// The fixed unit light direction, (right, up, towards the viewer).
const std::array<double, 3>& light();

// The shapes of all plants for one frame, packed into `floats` (cleared first); answers their number
// (0…64). The largest plant is drawn last.
int geometry(const Inputs& inputs, std::vector<float>& floats);

// The shapes of plant `index` (row `plant`), in drawing order, appended to `shapes`.
void addPlant(Point centre, const Plant& plant, int index, const Inputs& inputs, std::vector<Shape>& shapes);

// The point at fraction t along a curve of length `length` that starts at (start, 0) heading at angle
// a0 from the second axis and turns evenly to a1 at t = 1.
Point arcPoint(double t, double length, double start, double a0, double a1);

// The convex hull by the monotone chain, counter-clockwise from the lowest-leftmost point; collinear
// points keep only their ends. Fewer than three points come back sorted.
std::vector<Point> hull(std::vector<Point> points);

}  // namespace tessaron::Bloom
