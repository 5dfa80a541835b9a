/*
 * Turns one mesh, its controller's profile and the state of the frame into the uniform block U the
 * shader reads. fillUniforms does the work on a fresh, zeroed block: it finds the mesh's part,
 * looks up that part's glow and value, then fills the lanes by material number. Several lanes mean
 * different things for different materials, and later steps overwrite earlier ones, so the order
 * of the steps matters. The other functions pack dot pictures, choose surface constants and
 * compare colours.
 */
#include "models3d/controller_uniforms.h"

#include <algorithm>
#include <cmath>

#include "kit/theme.h"

namespace tessaron {

using models3d::Float4;
using models3d::Mat4;
using models3d::U;
using models3d::Vec4;
using Surface = models3d::Surface;
using Case = ControllerPart::Kind::Case;

namespace {

Float4 f4(const RGB& c, double w) {
    return {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b), static_cast<float>(w)};
}
Float4 f4(const Vec4& v) { return {v.x, v.y, v.z, v.w}; }

// Copies the elements in their stored order without transposing, so Mat4 must hold them as U does,
// by columns.
models3d::Float4x4 f16(const Mat4& m) {
    models3d::Float4x4 out{};
    std::copy(std::begin(m.m), std::end(m.m), out.begin());
    return out;
}

struct Scan {
    Float4 surface;
    float specular, sheen;
};

// Without a surface the tile size is 0, which the shader takes as no scan. For grey, a tile covers
// 16 mm, the grain strength is 0.5 and roughness runs from 0.4 to 0.68.
Scan scanOf(const std::optional<Surface>& surface) {
    if (!surface) return {{0, 0, 0, 0}, 0, 0};
    switch (*surface) {
        case Surface::grey:
            return {{16, 0.5f, 0.4f, 0.68f}, 0.42f, 0.1f};
        case Surface::black:
            return {{16, 0.5f, 0.34f, 0.62f}, 0.45f, 0.14f};
        case Surface::rubber:
            return {{9, 0.3f, 0.72f, 0.95f}, 0.18f, 0.3f};
        case Surface::blast:
            return {{48, 0.18f, 0.36f, 0.48f}, 0.4f, 0.12f};
        case Surface::galvanized:
            return {{9, 0.35f, 0.24f, 0.44f}, 0.6f, 0.1f};
    }
    return {{0, 0, 0, 0}, 0, 0};
}

}  // namespace

// Packs each row into one word with its last column at bit 0, so the row 1,0,1,1 becomes binary
// 1011, or 11. The first row sets the column count: longer rows are cut, and missing cells in
// shorter ones stay dark. Rows after the twelfth are ignored. Writes params y and z but leaves x
// to the caller.
void packDots(const ControllerJob::DotRows& rows, U& u) {
    const std::size_t n = std::min<std::size_t>(rows.size(), 12);
    const std::size_t cols = rows.empty() ? 0 : rows.front().size();
    std::array<std::uint32_t, 12> words{};
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < cols && j < rows[i].size(); ++j) {
            const std::size_t bit = cols - 1 - j;
            // Shifting a 32-bit word by 32 or more is undefined, so in a wider picture the
            // leftmost columns are left out.
            if (bit < 32 && rows[i][j]) words[i] |= std::uint32_t{1} << bit;
        }
    }
    for (std::size_t k = 0; k < 4; ++k) {
        u.g0[k] = words[k];
        u.g1[k] = words[4 + k];
        u.g2[k] = words[8 + k];
    }
    u.params[1] = static_cast<float>(cols);
    u.params[2] = static_cast<float>(n);
}

namespace {

double lookup(const std::map<int, double>* map, int key, double otherwise) {
    if (!map) return otherwise;
    const auto it = map->find(key);
    return it == map->end() ? otherwise : it->second;
}

}  // namespace

// Undoes the sRGB curve on each channel, then weights the sum so that black gives 0 and white
// gives 1.
double relativeLuminance(const RGB& colour) {
    const auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.r) + 0.7152 * linear(colour.g) + 0.0722 * linear(colour.b);
}

// True when b, after weighting, contrasts more with the background than a; a tie keeps a. The
// ratio puts the lighter colour on top, so it runs from 1 for equal luminance to 21 for black with
// white.
bool betterContrast(const RGB& a, double wa, const RGB& b, double wb, const RGB& against) {
    const double lc = relativeLuminance(against);
    const auto contrast = [lc](const RGB& x) {
        const double lx = relativeLuminance(x);
        return (std::max(lx, lc) + 0.05) / (std::min(lx, lc) + 0.05);
    };
    return wa * contrast(a) < wb * contrast(b);
}

