// The built-in profiles of the MPK mini MK3, LPD8 MK2, MPD218, APC mini MK2 and Launchpad Mini MK3, with
// the grid rule of the two grid controllers and the keyboard rule of the MPK mini. Each is built once, on
// first use; callers get copies.
#include <array>

#include "controllers/controller_profile.h"
#include "controllers/controller_profile_build.h"

namespace tessaron {
namespace {

using namespace profilebuild;

// Builds five profiles, mostly in loops whose index yields a control's position, label, key and
// role together. The two grid controllers share one role function, and the other three share the
// roles for pads and knobs, so a change to a shared rule reaches several models. Parts are
// appended in drawing order and moved into the profile, and the public functions at the end keep
// each result and return copies. None of these profiles has note groups, so a key is answered only
// by a part that carries it exactly.
const RGB akaiRed = rgb(214, 42, 34);

// The default role of a grid pad in row r (0 at the top) and column c (0 at the left).
std::optional<ControllerJob> gridRole(int r, int c) {
    // Rows are counted from the top here, whereas both grids number their notes from the bottom;
    // the callers do the conversion. The column must be 0 to 7, since the tables below are indexed
    // without a check.
    switch (r) {
        case 0:
            return Job::scene(c + 1);
        case 1:
            return Job::card(c + 1);
        case 2:
            return Job::solo(c + 1);
        // The braces give the table its own scope; without them the later case labels would jump
        // over its initialisation, which does not compile. Column 3 is deliberately empty and
        // separates the layers from the pictures, so column 5 is picture 2.
        case 3: {
            const std::array<std::optional<ControllerJob>, 8> row{
                Job::layer(2),   Job::layer(3),   Job::layer(4),   std::nullopt,
                Job::picture(1), Job::picture(2), Job::picture(3), Job::picture(4)};
            return row[static_cast<std::size_t>(c)];
        }
        case 7: {
            const std::array<ControllerJob, 8> row{
                JobKind::freeze,    JobKind::blackout, JobKind::bypass,          JobKind::tap,
                JobKind::nudgeBack, JobKind::nudgeOn,  JobKind::previousPicture, JobKind::nextPicture};
            return row[static_cast<std::size_t>(c)];
        }
        // Rows 4 to 6 end here and have no default job.
        default:
            return std::nullopt;
    }
}

// A piano keyboard of `octaves` octaves from the note `first` over a rectangle: the white keys side by
// side, then the black keys, each centred on the right edge of the white key below it.
void addKeyboard(std::vector<ControllerPart>& parts, int first, int octaves, ControllerPart::Frame area) {
    // Semitones of the white keys above C, so `first` has to be a C for the black keys to fall in
    // the right places.
    static constexpr std::array<int, 7> steps{0, 2, 4, 5, 7, 9, 11};
    // The extra key is the C that closes the top octave: two octaves give 15 white and 10 black
    // keys, 25 in all.
    const int whites = 7 * octaves + 1;
    const double width = area.width / whites;
    // From 48, white key 9 is 48 + 12 × 1 + 4 = 64, and the last one, 14, is 48 + 24 + 0 = 72.
    auto whiteNote = [&](int i) { return first + 12 * (i / 7) + steps[static_cast<std::size_t>(i % 7)]; };
    for (int i = 0; i < whites; ++i) {
        parts.push_back(Part(ControllerPart::Kind::key(false), area.x + width * i, area.y, width, area.height)
                            .note(whiteNote(i)));
    }
    // A second loop, because black keys overlap their white neighbours and must be drawn after all
    // of them. It stops before the closing C, which has no black key to its right.
    for (int i = 0; i < 7 * octaves; ++i) {
        // E and B (2 and 6 in the octave) are only a semitone below the next white key, so nothing
        // lies between them.
        if (i % 7 == 2 || i % 7 == 6) continue;
        // Taking half of this width off the white key's right edge centres the black key there.
        // Its note is one above that white key: key 10 is 65, so the black key beside it sends 66.
        const double w = width * 0.6;
        parts.push_back(Part(ControllerPart::Kind::key(true), area.x + width * (i + 1) - w / 2, area.y, w,
                             area.height * 0.6)
                            .note(whiteNote(i) + 1));
    }
}

// Eight pads and eight knobs shared by the MPK mini and the LPD8: pads 1 to 4 on notes 36 to 39 hold and
// step, pads 5 to 8 recall scenes 1 to 4; knobs on control changes 70 to 77 drive the masters and cards.
std::optional<ControllerJob> akaiPadRole(int i) {
    // The index is the printed pad number less one and must be 0 to 7, as the array is not
    // checked. The MPD218 uses only the first four entries, for its pads 1 to 4.
    const std::array<ControllerJob, 8> roles{JobKind::freeze, JobKind::blackout, JobKind::nextPicture,
                                             JobKind::tap,    Job::scene(1),     Job::scene(2),
                                             Job::scene(3),   Job::scene(4)};
    return roles[static_cast<std::size_t>(i)];
}
std::optional<ControllerJob> akaiKnobRole(int i) {
    // Also used by the MPD218, whose six knobs stop at card 4. The order of this table alone ties
    // a knob to its job; the control change is set by the caller.
    const std::array<ControllerJob, 8> roles{JobKind::intensity, JobKind::master, Job::card(1), Job::card(2),
                                             Job::card(3),       Job::card(4),    Job::card(5), Job::card(6)};
    return roles[static_cast<std::size_t>(i)];
}

ControllerProfile buildMpkMini() {
    std::vector<ControllerPart> p;
    // The two red strips close the case left and right: 313.8 + 3.2 is the full width of 317.
    p.push_back(panel(0, 0, 3.2, 181).fill(akaiRed));
    p.push_back(panel(313.8, 0, 3.2, 181).fill(akaiRed));
    p.push_back(panel(10.96, 74.95, 88.48, 11.16).label("AKAI  MPK mini"));
    p.push_back(Part(Case::joystick, 16.24, 10.76, 18.67, 18.34).fill(akaiRed));
    // These buttons are given no key, so they are drawn but answer no message and stay out of the
    // light sweep.
    p.push_back(button(10.15, 39.07, 12.99, 7.97).label("ON/OFF").fill(akaiRed));
    p.push_back(button(28.41, 39.07, 12.99, 7.97).label("TAP").fill(akaiRed));
    p.push_back(button(10.15, 51.43, 12.99, 7.57).label("OCT\u2212").fill(akaiRed));
    p.push_back(button(28.41, 51.43, 12.99, 7.57).label("OCT+").fill(akaiRed));
    p.push_back(button(10.15, 63.39, 12.99, 7.97).label("FULL").fill(akaiRed));
    p.push_back(button(28.41, 63.39, 12.99, 7.97).label("REPEAT").fill(akaiRed));
    p.push_back(Part(Case::screen, 193.2, 10.76, 36.53, 15.95));
    const std::array<const char*, 4> top{"BANK", "CC", "PROG", "SELECT"};
    const std::array<double, 4> topX{237.04, 255.18, 273.33, 291.47};
    for (std::size_t i = 0; i < 4; ++i)
        p.push_back(button(topX[i], 13.95, 12.99, 8.37).label(top[i]).fill(akaiRed));

    const std::array<double, 4> padX{54.39, 88.89, 123.39, 157.89};
    for (int i = 0; i < 8; ++i) {
        // The first four pads lie in the row nearer the player. For i = 5 the pad is labelled 6,
        // sits in the second column of the far row, sends note 41 and recalls scene 2.
        const double y = i < 4 ? 44.25 : 10.37;
        p.push_back(pad(padX[static_cast<std::size_t>(i % 4)], y, 27.6, 27.91)
                        .label(std::to_string(i + 1))
                        .note(36 + i)
                        .role(akaiPadRole(i)));
    }
    const std::array<double, 4> knobX{196.45, 226.49, 256.52, 286.15};
    for (int i = 0; i < 8; ++i) {
        // Knobs run the other way from the pads: K1 to K4 are in the far row. For i = 6 this is K7
        // in the third column of the near row, on control change 76, driving card 5.
        const double y = i < 4 ? 31.5 : 58.61;
        p.push_back(knob(knobX[static_cast<std::size_t>(i % 4)], y, 17.86, 17.54)
                        .label("K" + std::to_string(i + 1))
                        .cc(70 + i)
                        .role(akaiKnobRole(i)));
    }
    // The keyboard covers the notes 48 to 72. The pads end at 43, so no note is carried by two
    // parts, of which only the first would answer.
    addKeyboard(p, 48, 2, {11.77, 90.9, 293.05, 78.94});

    // The vector is moved, not copied, so p must not be used after this point.
    return ControllerProfile{
        .model = "MPK mini MK3",
        .maker = "Akai Professional",
        .size = {317, 181},
        .corner = 5,
        .parts = std::move(p),
        .summary = "8 pads \u00b7 8 knobs \u00b7 25 keys",
        .source = "From Akai's product photograph",
        .measured = true,
        .finish = ControllerFinish::standard(),
        .groups = std::nullopt,
        .form = {},
    };
}

ControllerProfile buildLpd8() {
    std::vector<ControllerPart> p;
    p.push_back(panel(0, 0, 3, 95).fill(akaiRed));
    p.push_back(panel(327, 0, 3, 95).fill(akaiRed));
    p.push_back(panel(8, 7, 34, 20).label("AKAI LPD8"));
    p.push_back(button(9, 52, 13, 13).fill(akaiRed));
    p.push_back(button(26, 52, 13, 13));
    p.push_back(button(9, 69, 13, 13));
    p.push_back(button(26, 69, 13, 13));
    for (int i = 0; i < 8; ++i) {
        // For i = 6 the pad is labelled 7, lies at x = 48 + 35 × 2 = 118 in the far row, sends
        // note 42 and recalls scene 3. Notes and roles are those of the MPK mini, so jobs stored
        // by pad-set key land on the pads with the same numbers on both.
        p.push_back(pad(48 + 35 * (i % 4), i < 4 ? 51 : 9, 31, 34)
                        .label(std::to_string(i + 1))
                        .note(36 + i)
                        .role(akaiPadRole(i)));
    }
    for (int i = 0; i < 8; ++i) {
        // For i = 5 this is K6 at x = 199 + 31 = 230 in the near row, on control change 75,
        // driving card 4.
        p.push_back(knob(199 + 31 * (i % 4), i < 4 ? 16 : 56, 22, 22)
                        .label("K" + std::to_string(i + 1))
                        .cc(70 + i)
                        .role(akaiKnobRole(i)));
    }
    // The only profile in this file with `measured` set to false.
    return ControllerProfile{
        .model = "LPD8 MK2",
        .maker = "Akai Professional",
        .size = {330, 95},
        .corner = 4,
        .parts = std::move(p),
        .summary = "8 pads \u00b7 8 knobs",
        .source = "From Akai's product photograph",
        .measured = false,
        .finish = ControllerFinish::standard(),
        .groups = std::nullopt,
        .form = {},
    };
}

ControllerProfile buildMpd218() {
    std::vector<ControllerPart> p;
    p.push_back(panel(16.81, 6.73, 47.08, 14.57).label("AKAI"));
    p.push_back(panel(172.62, 5.6, 59.41, 14.57).label("MPD218"));
    // The dark field under the pads; it has to precede them in the list, or it would cover them.
    p.push_back(panel(75.1, 20.74, 161.41, 173.74).fill(rgb(22, 22, 24)));
    // Knobs 1 to 6 from the bottom row upwards, left column first.
    const std::array<int, 6> knobCC{3, 9, 12, 13, 14, 15};
    const std::array<double, 3> knobY{110.41, 71.18, 31.95};
    // Odd and even indices alternate between the columns, and each pair moves one row up. For i =
    // 3 the knob is labelled 4, lies at 46.52 by 71.18, and sends control change 13 for card 2.
    for (int i = 0; i < 6; ++i) {
        p.push_back(knob(i % 2 == 0 ? 6.73 : 46.52, knobY[static_cast<std::size_t>(i / 2)], 16.81, 16.81)
                        .label(std::to_string(i + 1))
                        .cc(knobCC[static_cast<std::size_t>(i)])
                        .role(akaiKnobRole(i)));
    }
    const std::array<const char*, 6> buttons{"CTRL BANK",  "PROG SELECT", "PAD BANK",
                                             "FULL LEVEL", "NR CONFIG",   "NOTE REPEAT"};
    const std::array<double, 3> buttonX{5.6, 30.83, 53.8};
    for (int i = 0; i < 6; ++i) {
        Part b = button(buttonX[static_cast<std::size_t>(i % 3)], i < 3 ? 148.52 : 172.06, 13.45, 11.21)
                     .label(buttons[static_cast<std::size_t>(i)]);
        // Index 3 is FULL LEVEL. It differs only in colour, which is why the builder is held in a
        // variable until the end of the loop.
        if (i == 3) b.fill(rgb(229, 53, 43));
        p.push_back(b);
    }
    // Pads row by row from the top: pads 13 to 16, 9 to 12, 5 to 8, 1 to 4.
    const std::array<double, 4> padX{80.71, 119.38, 158.61, 197.84};
    const std::array<double, 4> padY{26.34, 65.57, 104.81, 143.48};
    const std::array<int, 4> firstPad{13, 9, 5, 1};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // The number printed on the pad drives everything after it. For r = 1, c = 2 it is 9 +
            // 2 = 11, which gives note 46 and scene 7.
            const int number = firstPad[static_cast<std::size_t>(r)] + c;  // 1…16 as printed
            std::optional<ControllerJob> role;
            // Tested from the highest number down, so each branch may assume that the ones above
            // it failed. From the top, the rows become scenes 1 to 4, scenes 5 to 8, cards 1 to 4,
            // and the four actions of akaiPadRole.
            if (number >= 13)
                role = Job::scene(number - 12);
            else if (number >= 9)
                role = Job::scene(number - 4);
            else if (number >= 5)
                role = Job::card(number - 4);
            else
                role = akaiPadRole(number - 1);
            // Pad 1 sends 36 and pad 16 sends 51, so notes rise from the bottom left while the
            // loops run from the top.
            p.push_back(
                pad(padX[static_cast<std::size_t>(c)], padY[static_cast<std::size_t>(r)], 31.39, 31.95)
                    .label(std::to_string(number))
                    .note(35 + number)
                    .role(role));
        }
    }
    return ControllerProfile{
        .model = "MPD218",
        .maker = "Akai Professional",
        .size = {241, 202},
        .corner = 5,
        .parts = std::move(p),
        .summary = "16 pads \u00b7 6 knobs",
        .source = "From Akai's product photograph",
        .measured = true,
        .finish = ControllerFinish::standard(),
        .groups = std::nullopt,
        .form = {},
    };
}

