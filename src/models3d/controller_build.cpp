// Building a controller model: the case and everything fixed to it, then the parts on the face, in a
// fixed order (the frame draws meshes in the order they were made, and tests read that order). The own
// controller's case is not cut here: the build only fills the rectangles the shader cuts with and
// builds what shows through them.
#include <algorithm>
#include <cmath>
#include <set>

#include "models3d/case_fixtures.h"
#include "models3d/face_parts.h"
#include "models3d/face_print.h"

namespace tessaron {

namespace {

using Case = ControllerPart::Kind::Case;
using Frame = ControllerPart::Frame;
using Mesh = ControllerRenderer::Mesh;
using models3d::Outline;
using models3d::Surface;
using models3d::Vec4;
using models3d::Vertices;

// Frames are in profile coordinates, measured from the far left corner with y growing towards the
// near edge. The model has its origin in the middle with y growing away, which is why centres are
// converted as midX - hw and hh - midY.
double midX(const Frame& f) { return f.x + f.width / 2; }
double midY(const Frame& f) { return f.y + f.height / 2; }

// Shared edges count as inside, so a frame contains an equal frame.
bool controllerBuildContains(const Frame& outer, const Frame& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// The result points into profile.parts and holds only while that vector is unchanged; null means
// there is no screen.
const ControllerPart* firstScreen(const ControllerProfile& profile) {
    for (const ControllerPart& part : profile.parts)
        if (part.kind.is == Case::screen) return &part;
    return nullptr;
}

// The first panel with a field colour whose frame holds `frame`.
const ControllerPart* panelHolding(const ControllerProfile& profile, const Frame& frame) {
    for (const ControllerPart& part : profile.parts)
        if (part.kind.is == Case::panel && part.fill && controllerBuildContains(part.frame, frame))
            return &part;
    return nullptr;
}

// The frame nearest the far edge, then the leftmost; the first of equals.
Frame topLeft(const std::vector<Frame>& frames) {
    // The list must not be empty; build checks this before calling.
    Frame best = frames.front();
    for (const Frame& f : frames)
        if (f.y < best.y || (f.y == best.y && f.x < best.x)) best = f;
    return best;
}

// The distinct centres along x (or y) in tenths, ascending.
std::vector<long> distinctCentres(const std::vector<Frame>& frames, bool alongX) {
    std::set<long> out;
    // Rounding to tenths merges centres that differ by arithmetic noise: 19.98 and 20.02 both
    // become 200. The set then removes duplicates and sorts.
    for (const Frame& f : frames) out.insert(std::lround(10 * (alongX ? midX(f) : midY(f))));
    return {out.begin(), out.end()};
}

// This is the mean spacing, taken from the ends alone: centres 100, 300 and 500 give 400 / 10 / 2
// = 20. The apertures line up with the pads only if the pads are evenly spaced. One centre gives
// 0, which avoids dividing by zero.
float pitch(const std::vector<long>& centres) {
    if (centres.size() < 2) return 0;
    return static_cast<float>(centres.back() - centres.front()) / 10.0f /
           static_cast<float>(centres.size() - 1);
}

models3d::CV controllerBuildAt(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
    return {x, y, z, nx, ny, nz, u, v};
}

// Six vertices (a, b, c, a, c, d): u 0 at a and d, v 0 at a and b.
Vertices controllerBuildQuad(models3d::CV a, models3d::CV b, models3d::CV c, models3d::CV d) {
    // The texture coordinates passed in are overwritten, so callers may give zeros.
    a.u = 0, a.v = 0, b.u = 1, b.v = 0, c.u = 1, c.v = 1, d.u = 0, d.v = 1;
    return {a, b, c, a, c, d};
}

Surface caseSurface(bool dark) { return dark ? Surface::black : Surface::grey; }

}  // namespace

void ControllerRenderer::build(const ControllerProfile& p) {
    // Clears what the last build left. The openings, the well and the power cut must return to
    // zero here because a controller without them does not write them below, and old values would
    // keep cutting its case.
    meshes.clear();
    screenMesh.reset();
    screenDrawn = 0;
    shadowPose.reset();
    currentZBase = 0;
    well = {};
    dialOpenings = {};
    openings = {};
    powerCut = {};

    const ControllerForm& form = p.form;
    const ControllerFinish& finish = p.finish;
    const float w = static_cast<float>(p.size.width), h = static_cast<float>(p.size.depth);
    const float hw = w / 2, hh = h / 2;
    const float body = static_cast<float>(form.body);
    const float corner = static_cast<float>(p.corner);
    // Having an ink is what marks the own controller; it alone gets dial openings, a screen
    // pocket, apertures, ports and a switch.
    const bool own = finish.ink.has_value();
    const Emit emit = emitInto(*this);
    const Float3 bodyColour = floats(finish.body);
    // Centre and half sizes of the whole face. All face caps get this rectangle, so several blocks
    // share one print, each showing its own part of it.
    const models3d::Rect whole{0, 0, hw, hh};

    const Outline outline = models3d::roundRectCorners(24, hw, hh, {corner, corner, corner, corner});

    // The shadow on the paper, under the feet or the back's feet.
    const float lift = form.feet ? static_cast<float>(form.feet->height) : (form.back ? 2.06f : 0);
    // The paper lies 0.5 under the lowest point. With a body of 18 and feet of 2 it is at -20.5;
    // without feet, a back counts as 2.06.
    const float zg = -body - lift - 0.5f;
    // The quad reaches 40 past the case on every side, while the mesh's rectangle and corner
    // describe the case itself.
    const float sx = hw + 40, sy = hh + 40;
    addMesh({controllerBuildAt(-sx, sy, zg, 0, 0, 1, 0, 0), controllerBuildAt(sx, sy, zg, 0, 0, 1, 1, 0),
             controllerBuildAt(sx, -sy, zg, 0, 0, 1, 1, 1), controllerBuildAt(-sx, sy, zg, 0, 0, 1, 0, 0),
             controllerBuildAt(sx, -sy, zg, 0, 0, 1, 1, 1), controllerBuildAt(-sx, -sy, zg, 0, 0, 1, 0, 1)},
            15, {0, 0, 0}, [&](Mesh& m) {
                // This function refers to locals, as do others below, some of them loop variables.
                // That works as long as addMesh calls it before returning and does not store it.
                m.blended = true;
                m.rect = {0, 0, hw, hh};
                m.corner = corner;
            });

    const bool dark = faceLuma(finish.body) <= 0.45;

    if (own) {
        // Dial openings round the first four knobs; the ring's measures from the last of them.
        std::array<float, 8> centres{};
        std::optional<int> last;
        int found = 0;
        // Stops after four knobs because the eight floats hold four centres. They are stored as x,
        // y pairs and later split over two vectors.
        for (int i = 0; i < static_cast<int>(p.parts.size()) && found < 4; ++i) {
            if (p.parts[static_cast<std::size_t>(i)].kind.is != Case::knob) continue;
            const PartPlace place = placePart(p, i);
            centres[static_cast<std::size_t>(2 * found)] = place.cx;
            centres[static_cast<std::size_t>(2 * found + 1)] = place.cy;
            last = i;
            ++found;
        }
        if (last) {
            const Frame& f = p.parts[static_cast<std::size_t>(*last)].frame;
            const float r = static_cast<float>(std::min(f.width, f.height) / 2);
            // One radius serves all the openings, so knobs of another size among the first four
            // still get the last one's. A knob 16 across gives r 8 and an outer radius of 10.3.
            dialOpenings = {Vec4{centres[0], centres[1], centres[2], centres[3]},
                            Vec4{centres[4], centres[5], centres[6], centres[7]},
                            Vec4{r, r + 2.3f, static_cast<float>(dialDots(*last)), 0.42f}};
        }

        // The screen pocket, cut to the panel that holds the first screen.
        if (const ControllerPart* screen = firstScreen(p)) {
            // Without such a panel the pocket's size stays 0 and buildOpenings makes no lining for
            // it.
            if (const ControllerPart* panel = panelHolding(p, screen->frame)) {
                const Frame& f = panel->frame;
                // The pocket is 0.1 larger than the panel all round. The corner radius grows by
                // the same 0.1, which keeps the gap even round the corners: the default 1.5
                // becomes 1.6.
                openings.screen = {static_cast<float>(midX(f)) - hw, hh - static_cast<float>(midY(f)),
                                   static_cast<float>(f.width / 2) + 0.1f,
                                   static_cast<float>(f.height / 2) + 0.1f};
                openings.spec.x = static_cast<float>(panel->corner.value_or(1.5)) + 0.1f;
            }
        }

        // The pad apertures, a grid from the top-left pad and the pads' distinct centres.
        std::vector<Frame> pads;
        for (const ControllerPart& part : p.parts)
            if (part.kind.is == Case::pad) pads.push_back(part.frame);
        if (!pads.empty()) {
            const Frame t = topLeft(pads);
            const std::vector<long> columns = distinctCentres(pads, true),
                                    rows = distinctCentres(pads, false);
            // The smaller side decides, so the aperture is square even for an oblong pad. A pad of
            // 16 by 20 gives a = 8 and an aperture half size of 8.3.
            const float a = static_cast<float>(std::min(t.width, t.height) / 2);
            openings.grid = {static_cast<float>(midX(t)) - hw, hh - static_cast<float>(midY(t)),
                             pitch(columns), a + 0.3f};
            openings.grid2 = {static_cast<float>(columns.size()), static_cast<float>(rows.size()),
                              pitch(rows), 0};
            // The pad corner is a share of the half size, not a length: 0.16 · 8 + 0.3 = 1.58. The
            // 0.3 matches the aperture's clearance, so the gap keeps its width round the corner.
            openings.spec.y = a * static_cast<float>(form.padCorner.value_or(0.16)) + 0.3f;
        }

        // Centre y, centre z, half size along y and half size along z, on the right end. The slot
        // in buildPowerSwitch repeats these numbers.
        powerCut = {0, -4.15f, 4.2f, 2.2f};
        openings.spec.z = hh;
        openings.spec.w = hw;
        // Centre x, centre z and half sizes on the far edge. The x values count from the case's
        // middle, so the ports do not move when the width changes.
        openings.ports = {Vec4{-110, -4.15f, 4.47f, 1.63f}, Vec4{-96, -4.15f, 2.4f, 2.4f},
                          Vec4{-84, -4.15f, 2.4f, 2.4f}};
        // All of openings must be filled by now, since the linings and the mat are made from it.
        buildOpenings(p, openings, emit);
    }

    // The keys well, milled out of the case round the milled keys.
    {
        // The union of the milled frames; it stays empty when no part is milled, and then no well
        // is made.
        std::optional<Frame> u;
        const Frame* first = nullptr;
        for (const ControllerPart& part : p.parts) {
            if (!part.milled) continue;
            if (!first) first = &part.frame;
            const Frame& f = part.frame;
            if (!u) {
                u = f;
            } else {
                // The far corner must be computed from the old union before u is replaced, because
                // width and height are relative to x and y.
                const double x0 = std::min(u->x, f.x), y0 = std::min(u->y, f.y);
                const double x1 = std::max(u->x + u->width, f.x + f.width);
                const double y1 = std::max(u->y + u->height, f.y + f.height);
                u = Frame{x0, y0, x1 - x0, y1 - y0};
            }
        }
        if (u) {
            const Frame g{u->x - 0.3, u->y - 0.3, u->width + 0.6, u->height + 0.6};
            // A well that starts within 1 of the left edge is opened through the side. The cut
            // then begins at -2, past the edge, so no thin rim is left standing; the floor below
            // still begins at 0.
            const bool outOfLeft = g.x < 1;
            const float x0 = outOfLeft ? -2 : static_cast<float>(g.x);
            const float x1 = static_cast<float>(g.x + g.width) + 0.15f;
            const float cy = hh - static_cast<float>(midY(g)), gh = static_cast<float>(g.height / 2);
            // Centre and half sizes in model coordinates. Keys from 0 to 20 give x0 = -2 and x1 =
            // 20.3 + 0.15 = 20.45, so the centre is 9.225 - hw and the half width 11.225.
            well = {(x0 + x1) / 2 - hw, cy, (x1 - x0) / 2, gh};
            const float left = (outOfLeft ? 0 : static_cast<float>(g.x)) - hw;
            const float top = cy + gh, bottom = cy - gh;
            // The floor has two levels: a strip 2.2 wide at the left lies at -6.2, the rest at
            // -4.8, and an upright step joins them at r1.
            const float r1 = left + 2.2f;
            // Taken from the first milled key, not the union. It equals the cut's right edge, the
            // key's edge + 0.3 + 0.15, when that key reaches as far right as any other.
            const float r2 = static_cast<float>(first->x + first->width) - hw + 0.45f;
            const Float3 colour = floats(finish.body.darkened(0.45));
            const auto floorQuad = [&](float xa, float xb, float z) {
                return controllerBuildQuad(controllerBuildAt(xa, top, z, 0, 0, 1, 0, 0),
                                           controllerBuildAt(xb, top, z, 0, 0, 1, 0, 0),
                                           controllerBuildAt(xb, bottom, z, 0, 0, 1, 0, 0),
                                           controllerBuildAt(xa, bottom, z, 0, 0, 1, 0, 0));
            };
            // Faces -x, which suits both uses: the step at r1 and the right end at r2 are seen
            // from the left.
            const auto acrossX = [&](float x, float z0, float z1) {
                return controllerBuildQuad(controllerBuildAt(x, bottom, z0, -1, 0, 0, 0, 0),
                                           controllerBuildAt(x, top, z0, -1, 0, 0, 0, 0),
                                           controllerBuildAt(x, top, z1, -1, 0, 0, 0, 0),
                                           controllerBuildAt(x, bottom, z1, -1, 0, 0, 0, 0));
            };
            // The side walls run the full length at the deeper level, -6.2. Over the shallower
            // floor their lowest 1.4 is hidden beneath it, which saves splitting them at r1.
            const auto alongX = [&](float y, float ny) {
                return controllerBuildQuad(controllerBuildAt(left, y, -6.2f, 0, ny, 0, 0, 0),
                                           controllerBuildAt(r2, y, -6.2f, 0, ny, 0, 0, 0),
                                           controllerBuildAt(r2, y, 0, 0, ny, 0, 0, 0),
                                           controllerBuildAt(left, y, 0, 0, ny, 0, 0, 0));
            };
            addRecess(floorQuad(left, r1, -6.2f), colour, finish);
            addRecess(floorQuad(r1, r2, -4.8f), colour, finish);
            addRecess(acrossX(r1, -6.2f, -4.8f), colour, finish);
            addRecess(acrossX(r2, -4.8f, 0), colour, finish);
            addRecess(alongX(top, -1), colour, finish);
            addRecess(alongX(bottom, 1), colour, finish);
        }
    }

    // Made once; the caps below share ownership of the one texture.
    const std::shared_ptr<const gl::MipTexture> faceTexture = facePrint(*this, p);

    // The height where the case's own wall begins. With a base 3 thick under a body of 18 it is
    // -15, so the base fills -18 to -15 and the two do not overlap.
    float baseTop = -body;
    if (form.base) {
        baseTop = static_cast<float>(form.base->thick) - body;
        addMesh(models3d::wall(outline, 12, {0, 0}, -body, baseTop, 0, 0), 0, floats(form.base->colour),
                [](Mesh& m) { m.surface = Surface::black; });
    }

    // Blocks replace the single case: each has its own wall and cap, and neither the case's wall
    // nor its back is built.
    if (!form.blocks.empty()) {
        for (const ControllerForm::Block& b : form.blocks) {
            const double x0 = b.x0, x1 = b.x1.value_or(p.size.width), y0 = b.y0, y1 = b.y1;
            // Touching the case's edge is tested with a tolerance of 0.01, so sizes that are off
            // by rounding still count.
            const bool left = x0<0.01, right = x1> p.size.width - 0.01;
            const bool far = y0<0.01, near = y1> p.size.depth - 0.01;
            // A block takes the case's corner radius where it fills a corner of the case, and 0.35
            // elsewhere. One covering the left half at full depth gets the large radius at both
            // left corners and 0.35 at both right ones.
            const auto radius = [&](bool meets) { return meets ? corner : 0.35f; };
            const Outline shape = models3d::roundRectCorners(
                10, static_cast<float>((x1 - x0) / 2), static_cast<float>((y1 - y0) / 2),
                {radius(far && right), radius(far && left), radius(near && left), radius(near && right)});
            const models3d::Vec2 centre{static_cast<float>((x0 + x1) / 2) - hw,
                                        hh - static_cast<float>((y0 + y1) / 2)};
            const RGB colour = b.colour.value_or(finish.body);
            const std::optional<Surface> surface =
                b.glass ? std::nullopt : std::optional<Surface>(caseSurface(faceLuma(colour) <= 0.45));
            const bool raised = b.floor > 0;
            // Block heights are measured up from the bottom of the body. With a body of 18, a
            // floor of 6 starts the block at -12, and a top of 18 puts it level with the face at
            // 0. A floor of 0 rests it on the base.
            const float z0 = raised ? static_cast<float>(b.floor) - body : baseTop;
            const float round = raised ? 0.5f : 1.0f;
            const float zTop = static_cast<float>(b.top) - body;
            addMesh(models3d::wall(shape, 12, centre, z0, zTop, round, 0), 0, floats(colour), [&](Mesh& m) {
                m.rough = b.glass ? 0.12f : 0.48f;
                m.metal = 0;
                m.surface = surface;
            });
            // The cap is drawn in by the same rounding as the wall, so the two meet at the rounded
            // edge.
            addMesh(models3d::flatCap(shape, false, centre, round, zTop, whole), 1, floats(colour),
                    [&](Mesh& m) {
                        m.rough = finish.light ? 0.55f : 0.45f;
                        m.metal = 0;
                        m.texture = faceTexture;
                        m.surface = surface;
                    });
        }
    } else {
        // Any metal at all selects the blasted surface; otherwise the body's brightness picks the
        // black or the grey one.
        const float metal = static_cast<float>(finish.metal);
        const Surface surface = metal > 0 ? Surface::blast : caseSurface(dark);
        addMesh(models3d::wall(outline, 12, {0, 0}, baseTop, 0, static_cast<float>(form.roundOver),
                               form.back ? 0.5f : 0),
                0, bodyColour, [&](Mesh& m) {
                    m.rough = metal > 0 ? 0.36f : (finish.light ? 0.5f : 0.42f);
                    m.metal = metal;
                    m.surface = surface;
                });
        if (form.back) buildBack(*this, p, outline, emit, baseTop);
        // Drawn in by 0.05 less than the wall's rounding, so the cap overlaps the edge slightly
        // and no hairline shows between them.
        addMesh(
            models3d::flatCap(outline, false, {0, 0}, static_cast<float>(form.roundOver) - 0.05f, 0, whole),
            1, bodyColour, [&](Mesh& m) {
                m.rough = metal > 0 ? 0.38f : (finish.light ? 0.55f : 0.45f);
                m.metal = metal;
                m.texture = faceTexture;
                m.surface = surface;
            });
    }

    if (form.feet) {
        const ControllerForm::Feet& feet = *form.feet;
        const float fw = static_cast<float>(feet.width), fh = static_cast<float>(feet.depth);
        const float inset = static_cast<float>(feet.inset), height = static_cast<float>(feet.height);
        const Outline foot = models3d::roundRectCorners(4, fw / 2, fh / 2, {1, 1, 1, 1});
        for (const float fx : {-1.0f, 1.0f}) {
            for (const float fy : {-1.0f, 1.0f}) {
                // The foot's outer edges lie exactly inset from the case's edges: with hw 120,
                // inset 8 and a width of 12, the centres are at x ±106. It hangs from the
                // underside to height below it.
                addMesh(models3d::wall(foot, 12, {fx * (hw - inset - fw / 2), fy * (hh - inset - fh / 2)},
                                       -body - height, -body, 0, 0),
                        0, {0.08f, 0.08f, 0.085f}, [](Mesh& m) { m.rough = 0.8f; });
            }
        }
    }

    buildEdgeParts(p, emit);

    const FaceParts values(p);
    for (int i = 0; i < static_cast<int>(p.parts.size()); ++i) {
        const ControllerPart& part = p.parts[static_cast<std::size_t>(i)];
        // Must be set before the part is built, as its meshes stand on this height. The next build
        // puts it back to 0 for the case.
        currentZBase = static_cast<float>(partBase(midX(part.frame), midY(part.frame)));
        const PartPlace place = placePart(p, i);
        // There is no default branch, so a new kind needs a case here or its parts get no meshes.
        switch (part.kind.is) {
            case Case::pad:
            case Case::round:
            case Case::button:
                buildPad(*this, values, part, place);
                break;
            case Case::key:
                buildKey(*this, part, place);
                break;
            case Case::knob:
                buildKnob(*this, values, part, place);
                break;
            case Case::fader:
                buildFader(*this, values, place);
                break;
            case Case::joystick:
                buildJoystick(*this, values, part, place);
                break;
            case Case::screen:
                buildScreen(*this, values, part, place);
                break;
            case Case::grille:
                buildGrille(*this, values, part, place);
                break;
            case Case::panel:
                buildPanel(*this, values, part, place);
                break;
        }
    }
}

}  // namespace tessaron
