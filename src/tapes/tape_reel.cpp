// Cairo 1.16 has no conic gradient: the flange's and the pack's sheens are filled pixel by pixel into their
// cached pictures. The windows' rounded corners are the shape grown by half a stroke with round joins,
// built exactly from its arcs and sides rather than by uniting paths, which Cairo cannot do.
#include "tapes/tape_reel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <locale>
#include <map>
#include <numbers>
#include <sstream>
#include <unordered_map>

#include "tapes/tape_facts.h"

namespace tessaron {

namespace {

// Draws one frame of a turning reel in layers and keeps the parts that do not depend on the angle.
// TapeReel::paint fetches the lit pictures, the pack picture and the window path from caches held
// in function statics, then hands them to draw, which stacks them from back to front. The light
// stays still: the lit pictures are painted unturned, while the windows, label, screws and hub
// holes are placed by the angle. Sizes are in points and `scale` is pixels a point, so both take
// part in the picture keys. The picture method wraps paint in a fresh surface and returns its
// pixels.
constexpr double kTapeReelPi = std::numbers::pi;
constexpr double kDegree = kTapeReelPi / 180;

double radians(double degrees) { return degrees * kDegree; }

void setColour(cairo_t* cr, const RGB& c, double opacity = 1) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, opacity);
}
RGB times(const RGB& c, double k) { return {c.r * k, c.g * k, c.b * k}; }

// A number as the caches' keys write it: the shortest decimal text that reads back the same.
std::string decimal(double v) {
    // Precision 1 already writes 40 as 4e+01, which reads back the same, so keys may hold
    // exponents. 2.5 needs two digits and 1/3 needs sixteen.
    for (int digits = 1; digits <= 17; ++digits) {
        std::ostringstream text;
        // The classic locale keeps a global locale's decimal comma or digit grouping out of the
        // keys.
        text.imbue(std::locale::classic());
        text.precision(digits);
        text << v;
        // Seventeen significant digits tell any two doubles apart, so the last pass returns
        // without reading the text back.
        if (digits == 17 || std::stod(text.str()) == v) return text.str();
    }
    return {};
}

// A list of stops must hold at least two, in ascending order of `at`, a fraction of the full turn.
struct ConicStop {
    double at;
    double grey;  // white 1 or black 0
    double opacity;
};

// Fills `surface` (cleared) with a conic gradient around (cx, cy) points, starting at `start` radians
// (clockwise on screen from the x axis), through `stops`.
void fillConic(cairo_surface_t* surface, double scale, double cx, double cy, double start,
               const std::vector<ConicStop>& stops) {
    // Cairo may still hold pending drawing for the surface. The flush has to come before its bytes
    // are touched directly, and the matching mark_dirty after.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data) return;
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Samples at the pixel's centre, in points from the gradient's centre: at scale 2 the
            // first pixel lies at 0.25 points.
            const double px = (x + 0.5) / scale - cx, py = (y + 0.5) / scale - cy;
            // With y running down, atan2 grows clockwise on screen. fmod keeps the sign, so a
            // negative rest gets one turn added: with a start of −45°, straight up (−90°) gives
            // −45°, then 315°, then f = 0.875.
            double f = std::fmod(std::atan2(py, px) - start, 2 * kTapeReelPi);
            if (f < 0) f += 2 * kTapeReelPi;
            f /= 2 * kTapeReelPi;
            // Starting at 1 keeps stops[i - 1] valid, and the bound leaves i on the last stop when
            // f lies beyond the others.
            std::size_t i = 1;
            while (i + 1 < stops.size() && stops[i].at < f) ++i;
            const ConicStop& a = stops[i - 1];
            const ConicStop& b = stops[i];
            // Two stops at the same place would divide by zero, so they take the first one's
            // value.
            const double t = b.at > a.at ? std::clamp((f - a.at) / (b.at - a.at), 0.0, 1.0) : 0.0;
            // Interpolated premultiplied, so a stop towards clear fades without a fringe of the other colour.
            const double alpha = a.opacity + (b.opacity - a.opacity) * t;
            // Halfway from white at 0.55 to clear white, alpha and grey are both 0.275 and round
            // to 70 of 255: still pure white, only thinner.
            const double grey = a.grey * a.opacity + (b.grey * b.opacity - a.grey * a.opacity) * t;
            const auto A = static_cast<std::uint32_t>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255));
            const auto G = static_cast<std::uint32_t>(std::lround(std::clamp(grey, 0.0, 1.0) * 255));
            // One native-endian word as Cairo's ARGB32 stores it, alpha in the top byte and the
            // colour already multiplied by it. The surface must have that format.
            const std::uint32_t pixel = (A << 24) | (G << 16) | (G << 8) | G;
            std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x) * 4,
                        &pixel, 4);
        }
    cairo_surface_mark_dirty(surface);
}

