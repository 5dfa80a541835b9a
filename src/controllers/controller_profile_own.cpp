// Tessaron's own controller, drawn in a finish made from a palette or a device finish, and the drawing
// of a controller Tessaron does not know, laid out from the keys it has sent so far. Both are made afresh
// on every call.
#include <algorithm>
#include <array>
#include <map>

#include "controllers/controller_profile.h"
#include "controllers/controller_profile_build.h"

namespace tessaron {
namespace {

using namespace profilebuild;

// The pads of a device finish: their colour (none: the finish's key colour), the ink of their labels
// (none: the finish's ink) and the colours of a lit pad and a lit key.
struct DevicePads {
    std::optional<RGB> pad;
    std::optional<RGB> padInk;
    std::optional<RGB> padLive;
    std::optional<RGB> keyLive;
};

// Keyed by theme id. A theme that isn't listed gets no override in ownFinish, and a listed one may
// still leave any colour out, as device.silver does for all but its pad. The table is built once,
// on the first call, and the returned reference stays good for the rest of the run.
const std::map<std::string, DevicePads>& devicePads() {
    static const std::map<std::string, DevicePads> pads{
        {"device.lemon", {rgb(252, 233, 168), rgb(92, 71, 8), rgb(224, 138, 0), rgb(192, 48, 15)}},
        {"device.signal", {rgb(253, 213, 184), rgb(107, 30, 6), rgb(192, 48, 15), rgb(255, 246, 238)}},
        {"device.sage", {rgb(220, 229, 210), rgb(47, 74, 51), rgb(94, 122, 85), rgb(255, 255, 255)}},
        {"device.pool", {std::nullopt, std::nullopt, rgb(46, 125, 242), rgb(156, 195, 242)}},
        {"device.billiard", {std::nullopt, std::nullopt, rgb(31, 181, 86), rgb(31, 181, 86)}},
        {"device.oxblood", {std::nullopt, std::nullopt, rgb(224, 80, 110), std::nullopt}},
        {"device.silver", {rgb(246.75, 246.9, 247.2), std::nullopt, std::nullopt, std::nullopt}},
    };
    return pads;
}

// Fills the finish from the theme first, then lets a devicePads entry for the theme's id replace
// the pad fields, so the lookup has to stay after the general values.
ControllerFinish ownFinish(const Theme& t) {
    const RGB keys = t.keyColour();
    ControllerFinish f;
    f.body = t.bg;
    f.pad = keys;
    f.knob = keys;
    // Caption ink sits 38% of the way from the ink to the body colour. ownParts uses this same
    // colour for the captions under pads and dials.
    f.print = t.ink.movedTowards(t.bg, 0.38);
    f.light = t.isLight;
    f.rubberPads = true;
    // Matte wins over the paper exception: a matte theme gets 0.04 whatever its id.
    f.metal = t.matte ? 0.04 : (t.id == "paper" ? 0.35 : 1.0);
    f.ink = t.ink;
    f.live = t.live;
    f.empty = t.orbEmpty;
    f.palette = t.palette;
    f.padGlow = t.id == "paper" ? 1.9 : 0.0;
    // With a key tone, the collar is halfway between background and tone, then lifted slightly
    // towards white, more on a dark theme (0.1) than on a light one (0.04). Without one it is a
    // fixed grey.
    if (t.keyTone) {
        const RGB middle = t.bg.movedTowards(*t.keyTone, 0.5);
        f.collar = middle.movedTowards(RGB{1, 1, 1}, t.isLight ? 0.04 : 0.1);
    } else {
        f.collar = t.isLight ? rgb(199, 199, 197) : rgb(77, 77, 79);
    }
    if (auto device = devicePads().find(t.id); device != devicePads().end()) {
        const DevicePads& d = device->second;
        f.pad = d.pad.value_or(keys);
        f.padInk = d.padInk.value_or(t.ink);
        f.padLive = d.padLive;
        f.keyLive = d.keyLive;
        // Replaces the glow set above. The test is on the resulting colour: device.pool names no
        // pad colour, so its pads equal the keys and get 0, while a pad colour of its own gives
        // 0.9.
        f.padGlow = f.pad == keys ? 0.0 : 0.9;
    }
    return f;
}

// Positions share the units of the 290 by 118 size set in own(). Notes run without a gap from 36
// to 51 on the pads and 52 to 54 on the keys; the dials send control changes 70 to 73.
std::vector<ControllerPart> ownParts(const RGB& print) {
    std::vector<ControllerPart> p;
    p.push_back(panel(19.5, 15, 66.5, 40).fill(rgb(10, 10, 10)).corner(3.5));  // the screen's bezel
    p.push_back(Part(Case::screen, 22, 17.5, 61.5, 35).corner(1));
    p.push_back(panel(6.5, 6, 40, 6.4).label("Tessaron").legend(Legend::wordmark).engraved());
    // Two rows of eight pads: scenes 1 to 8 above, and below the holds, pictures and nudges, each with
    // its caption under it.
    for (int i = 0; i < 8; ++i)
        p.push_back(pad(92 + 24.5 * i, 6, 20, 20).note(36 + i).role(Job::scene(i + 1)));
    // The order fixes the note: entry i answers to note 44 + i, so freeze is note 45.
    const std::array<ControllerJob, 8> lower{
        JobKind::tap,       JobKind::freeze,          JobKind::blackout,
        JobKind::bypass,    JobKind::previousPicture, JobKind::nextPicture,
        JobKind::nudgeBack, JobKind::nudgeOn};
    for (int i = 0; i < 8; ++i) {
        const ControllerJob& job = lower[static_cast<std::size_t>(i)];
        const double x = 92 + 24.5 * i;
        p.push_back(pad(x, 30.5, 20, 20).note(44 + i).role(job));
        // The caption is 2 wider than its pad on each side. At a pitch of 24.5 that leaves 0.5
        // between neighbours, so a wider one would overlap.
        p.push_back(panel(x - 2, 52.9, 24, 3)
                        .label(job.shortLabel())
                        .ink(print)
                        .names(MIDIControlKey::note(static_cast<std::uint8_t>(44 + i))));
    }
    // The three milled keys stacked at the left edge.
    const std::array<ControllerJob, 3> keys{JobKind::play, JobKind::loop, JobKind::record};
    for (int i = 0; i < 3; ++i) {
        // Each key is about 13.13 deep at a pitch of about 13.43, leaving gaps of 0.1 × 3 = 0.3;
        // the stack ends at 15 + 40 = 55.
        p.push_back(button(-0.08, 15 + 40.3 / 3 * i, 16.08, 39.4 / 3)
                        .note(52 + i)
                        .role(keys[static_cast<std::size_t>(i)])
                        .milled());
    }
    // Four dials with their captions.
    const std::array<ControllerJob, 4> dials{JobKind::master, JobKind::intensity, Job::card(1),
                                             JobKind::crossfade};
    for (int i = 0; i < 4; ++i) {
        const ControllerJob& job = dials[static_cast<std::size_t>(i)];
        const double x = 20 + 72 * i;
        const MIDIControlKey key = MIDIControlKey::cc(static_cast<std::uint8_t>(70 + i));
        p.push_back(knob(x, 69, 34, 34).cc(70 + i).role(job));
        p.push_back(
            panel(x + 3, 109.4, 28, 3.4).label(job.shortLabel()).ink(print).legend(Legend::dot).names(key));
    }
    return p;
}

ControllerForm ownForm() {
    ControllerForm form;
    form.body = 8;
    form.roundOver = 0.8;
    form.pad = 1.6;
    form.button = 1.6;
    form.knob = 3.4;
    form.padCorner = 0.3;
    form.padEdge = 1.25;
    form.dish = 0.3;
    form.back = true;
    using Edge = ControllerForm::EdgePart;
    // Two rows of twelve holes, from 64 to 92.6 along the left edge, spaced at twice their size.
    for (double up : {5.2, 2.6})
        for (int i = 0; i < 12; ++i)
            form.edge.push_back(
                Edge{Edge::Side::left, {Edge::Kind::Case::hole, {}}, 64 + 2.6 * i, up, 1.3, 1.3});
    return form;
}

}  // namespace

ControllerProfile ControllerProfile::own(const Theme& theme) {
    // The finish comes first because the parts need its print colour, which must be read before
    // the finish is moved into the profile.
    ControllerFinish finish = ownFinish(theme);
    std::vector<ControllerPart> parts = ownParts(finish.print);
    return ControllerProfile{
        .model = "Tessaron",
        .maker = "Tessaron",
        .size = {290, 118},
        .corner = 4,
        .parts = std::move(parts),
        .summary = "16 pads \u00b7 3 keys \u00b7 4 dials",
        .source = "Tessaron's own",
        .measured = false,
        .finish = std::move(finish),
        .groups = std::nullopt,
        .form = ownForm(),
    };
}

// Places follow the order of `heard`, and a key listed twice is drawn twice.
ControllerProfile ControllerProfile::learned(const std::string& name, const std::string& maker,
                                             const std::vector<MIDIControlKey>& heard) {
    std::vector<MIDIControlKey> notes;
    std::vector<MIDIControlKey> knobs;
    for (const MIDIControlKey& key : heard) (key.isNote() ? notes : knobs).push_back(key);
    const int n = static_cast<int>(notes.size());
    const int m = static_cast<int>(knobs.size());
    // Up to 16 pads stand in rows of four. The 17th switches to rows of eight, which moves every
    // pad from the fifth on.
    const int columns = n < 17 ? 4 : 8;

    std::vector<ControllerPart> parts;
    for (int i = 0; i < m; ++i) {
        ControllerPart part(Case::knob, {12.0 + 26 * (i % 12), 12.0 + 30 * (i / 12), 20, 20});
        part.key = knobs[static_cast<std::size_t>(i)];
        parts.push_back(std::move(part));
    }
    // Rows of twelve knobs, rounded up: none gives 0, 13 give two rows and 68, so the pads then
    // start at 80.
    const double knobBlock = 34.0 * ((m + 11) / 12);
    for (int i = 0; i < n; ++i) {
        ControllerPart part(Case::pad,
                            {12.0 + 28 * (i % columns), knobBlock + 12 + 28 * (i / columns), 24, 24});
        part.key = notes[static_cast<std::size_t>(i)];
        parts.push_back(std::move(part));
    }
    // Five pads and three knobs give max(132, 98, 120) = 132 wide and 34 + 2 × 28 + 20 = 110 deep.
    // The floors of 120 and 80 keep a body to draw when nothing has been heard.
    const double width = std::max({std::min(columns, n) * 28.0 + 20, std::min(m, 12) * 26.0 + 20, 120.0});
    const double depth = std::max(knobBlock + ((n + columns - 1) / columns) * 28.0 + 20, 80.0);

    return ControllerProfile{
        .model = name,
        .maker = maker,
        .size = {width, depth},
        .corner = 6,
        .parts = std::move(parts),
        .summary = heard.empty() ? std::string("Press its pads and turn its knobs")
                                 : std::to_string(n) + " pads \u00b7 " + std::to_string(m) + " knobs so far",
        .source = "Drawn as you play it",
        .measured = false,
        .finish = ControllerFinish::standard(),
        .groups = std::nullopt,
        .form = {},
    };
}

}  // namespace tessaron