ControllerProfile buildApcMini() {
    std::vector<ControllerPart> p;
    p.push_back(panel(0, 0, 3, 213).fill(akaiRed));
    p.push_back(panel(244, 0, 3, 213).fill(akaiRed));
    p.push_back(panel(7.72, 5.34, 39.78, 14.25).label("AKAI"));
    p.push_back(panel(165.06, 6.53, 44.53, 13.06).label("APC mini"));
    const RGB grey = rgb(154, 154, 156);
    for (int r = 0; r < 8; ++r) {
        const double y = 22.5625 + 14.725 * r;
        // Notes count from the bottom left, 0 to 63, while roles count from the top. For r = 3, c
        // = 5 the note is 8 × 4 + 5 = 37 and the role is picture 2.
        for (int c = 0; c < 8; ++c)
            p.push_back(
                pad(7.71875 + 26.125 * c, y, 23.75, 11.875).note(8 * (7 - r) + c).role(gridRole(r, c)));
        // The centre of this button is about 1.2 above that of the pads beside it, within the 2 mm
        // that sweepOrder allows for a row, so the sweep takes it as the last light of that row.
        p.push_back(button(223.25, y + 0.59375, 8.3125, 8.3125).fill(grey).note(112 + r));
    }
    for (int c = 0; c < 8; ++c)
        p.push_back(button(15.4375 + 26.125 * c, 142.5, 7.125, 7.125).fill(rgb(232, 87, 122)).note(100 + c));
    // SHIFT sends a note, so it answers a key and joins the sweep, but it has no default job. Its
    // note 122 lies clear of the pads (0 to 63) and the other buttons (100 to 107 and 112 to 119).
    p.push_back(button(223.25, 142.5, 8.3125, 7.125).label("SHIFT").fill(grey).note(122));
    const std::array<ControllerJob, 9> faderRoles{Job::card(1),       Job::card(2),     Job::card(3),
                                                  Job::card(4),       Job::card(5),     Job::card(6),
                                                  JobKind::intensity, Job::layerMix(2), JobKind::master};
    // Eight faders follow the spacing of the pad columns; the ninth stands apart at 221.47,
    // centred under the side buttons. They send control changes 48 to 56, so the eighth is 55 for
    // the mix of layer 2 and the ninth 56 for the master.
    for (int c = 0; c < 9; ++c) {
        p.push_back(fader(c < 8 ? 13.0625 + 26.125 * c : 221.47, 159.125, 11.875, 49.28)
                        .cc(48 + c)
                        .role(faderRoles[static_cast<std::size_t>(c)]));
    }
    return ControllerProfile{
        .model = "APC mini MK2",
        .maker = "Akai Professional",
        .size = {247, 213},
        .corner = 4,
        .parts = std::move(p),
        .summary = "64 pads \u00b7 17 buttons \u00b7 9 faders",
        .source = "From Akai's product photograph",
        .measured = true,
        .finish = ControllerFinish::standard(),
        .groups = std::nullopt,
        .form = {},
    };
}