// Paints a conic gradient clipped to the disc of `radius` around (cx, cy).
void conicDisc(cairo_t* cr, double size, double scale, double cx, double cy, double radius,
               const std::vector<ConicStop>& stops) {
    // The layer has the same size and scale as the picture it goes into, so it lines up when
    // painted at (0, 0). Without a surface the sheen is left out and the rest of the picture
    // stands.
    TapeSurface conic = makeTapeSurface(size, size, scale);
    if (!conic) return;
    fillConic(conic.get(), scale, cx, cy, radians(-45), stops);
    cairo_save(cr);
    // An arc is joined by a line to any current point, so a leftover path would spoil the clip.
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, radius, 0, 2 * kTapeReelPi);
    cairo_clip(cr);
    cairo_set_source_surface(cr, conic.get(), 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

// Adds to the current path without clearing it, so several discs can be gathered for one fill. The
// new sub-path stops Cairo from joining the disc to whatever came before.
void disc(cairo_t* cr, double cx, double cy, double radius) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, radius, 0, 2 * kTapeReelPi);
}

// A linear gradient from (0, 0) to (w, h) through (offset, grey, opacity) stops.
cairo_pattern_t* diagonal(double size, std::initializer_list<std::array<double, 3>> stops) {
    // The caller owns the pattern: the edges picture destroys it itself, while ellipseStroke
    // destroys the one it is given.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, size, size);
    for (const auto& s : stops) cairo_pattern_add_color_stop_rgba(p, s[0], s[1], s[1], s[1], s[2]);
    return p;
}

// Lets a shared_ptr to a const path release it through Cairo's call, which takes a non-const
// pointer.
struct PathDeleter {
    void operator()(const cairo_path_t* path) const { cairo_path_destroy(const_cast<cairo_path_t*>(path)); }
};

// Adds an arc of `radius` around `centre` from direction `from` to direction `to` (radians), the short way
// in the direction of increasing angle (a convex corner of a path that runs clockwise on screen).
void cornerArc(cairo_t* cr, double cx, double cy, double radius, double from, double to) {
    while (to < from) to += 2 * kTapeReelPi;
    while (to - from > 2 * kTapeReelPi) to -= 2 * kTapeReelPi;
    // A sweep beyond half a turn means the directions do not form a convex corner, perhaps by
    // rounding. From 10.001° to 10° would become 359.999°, nearly a whole circle, so a straight
    // line to the end point replaces it.
    if (to - from > kTapeReelPi) {
        cairo_line_to(cr, cx + radius * std::cos(to), cy + radius * std::sin(to));
        return;
    }
    cairo_arc(cr, cx, cy, radius, from, to);
}

}  // namespace

// [SECTION] Tones and keys

ReelLight::Tones ReelLight::Tones::of(const Theme& theme) {
    return {theme.bg, theme.isLight, theme.id == Theme::paper().id};
}

// The paper theme gets a fixed light grey for its metal; other themes use their own background.
RGB ReelLight::Tones::tone() const { return paper ? RGB::bytes(211, 212, 214) : bg; }

// The key must name everything drawLit's result depends on. A new input to that drawing has to be
// added here, or pictures made for other values would be returned.
std::string ReelLight::litKey(const Tones& tones, double size, double scale) {
    return decimal(tones.bg.r) + "," + decimal(tones.bg.g) + "," + decimal(tones.bg.b) + "-" +
           (tones.paper ? "paper" : (tones.light ? "light" : "dark")) + "-" + decimal(size) + "-" +
           decimal(scale);
}