U fillUniforms(const ControllerRenderer& renderer, const ControllerRenderer::Mesh& mesh,
               const ControllerProfile& profile, const MeshFrame& frame) {
    U u;
    const int m = static_cast<int>(std::lround(mesh.material));
    const ControllerPart* part = nullptr;
    // An index outside the profile leaves part null, and the mesh is then treated as having no
    // part.
    if (mesh.part && *mesh.part >= 0 && *mesh.part < static_cast<int>(profile.parts.size())) {
        part = &profile.parts[static_cast<std::size_t>(*mesh.part)];
    }
    const ControllerFinish& finish = profile.finish;
    const bool own = finish.ink.has_value();
    const double g = part ? lookup(frame.glow, *mesh.part, 0) : 0;
    // With no value recorded, a key rests at 0 and other parts at the middle, 0.5.
    const double v = part ? lookup(frame.values, *mesh.part, part->key ? 0 : 0.5) : 0.5;
    const std::optional<ControllerJob> job = part ? part->role : std::nullopt;
    const RGB paperLive = Theme::paper().live;
    const RGB live0 = finish.live.value_or(paperLive);

    // The colour the part lights in, and how lit it is.
    RGB hue;
    if (own) {
        hue = (m == 2 || m == 3 || m == 14) && finish.padLive ? *finish.padLive : live0;
    } else {
        hue = job ? familyRGB(job->family()) : paperLive;
    }
    // A part with no job glows at 60 percent, so a glow of 0.5 gives 0.3, unless its material is 8
    // or 9.
    double lit = (m == 8 || m == 9 || job) ? g : 0.6 * g;
    if (own && part && part->kind.is == Case::knob && m != 13) lit = 0;
    u.emit = f4(hue, lit);

    // The per-material lanes.
    if (m == 3 || m == 5) {
        if (part && frame.looks) {
            if (const auto look = frame.looks->find(*mesh.part); look != frame.looks->end()) {
                // -1 marks an empty look in the lane that otherwise carries the fill.
                u.params[0] = look->second.empty ? -1.0f : static_cast<float>(look->second.fill);
            }
        }
        // A job is only ever read from a part, so part is not null here.
        if (job && (m == 3 || part->milled)) {
            const bool flashing = frame.flashing && frame.flashing->contains(*mesh.part);
            packDots(job->dotRows(g > 0.35 && !flashing), u);
        }
    } else if (m == 10 && frame.screenPower) {
        u.params = {frame.screenPower->dotsOut, frame.screenPower->rings, frame.screenPower->flare, 0};
    } else if (m == 15) {
        // Ramps from 0 at a facing of 0.1 to 1 at 0.4; 0.25 gives 0.5.
        u.params = {std::clamp((frame.facing - 0.1f) / 0.3f, 0.0f, 1.0f), frame.swell, 0, 0};
    } else if (m == 18) {
        const bool knob = part && part->kind.is == Case::knob;
        // The press is complete at a glow of 0.35, where the lift is down to 40 percent. A lift of
        // 5 at glow 0.175 is half pressed and gives 3.5. Knobs keep their full lift.
        const double pressIn = std::min(g / 0.35, 1.0);
        u.params[0] = knob ? mesh.lift : static_cast<float>(mesh.lift * (1 - 0.6 * pressIn));
        u.params[1] = profile.form.padEdge && part && part->kind.is == Case::pad ? 1.0f : 0.0f;
    } else if (m == 22) {
        u.params[0] = mesh.lift;
    } else {
        u.params[0] = static_cast<float>(v);
        if (m == 13 && own) {
            const double r = mesh.rect.z;
            // Rounds to a count of the form 4k + 1, at least 13. A radius of 10 gives about 30.6,
            // less 1 and divided by 4 is 7.4, rounded to 7, so 29.
            const double count = 4 * std::round(((2 * r * 2.6 / 1.7) - 1) * 0.25) + 1;
            u.params[1] = static_cast<float>(std::max(count, 13.0));
        }
    }
    // Comes after the branches because some of them assign the whole of params and would clear the
    // corner radius.
    u.params[3] = mesh.corner;

    // The scanned surface.
    const Scan scan = scanOf(mesh.surface);
    u.surface = scan.surface;
    u.sheen = {scan.specular, scan.sheen, mesh.dome,
               (m == 2 || m == 3) ? static_cast<float>(finish.padGlow) : 0};
    // These materials use the sheen lanes for the mesh's style, replacing the scan values set just
    // above.
    if (m == 19 || m == 21) u.sheen = {0, mesh.style, 0, 0};
    // Here the surface lanes hold the case's half width, half depth and corner radius in place of
    // a scan.
    if (m == 14) {
        u.surface = {static_cast<float>(profile.size.width / 2), static_cast<float>(profile.size.depth / 2),
                     static_cast<float>(profile.corner), 0};
    }

    // The own controller's inks.
    if (own) {
        RGB ink = *finish.ink;
        if (m == 13) ink = finish.empty.value_or(finish.body);
        if (m == 3) ink = finish.padInk.value_or(*finish.ink);
        u.ink = f4(ink, 1);
        if (m == 3) {
            const RGB lp = finish.padLive.value_or(live0);
            RGB best = finish.padInk.value_or(*finish.ink);
            // The pad's own ink gets a 15 percent advantage: at contrast 4 it counts as 4.6, so
            // white at 4.5 loses and at 5 wins. Once it is replaced, the next candidate competes
            // on equal terms.
            double bestWeight = 1.15;
            for (const RGB& candidate : {RGB{1, 1, 1}, finish.pad}) {
                if (betterContrast(best, bestWeight, candidate, 1, lp)) {
                    best = candidate;
                    bestWeight = 1;
                }
            }
            // The value 2 asks for the brighter glyph, used when the dots are lighter than the
            // pad's light behind them.
            u.glyph = f4(best, relativeLuminance(lp) < relativeLuminance(best) ? 2 : 1);
        } else if (m == 5 && part && part->milled) {
            const RGB lk = finish.keyLive.value_or(live0);
            u.glyph = f4(lk, relativeLuminance(finish.body) < relativeLuminance(lk) ? 2 : 1);
        }
        if (m == 5 || m == 7 || m == 13) u.led = f4(live0, 1);
    }
    if (m == 10 && frame.screenPower) {
        u.glyph = {frame.screenPower->lit, frame.screenPower->dotsIn, frame.screenPower->rows, 1};
    }

    // Two empty optionals compare equal, so mesh.part is tested first to keep a mesh without a
    // part from counting as picked when nothing is selected.
    const bool picked = mesh.part && renderer.selected == mesh.part;
    u.room = {renderer.studioLights, picked ? 1.0f : static_cast<float>(std::min(1.6 * g, 1.0)),
              (m == 0 || m == 1) ? 6.18f : 0.0f, 0};

    // The case's openings.
    if (m == 0 || m == 1) {
        u.hole = f4(renderer.well);
        u.cutScreen = f4(renderer.openings.screen);
        u.padGrid = f4(renderer.openings.grid);
        u.padGrid2 = f4(renderer.openings.grid2);
        u.cutSpec = f4(renderer.openings.spec);
        u.port0 = f4(renderer.openings.ports[0]);
        u.port1 = f4(renderer.openings.ports[1]);
        u.port2 = f4(renderer.openings.ports[2]);
        u.power = f4(renderer.powerCut);
        if (m == 1) {
            u.dials0 = f4(renderer.dialOpenings[0]);
            u.dials1 = f4(renderer.dialOpenings[1]);
            u.dialSpec = f4(renderer.dialOpenings[2]);
        }
    } else if (m == 25 || m == 28) {
        u.hole = {static_cast<float>(profile.size.width / 2), static_cast<float>(profile.size.depth / 2),
                  mesh.lift, 0};
    }
    // Three softboxes take two entries each; with another number of entries the boxes stay zero.
    if (frame.boxes.size() == 6) {
        for (std::size_t i = 0; i < 6; ++i) u.boxes[i] = f4(frame.boxes[i]);
    }

    const Mat4 model =
        renderer.meshModel(mesh, frame.camera, frame.values ? *frame.values : std::map<int, double>{});
    u.model = f16(model);
    u.mvp = f16(frame.camera.viewProjection * model);
    u.eye = f4(frame.eye);
    u.light = f16(frame.light);
    RGB colour{mesh.colour[0], mesh.colour[1], mesh.colour[2]};
    if (m == 8 || m == 9) {
        // Moves the colour up to 70 percent of the way to the live colour. At glow 0.5 the share
        // is 0.35, so a channel going from 0.2 towards 0.8 becomes 0.41.
        const double a = 0.7 * g;
        colour = {colour.r + (paperLive.r - colour.r) * a, colour.g + (paperLive.g - colour.g) * a,
                  colour.b + (paperLive.b - colour.b) * a};
    }
    u.base = f4(colour, mesh.material);
    u.rect = f4(mesh.rect);
    u.extra = {mesh.rough, mesh.metal, mesh.texture ? 1.0f : 0.0f, mesh.corner};
    return u;
}

}  // namespace tessaron