ControllerProfile buildLaunchpadMini() {
    std::vector<ControllerPart> p;
    // The decimal points matter: 125 / 7 in integers would be 17 instead of about 17.86, and the
    // ninth column would drift by almost 7 mm.
    auto column = [](int c) { return 75.0 / 7 + (125.0 / 7) * c; };
    const std::array<const char*, 8> top{"\u25b2",  "\u25bc", "\u25c0", "\u25b6",
                                         "Session", "Drums",  "Keys",   "User"};
    // The top row sends the control changes 91 to 98 and not notes, so sweepOrder leaves these
    // buttons out.
    for (int c = 0; c < 8; ++c)
        p.push_back(button(column(c), 10, 15, 15).label(top[static_cast<std::size_t>(c)]).cc(91 + c));
    p.push_back(panel(column(8), 10, 15, 15).label("N").fill(rgb(14, 14, 16)));
    for (int r = 0; r < 8; ++r) {
        const double y = 27.5 + (125.0 / 7) * r;
        // The tens of a note count rows from the bottom and the units count columns from 1: the
        // top left pad sends 81, the bottom right 18. For r = 2, c = 4 the note is 65 and the role
        // is solo 5.
        for (int c = 0; c < 8; ++c)
            p.push_back(pad(column(c), y, 15, 15).note(10 * (8 - r) + c + 1).role(gridRole(r, c)));
        // Pads use the units 1 to 8, which leaves 9 for this column: control change 89 at the top
        // down to 19 for Stop.
        p.push_back(button(column(8), y, 15, 15).label(r == 7 ? "Stop" : ">").cc(10 * (8 - r) + 9));
    }
    return ControllerProfile{
        .model = "Launchpad Mini MK3",
        .maker = "Novation",
        .size = {180, 180},
        .corner = 3,
        .parts = std::move(p),
        .summary = "64 pads \u00b7 16 buttons",
        .source = "From Novation's product photograph",
        .measured = true,
        .finish = ControllerFinish::plain(rgb(30, 30, 32), rgb(74, 74, 77), rgb(44, 44, 46),
                                          rgb(208, 208, 208), false, true),
        .groups = std::nullopt,
        .form = {},
    };
}

}  // namespace

// Function-local statics: built once, on first use, safely from any thread.
ControllerProfile ControllerProfile::mpkMini() {
    static const ControllerProfile profile = buildMpkMini();
    return profile;
}
ControllerProfile ControllerProfile::lpd8() {
    static const ControllerProfile profile = buildLpd8();
    return profile;
}
ControllerProfile ControllerProfile::mpd218() {
    static const ControllerProfile profile = buildMpd218();
    return profile;
}
ControllerProfile ControllerProfile::apcMini() {
    static const ControllerProfile profile = buildApcMini();
    return profile;
}
ControllerProfile ControllerProfile::launchpadMini() {
    // The static profile stays const and the caller receives a copy, so jobs laid on one copy
    // never show up in another.
    static const ControllerProfile profile = buildLaunchpadMini();
    return profile;
}

}  // namespace tessaron