namespace {
// Rounds the pack's share to one of 201 steps, 0 to 200: 0.503 gives 100.6 and so 101. NaN and the
// infinities count as empty, since clamping would let NaN through to the rounding.
int quantisedPack(double pack) {
    if (!std::isfinite(pack)) return 0;
    return static_cast<int>(std::lround(std::clamp(pack, 0.0, 1.0) * 200));
}

// The entries are shared pointers, so a caller can go on using its pictures after the cache has
// been cleared.
std::unordered_map<std::string, std::shared_ptr<const ReelLight::Lit>>& litCache() {
    static std::unordered_map<std::string, std::shared_ptr<const ReelLight::Lit>> cache;
    return cache;
}
std::unordered_map<std::string, TapeSurface>& packCache() {
    static std::unordered_map<std::string, TapeSurface> cache;
    return cache;
}
}  // namespace

// No theme is named because the pack's colours are fixed. Shares that round to the same step share
// a picture: 0.5 and 0.502 both give step 100.
std::string ReelLight::packKey(double pack, double size, double scale) {
    return decimal(size) + "-" + decimal(scale) + "-" + std::to_string(quantisedPack(pack));
}

std::size_t ReelLight::litCount() { return litCache().size(); }
std::size_t ReelLight::packCount() { return packCache().size(); }

// [SECTION] The pictures

TapeSurface ReelLight::render(const std::function<void(cairo_t*)>& drawing, double size, double scale) {
    // Each picture covers the whole reel's square, so draw can paint it at (0, 0) without an
    // offset. On failure it gives null, which draw's image helper skips.
    TapeSurface surface = makeTapeSurface(size, size, scale);
    if (!surface) return nullptr;
    cairo_t* cr = cairo_create(surface.get());
    drawing(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface.get());
    return surface;
}

ReelLight::Lit ReelLight::drawLit(const Tones& tones, double size, double scale) {
    const double w = size, h = size, r = size / 2, cx = r, cy = r;
    const bool light = tones.light;
    const RGB bg = tones.bg;
    const RGB tone = tones.tone();
    Lit lit;
    lit.panel = render(
        [&](cairo_t* cr) {
            disc(cr, cx, cy, r);
            cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, w, h);
            // The panel is darker at the upper left than at the lower right, as a recess would be
            // when lit from the upper left.
            const RGB from = times(bg, light ? 0.5 : 0.4), to = times(bg, light ? 0.78 : 0.65);
            cairo_pattern_add_color_stop_rgb(p, 0, from.r, from.g, from.b);
            cairo_pattern_add_color_stop_rgb(p, 1, to.r, to.g, to.b);
            cairo_set_source(cr, p);
            cairo_fill(cr);
            cairo_pattern_destroy(p);
        },
        size, scale);
    lit.flange = render(
        [&](cairo_t* cr) {
            disc(cr, cx, cy, r);
            setColour(cr, tone);
            cairo_fill(cr);
            // Machined rings, alternately dark and light.
            cairo_set_line_width(cr, 0.3);
            bool dark = true;
            // The rings are 0.45 points apart whatever the size, so a larger reel has more of
            // them: a radius of 20 gives 36, from 4 to 19.75.
            for (double ring = 0.2 * r; ring < r; ring += 0.45, dark = !dark) {
                disc(cr, cx, cy, ring);
                const double g = dark ? 0 : 1;
                cairo_set_source_rgba(cr, g, g, g, light ? 0.05 : 0.07);
                cairo_stroke(cr);
            }
            // a is the strength of the two white highlights, b that of the two dark bands between
            // them.
            const double a = tones.paper ? 0.75 : (light ? 0.55 : 0.22);
            const double b = tones.paper ? 0.16 : (light ? 0.06 : 0.18);
            // Counted from −45°, white peaks at the upper right and lower left, black at the lower
            // right and upper left. The last stop repeats the first, so no seam shows where the
            // turn closes.
            conicDisc(cr, size, scale, cx, cy, r,
                      {{0, 1, a},
                       {0.12, 1, 0},
                       {0.25, 0, b},
                       {0.38, 0, 0},
                       {0.5, 1, a},
                       {0.62, 1, 0},
                       {0.75, 0, b},
                       {0.88, 0, 0},
                       {1, 1, a}});
        },
        size, scale);
    lit.edges = render(
        [&](cairo_t* cr) {
            // Dark at the upper left and light at the lower right, the reverse of the rim below,
            // which makes the windows look cut in. It fills the whole square; draw masks it down
            // to the window edges.
            cairo_pattern_t* p = diagonal(size, {{0.15, 0, light ? 0.3 : 0.5},
                                                 {0.5, 0, 0},
                                                 {0.85, 1, tones.paper ? 0.95 : (light ? 0.8 : 0.3)}});
            cairo_set_source(cr, p);
            cairo_paint(cr);
            cairo_pattern_destroy(p);
        },
        size, scale);
    const double hub = 0.24 * r;
    lit.hub = render(
        [&](cairo_t* cr) {
            // The light's centre sits half a hub radius up and left, so the far edge is 1.5 radii
            // away. Beyond 1.4 Cairo continues the last colour.
            const double fx = cx - 0.3 * hub, fy = cy - 0.4 * hub;
            cairo_pattern_t* p = cairo_pattern_create_radial(fx, fy, 0, fx, fy, 1.4 * hub);
            cairo_pattern_add_color_stop_rgb(p, 0, 0.2, 0.2, 0.2);
            cairo_pattern_add_color_stop_rgb(p, 1, 0.07, 0.07, 0.07);
            disc(cr, cx, cy, hub);
            cairo_set_source(cr, p);
            cairo_fill(cr);
            cairo_pattern_destroy(p);
        },
        size, scale);
    lit.cap = render(
        [&](cairo_t* cr) {
            const double rc = 0.42 * hub;
            const double fx = cx - 0.35 * rc, fy = cy - 0.4 * rc;
            cairo_pattern_t* p = cairo_pattern_create_radial(fx, fy, 0, fx, fy, 1.3 * rc);
            cairo_pattern_add_color_stop_rgb(p, 0, 0.92, 0.92, 0.92);
            cairo_pattern_add_color_stop_rgb(p, 1, 0.55, 0.55, 0.55);
            disc(cr, cx, cy, rc);
            cairo_set_source(cr, p);
            cairo_fill(cr);
            cairo_pattern_destroy(p);
            // Runs from the corner of the hub's box to its centre and stays clear beyond, so the
            // hub's outline is lit on its upper left side only.
            cairo_pattern_t* ring = cairo_pattern_create_linear(cx - hub, cy - hub, cx, cy);
            cairo_pattern_add_color_stop_rgba(ring, 0, 1, 1, 1, 0.35);
            cairo_pattern_add_color_stop_rgba(ring, 1, 1, 1, 1, 0);
            disc(cr, cx, cy, hub);
            cairo_set_line_width(cr, 0.4);
            cairo_set_source(cr, ring);
            cairo_stroke(cr);
            cairo_pattern_destroy(ring);
        },
        size, scale);
    // Takes ownership of the pattern. The scale is undone before the stroke because Cairo applies
    // the matrix to the pen too: the path keeps its ellipse while the width stays in points.
    auto ellipseStroke = [&](cairo_t* cr, double inset, double width, cairo_pattern_t* p) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, (w - 2 * inset) / 2, (h - 2 * inset) / 2);
        cairo_arc(cr, 0, 0, 1, 0, 2 * kTapeReelPi);
        cairo_restore(cr);
        cairo_set_line_width(cr, width);
        cairo_set_source(cr, p);
        cairo_stroke(cr);
        cairo_pattern_destroy(p);
    };
    lit.rim = render(
        [&](cairo_t* cr) {
            ellipseStroke(cr, 1, 0.8,
                          diagonal(size, {{0.15, 1, tones.paper ? 0.95 : (light ? 0.85 : 0.3)},
                                          {0.5, 0, 0},
                                          {0.85, 0, light ? 0.18 : 0.4}}));
        },
        size, scale);
    lit.farWall = render(
        [&](cairo_t* cr) {
            // Clear up to the middle of the diagonal, so just the lower right part of the edge
            // catches light.
            ellipseStroke(cr, 0.05, 0.3, diagonal(size, {{0.5, 1, 0}, {0.9, 1, light ? 0.7 : 0.15}}));
        },
        size, scale);
    return lit;
}

TapeSurface ReelLight::drawPack(int quantised, double size, double scale) {
    const double r = size / 2, cx = r, cy = r;
    // For a radius of 20, step 120 gives a pack radius of 12.
    const double rp = quantised / 200.0 * r;
    const RGB t = RGB::bytes(42, 33, 27);
    return render(
        [&](cairo_t* cr) {
            // An empty pack leaves a clear picture, which draw can paint like any other.
            if (rp <= 0) return;
            const double fx = cx - 0.2 * r, fy = cy - 0.25 * r;
            cairo_pattern_t* p = cairo_pattern_create_radial(fx, fy, 0, fx, fy, rp);
            const RGB lighter = t.movedTowards({1, 1, 1}, 0.08), darker = times(t, 0.75);
            cairo_pattern_add_color_stop_rgb(p, 0, lighter.r, lighter.g, lighter.b);
            cairo_pattern_add_color_stop_rgb(p, 0.5, t.r, t.g, t.b);
            cairo_pattern_add_color_stop_rgb(p, 1, darker.r, darker.g, darker.b);
            disc(cr, cx, cy, rp);
            cairo_set_source(cr, p);
            cairo_fill(cr);
            cairo_pattern_destroy(p);

            cairo_set_line_width(cr, 0.25);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.05);
            // The grooves begin outside the hub, which covers 0.24 r, and stop 0.4 points short of
            // the edge. With r = 20 and rp = 12 they lie at 6, 7.2, 8.4, 9.6 and 10.8.
            for (double g = 0.3 * r; g < rp - 0.4; g += 0.06 * r) {
                disc(cr, cx, cy, g);
                cairo_stroke(cr);
            }
            cairo_set_line_width(cr, 0.35);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.11);
            for (double k : {0.55, 0.82}) {
                // Two stronger rings at fixed shares of the wound width, so they move outwards as
                // the pack grows: with r = 20 and rp = 12 they lie at 9.3 and 10.92.
                const double g = 0.3 * r + (rp - 0.3 * r) * k;
                // For a pack smaller than 0.3 r the formula runs inwards, and just above that the
                // rings would crowd the first groove, so both cases are dropped.
                if (g <= 0.32 * r) continue;
                disc(cr, cx, cy, g);
                cairo_stroke(cr);
            }
            // The highlights lie on the same diagonal as the flange's white ones, so the two
            // sheens agree.
            conicDisc(cr, size, scale, cx, cy, rp,
                      {{0, 1, 0.16},
                       {0.15, 1, 0},
                       {0.35, 1, 0},
                       {0.5, 1, 0.16},
                       {0.65, 1, 0},
                       {0.85, 1, 0},
                       {1, 1, 0.16}});
            cairo_pattern_t* edge = cairo_pattern_create_linear(0, 0, size, size);
            cairo_pattern_add_color_stop_rgba(edge, 0, 1, 1, 1, 0.45);
            cairo_pattern_add_color_stop_rgba(edge, 1, 1, 1, 1, 0.15);
            disc(cr, cx, cy, rp);
            cairo_set_line_width(cr, 0.4);
            cairo_set_source(cr, edge);
            cairo_stroke(cr);
            cairo_pattern_destroy(edge);
        },
        size, scale);
}

std::shared_ptr<const ReelLight::Lit> ReelLight::lit(const Theme& theme, double size, double scale) {
    const Tones tones = Tones::of(theme);
    const std::string key = litKey(tones, size, scale);
    auto& cache = litCache();
    if (auto found = cache.find(key); found != cache.end()) return found->second;
    auto made = std::make_shared<const Lit>(drawLit(tones, size, scale));
    // The cache is emptied before the new entry goes in, so it never holds more than 25. The
    // picture being returned is held by `made`.
    if (cache.size() >= 25) cache.clear();
    cache.emplace(key, made);
    return made;
}

TapeSurface ReelLight::pack(double pack, double size, double scale) {
    const std::string key = packKey(pack, size, scale);
    auto& cache = packCache();
    if (auto found = cache.find(key); found != cache.end()) return found->second;
    TapeSurface made = drawPack(quantisedPack(pack), size, scale);
    // One size and scale can use at most 201 steps, so a whole run from full to empty fits without
    // clearing.
    if (cache.size() >= 401) cache.clear();
    cache.emplace(key, made);
    return made;
}

// [SECTION] The windows

std::shared_ptr<const cairo_path_t> TapeReel::makeWindows(double size) {
    const double r = size / 2, cx = r, cy = r;
    // The outer and inner radii are those of the shape before it grows; afterwards it reaches from
    // 0.335 r to 0.885 r, clear of the hub at 0.24 r and inside the flange's edge.
    const double outer = 0.86 * r, inner = 0.36 * r, grow = r * 0.025;
    // Only the path is wanted, so a single-pixel surface is enough to carry the context.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    auto at = [&](double radius, double angle) {
        return std::array<double, 2>{cx + radius * std::cos(angle), cy + radius * std::sin(angle)};
    };
    for (double centre : {-90.0, 30.0, 150.0}) {
        const double a = radians(centre);
        // The corners in the order the path runs: inner −17°, outer −25°, outer +25°, inner +17°.
        const auto p4 = at(inner, a - radians(17)), p1 = at(outer, a - radians(25));
        const auto p2 = at(outer, a + radians(25)), p3 = at(inner, a + radians(17));
        const auto mid = at((inner + outer) / 2, a);
        // The outward normal of a side from p to q.
        auto normal = [&](const std::array<double, 2>& p, const std::array<double, 2>& q) {
            const double dx = q[0] - p[0], dy = q[1] - p[1], len = std::hypot(dx, dy);
            double nx = dy / len, ny = -dx / len;
            // A perpendicular can point either way. If it points towards the window's middle it is
            // flipped, so growing along it always widens the window.
            if (nx * ((p[0] + q[0]) / 2 - mid[0]) + ny * ((p[1] + q[1]) / 2 - mid[1]) < 0) {
                nx = -nx;
                ny = -ny;
            }
            return std::array<double, 2>{nx, ny};
        };
        const auto n1 = normal(p4, p1), n2 = normal(p2, p3);
        const double n1a = std::atan2(n1[1], n1[0]), n2a = std::atan2(n2[1], n2[0]);
        cairo_new_sub_path(cr);
        // Each side is moved out by `grow` along its own normal, and arcs around the original
        // corners close the gaps.
        cairo_move_to(cr, p4[0] + grow * n1[0], p4[1] + grow * n1[1]);
        cairo_line_to(cr, p1[0] + grow * n1[0], p1[1] + grow * n1[1]);
        // The arc ends in the radial direction, exactly where the outer arc of radius outer + grow
        // starts. Measured from the window's centre line, it turns from about −121° to −25°.
        cornerArc(cr, p1[0], p1[1], grow, n1a, a - radians(25));
        cairo_arc(cr, cx, cy, outer + grow, a - radians(25), a + radians(25));
        cornerArc(cr, p2[0], p2[1], grow, a + radians(25), n2a);
        cairo_line_to(cr, p3[0] + grow * n2[0], p3[1] + grow * n2[1]);
        // On the inner side outwards means towards the reel's centre, hence the added half turn:
        // the arc ends at radius inner − grow, where the next one begins.
        cornerArc(cr, p3[0], p3[1], grow, n2a, a + radians(17) + kTapeReelPi);
        // The path is now on its way back, so this arc runs against the angle; cairo_arc would go
        // the long way round.
        cairo_arc_negative(cr, cx, cy, inner - grow, a + radians(17), a - radians(17));
        cornerArc(cr, p4[0], p4[1], grow, a - radians(17) + kTapeReelPi, n1a);
        cairo_close_path(cr);
    }
    // The copy belongs to the shared_ptr and does not depend on the context destroyed next.
    std::shared_ptr<const cairo_path_t> path(cairo_copy_path(cr), PathDeleter{});
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
    return path;
}

std::shared_ptr<const cairo_path_t> TapeReel::windows(double size) {
    // Keyed by size alone: the path is in points and unturned, so neither the scale nor the angle
    // matters.
    static std::map<double, std::shared_ptr<const cairo_path_t>> cache;
    auto found = cache.find(size);
    if (found != cache.end()) return found->second;
    auto made = makeWindows(size);
    cache.emplace(size, made);
    return made;
}

// [SECTION] One frame

void TapeReel::draw(cairo_t* cr, const ReelLight::Lit& lit, cairo_surface_t* packPicture,
                    const cairo_path_t* windowsPath, const ReelLight::Tones& tones, double scale) const {
    // Written this way round so that NaN is turned away as well as zero and negative values.
    if (!(shown > 0)) return;
    const double w = size, h = size, r = size / 2, cx = r, cy = r;
    const bool light = tones.light;
    const RGB tone = tones.tone();
    auto image = [&](const TapeSurface& picture) {
        if (!picture) return;
        cairo_set_source_surface(cr, picture.get(), 0, 0);
        cairo_paint(cr);
    };
    cairo_save(cr);
    // The layers are gathered in a group and faded once at the end. Fading each by itself would
    // let the lower ones show through the upper ones.
    cairo_push_group(cr);

    // W: the windows turned by the angle about the centre, kept as a path to add again in each step.
    cairo_new_path(cr);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, angle);
    cairo_translate(cr, -cx, -cy);
    // The points are turned as they are appended, so the path keeps the rotation after the matrix
    // is restored. Without a window path the flange is a plain full disc.
    if (windowsPath) cairo_append_path(cr, windowsPath);
    cairo_restore(cr);
    cairo_path_t* turned = cairo_copy_path(cr);
    cairo_new_path(cr);
    auto addWindows = [&] { cairo_append_path(cr, turned); };
    // The flange area: the disc with the windows cut out (even-odd).
    auto addFlange = [&] {
        disc(cr, cx, cy, r);
        addWindows();
    };

    // Through the windows: the panel behind, the pack, and the flange's shadow on them.
    cairo_save(cr);
    addWindows();
    cairo_clip(cr);
    image(lit.panel);
    if (packPicture) {
        cairo_set_source_surface(cr, packPicture, 0, 0);
        cairo_paint(cr);
    }
    if (TapeSurface shadow = makeTapeSurface(w, h, scale)) {
        cairo_t* sc = cairo_create(shadow.get());
        // The shadow is the flange's own shape, moved down and right by a fixed amount that does
        // not turn with the reel. The window clip lets it show on the panel and pack alone.
        cairo_translate(sc, 0.55, 0.75);
        cairo_set_fill_rule(sc, CAIRO_FILL_RULE_EVEN_ODD);
        disc(sc, cx, cy, r);
        cairo_append_path(sc, turned);
        cairo_set_source_rgba(sc, 0, 0, 0, light ? 0.4 : 0.55);
        cairo_fill(sc);
        cairo_destroy(sc);
        // The blur works on pixels, so its radius in points is multiplied by the scale.
        blurSurface(shadow.get(), 0.35 * scale);
        image(shadow);
    }
    cairo_restore(cr);

    cairo_save(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    addFlange();
    cairo_clip(cr);
    image(lit.flange);
    cairo_restore(cr);

    if (!label.empty()) {
        const double L = 0.5 * r, H = 0.22 * r;
        // A quarter turn past the angle is the middle of the solid spoke between the windows at
        // 30° and 150°, so the label never lies over an opening.
        const double at = angle + kTapeReelPi / 2;
        cairo_save(cr);
        cairo_translate(cr, cx + 0.62 * r * std::cos(at), cy + 0.62 * r * std::sin(at));
        cairo_rotate(cr, angle);
        roundedRectPath(cr, -L / 2, -H / 2, L, H, 0.18 * H);
        setColour(cr, {TapeColours::paper.r, TapeColours::paper.g, TapeColours::paper.b});
        cairo_fill_preserve(cr);
        // Keeps the stripes inside the label's rounded corners; the restore after the loop lifts
        // this clip before the line and outline are drawn.
        cairo_save(cr);
        cairo_clip(cr);
        const std::size_t n = std::min<std::size_t>(label.size(), 3);
        for (std::size_t i = 0; i < n; ++i) {
            // At most three stripes, packed against the right end in order. With three, their left
            // sides are at 0.08 L, 0.22 L and 0.36 L from the label's middle.
            cairo_rectangle(cr, L / 2 - 0.14 * L * static_cast<double>(n - i), -H / 2, 0.14 * L, H);
            setColour(cr, label[i]);
            cairo_fill(cr);
        }
        cairo_restore(cr);
        cairo_rectangle(cr, -0.4 * L, -0.12 * H, 0.36 * L, 0.14 * H);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
        cairo_fill(cr);
        // The clip used up the earlier path, so the outline has to be built again.
        roundedRectPath(cr, -L / 2, -H / 2, L, H, 0.18 * H);
        cairo_set_line_width(cr, 0.2);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.18);
        cairo_stroke(cr);
        cairo_restore(cr);
    }

    // The windows' edges: the edges picture where the flange meets a window, 1.1 points across.
    cairo_surface_t* rimMask =
        cairo_image_surface_create(CAIRO_FORMAT_A8, std::max(1, static_cast<int>(std::ceil(w * scale))),
                                   std::max(1, static_cast<int>(std::ceil(h * scale))));
    // With the device scale set, the mask takes the turned path in points and lines up with the
    // picture at (0, 0).
    cairo_surface_set_device_scale(rimMask, scale, scale);
    {
        cairo_t* mc = cairo_create(rimMask);
        cairo_append_path(mc, turned);
        // The stroke is centred on the window's edge, and the flange clip below hides the half
        // that lies over the opening, leaving 0.55 points.
        cairo_set_line_width(mc, 1.1);
        cairo_set_line_cap(mc, CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(mc, CAIRO_LINE_JOIN_MITER);
        cairo_set_miter_limit(mc, 10);
        cairo_set_source_rgba(mc, 0, 0, 0, 1);
        cairo_stroke(mc);
        cairo_destroy(mc);
    }
    if (lit.edges) {
        cairo_save(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        addFlange();
        cairo_clip(cr);
        cairo_set_source_surface(cr, lit.edges.get(), 0, 0);
        cairo_mask_surface(cr, rimMask, 0, 0);
        cairo_restore(cr);
    }
    cairo_surface_destroy(rimMask);

    const double d = 0.055 * r;
    // The screws sit midway between the windows. At 0.3 r with radius 0.055 r they come in to
    // 0.245 r, just outside the hub.
    for (double offset : {-30.0, 90.0, 210.0}) {
        const double a = angle + radians(offset);
        const double px = cx + 0.3 * r * std::cos(a), py = cy + 0.3 * r * std::sin(a);
        disc(cr, px, py, d);
        setColour(cr, times(tone, 0.75));
        cairo_fill(cr);
        cairo_save(cr);
        // The highlight's offset is upright and not turned, so it stays on the screw's upper side
        // while the screw travels round.
        cairo_translate(cr, px, py - 0.7 * d + 0.3 * d);
        cairo_scale(cr, d / 2, 0.3 * d);
        cairo_arc(cr, 0, 0, 1, 0, 2 * kTapeReelPi);
        cairo_restore(cr);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.4);
        cairo_fill(cr);
    }
    image(lit.hub);
    const double hub = 0.24 * r;
    for (double offset : {0.0, 120.0, 240.0}) {
        const double a = angle + radians(offset);
        // A hole's far side reaches 0.78 + 0.22 = 1 hub radius, the hub's edge, and its near side
        // at 0.56 stays clear of the cap's 0.42.
        disc(cr, cx + 0.78 * hub * std::cos(a), cy + 0.78 * hub * std::sin(a), 0.22 * hub);
    }
    setColour(cr, times(tone, 0.45));
    cairo_fill(cr);
    image(lit.cap);
    image(lit.rim);

    if (seam > 0) {
        // The rim's ellipse from its rightmost point, in its own direction, for the share `seam` of it.
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, (w - 0.7) / 2, (h - 0.7) / 2);
        // The seam does not turn with the reel. It grows clockwise on screen, so 0.25 ends at the
        // bottom, and anything above 1 draws the full ellipse.
        cairo_arc(cr, 0, 0, 1, 0, 2 * kTapeReelPi * std::min(seam, 1.0));
        cairo_restore(cr);
        cairo_set_line_width(cr, 0.5);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        cairo_set_miter_limit(cr, 10);
        cairo_set_source_rgba(cr, 0, 0, 0, light ? 0.62 : 0.75);
        cairo_stroke(cr);
    }
    image(lit.farWall);

    cairo_path_destroy(turned);
    // The group becomes the source here, and `shown` is its opacity, capped at 1.
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, std::min(shown, 1.0));
    cairo_restore(cr);
}

void TapeReel::paint(cairo_t* cr, const Theme& theme, double scale) const {
    // Checked before the caches are asked, so a hidden reel does not cause pictures to be made.
    if (!(shown > 0)) return;
    // These local pointers keep the pictures and the path alive for the whole of draw, which
    // receives plain references and pointers.
    const std::shared_ptr<const ReelLight::Lit> lit = ReelLight::lit(theme, size, scale);
    const TapeSurface packed = ReelLight::pack(pack, size, scale);
    const std::shared_ptr<const cairo_path_t> shape = windows(size);
    draw(cr, *lit, packed.get(), shape.get(), ReelLight::Tones::of(theme), scale);
}

PremultipliedPixels TapeReel::picture(const Theme& theme, double scale) const {
    TapeSurface frame = makeTapeSurface(size, size, scale);
    // Without a surface the result is empty. A reel that is not shown still gives a frame, with
    // nothing painted on it.
    if (!frame) return {};
    cairo_t* cr = cairo_create(frame.get());
    paint(cr, theme, scale);
    cairo_destroy(cr);
    return pixelsOf(frame.get());
}

}  // namespace tessaron
