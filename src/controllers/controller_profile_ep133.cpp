// The built-in profile of the teenage engineering EP–133 K.O. II: its 96 parts as drawn from the
// maker's photograph, its case for the 3D model, and its four pad groups, whose notes fold onto the
// twelve number pads. Built once, on first use.
#include <array>
#include <map>

#include "controllers/controller_profile.h"
#include "controllers/controller_profile_build.h"

namespace tessaron {
namespace {

using namespace profilebuild;

// Describes the EP–133 as one ordered list of parts, adds the geometry of its case, and joins both
// into a profile that is kept once and copied out. The order of the list is drawing order and also
// an addressing scheme: the note groups name the pads A to D by their positions 80 to 83. Only the
// knobs X and Y and the twelve number pads carry a MIDI key. The number pads send the first
// group's notes, and the profile's lookup folds the notes of the other groups onto them.
const RGB orange = rgb(255, 74, 10);
const RGB dark = rgb(30, 30, 32);
const RGB white = rgb(244, 244, 242);
const RGB caption = rgb(58, 58, 58);
const RGB line = rgb(106, 106, 106);

// The number pads' roles by their printed label.
std::optional<ControllerJob> numberPadRole(const std::string& label) {
    // The keys must match the printed labels in ep133Parts byte for byte, since the label is all
    // that links a pad to its job. Renaming a pad there without changing this table leaves it
    // without a role.
    static const std::map<std::string, ControllerJob> roles{
        {"1", Job::scene(1)},   {"2", Job::scene(2)},          {"3", Job::scene(3)},
        {"4", Job::scene(4)},   {"5", Job::scene(5)},          {"6", Job::scene(6)},
        {"7", Job::scene(7)},   {"8", Job::scene(8)},          {"9", JobKind::nextPicture},
        {"0", JobKind::freeze}, {"\u00b7", JobKind::blackout}, {"ENTER", JobKind::bypass},
    };
    if (auto found = roles.find(label); found != roles.end()) return found->second;
    return std::nullopt;
}

std::vector<ControllerPart> ep133Parts() {
    // Positions in this vector are part of the contract with buildEp133. A part inserted or
    // removed before the group pads shifts them away from 80 to 83, and the index list in the
    // groups must then be changed too.
    std::vector<ControllerPart> p;
    // 0–4: the socket captions along the top edge.
    p.push_back(panel(8.05, 0.38, 15.72, 7.29).label("OUTPUT").fill(rgb(242, 241, 237)).ink(caption));
    p.push_back(panel(40.07, 0.38, 15.72, 7.29).label("INPUT").fill(orange).ink(white));
    p.push_back(panel(64.23, 0.38, 39.69, 7.29).label("SYNC      MIDI").fill(dark).ink(white));
    p.push_back(panel(128.07, 0.38, 15.72, 7.29).label("USB").fill(rgb(110, 110, 110)).ink(white));
    p.push_back(panel(152.99, 1.92, 14, 4.03).label("POWER").ink(caption));
    // 5–12: the speaker plate, the brand texts and four screw heads.
    p.push_back(panel(0, 7.67, 119.82, 48.31).fill(rgb(232, 231, 227)));
    p.push_back(
        panel(7.48, 14.95, 27.61, 10.74).label("K.O. II").ink(rgb(42, 42, 42)).legend(Legend::leading));
    p.push_back(panel(7.48, 25.31, 25.69, 5.75)
                    .label("\u30b5\u30f3\u30d7\u30e9\u30fc")
                    .ink(orange)
                    .legend(Legend::leading));
    p.push_back(panel(7.48, 48.7, 67.87, 6.13)
                    .label("64 MB SAMPLER COMPOSER")
                    .ink(rgb(42, 42, 42))
                    .legend(Legend::leading));
    const std::array<std::array<double, 2>, 4> screws{
        {{1.73, 9.78}, {113.69, 9.78}, {1.73, 49.65}, {113.69, 49.65}}};
    for (const auto& s : screws) p.push_back(panel(s[0], s[1], 4.22, 4.22).fill(rgb(218, 217, 213)));
    // 13–15: the grille, the dark band and the screen in it.
    p.push_back(Part(Case::grille, 119.82, 7.67, 56.17, 48.31));
    // The band starts at 55.98, where the plate and the grille end (7.67 + 48.31). The screen lies
    // inside the band and so has to follow it.
    p.push_back(panel(0, 55.98, 176, 47.93).fill(rgb(20, 20, 22)));
    p.push_back(Part(Case::screen, 7.29, 61.35, 162, 36.81));
    // 16–18: captions over the knobs.
    p.push_back(panel(9.39, 106.4, 13.04, 3.26).label("VOLUME").ink(caption));
    p.push_back(panel(132.09, 106.4, 7.67, 3.26).label("BPM").ink(caption));
    p.push_back(panel(150.69, 106.4, 18.6, 3.26).label("METRONOME").ink(caption));
    // 19–27: thin guide lines.
    const std::array<std::array<double, 4>, 9> lines{{
        {87.81, 107.94, 43.14, 0.29},
        {140.91, 107.94, 9.2, 0.29},
        {87.81, 107.94, 0.29, 2.88},
        {124.23, 120.02, 0.29, 19.94},
        {124.23, 120.02, 2.88, 0.29},
        {124.23, 139.76, 2.88, 0.29},
        {171.78, 120.02, 0.29, 19.94},
        {169.1, 120.02, 2.88, 0.29},
        {169.1, 139.76, 2.88, 0.29},
    }};
    // Each entry is x, y, width and height. A line is a filled rectangle 0.29 thick, lying when
    // the height is 0.29 and standing when the width is.
    for (const auto& l : lines) p.push_back(panel(l[0], l[1], l[2], l[3]).fill(line));
    // 28–32: the three knobs (only X and Y send) and the tags of X and Y.
    p.push_back(knob(7.86, 111.96, 16.1, 16.1).label("VOLUME").fill(rgb(240, 239, 235)));
    p.push_back(knob(127.88, 111.96, 16.1, 16.1)
                    .label("X")
                    .cc(12)
                    .role(ControllerJob(JobKind::intensity))
                    .fill(orange)
                    .wordsAbove());
    p.push_back(knob(151.84, 111.96, 16.1, 16.1)
                    .label("Y")
                    .cc(13)
                    .role(ControllerJob(JobKind::master))
                    .fill(dark)
                    .wordsAbove());
    p.push_back(panel(134.01, 130.18, 3.83, 3.64).label("X").fill(orange).ink(white));
    p.push_back(panel(157.98, 130.18, 3.83, 3.64).label("Y").fill(dark).ink(white));
    // 33–46: the fourteen buttons, which send nothing Tessaron listens to.
    struct ButtonRow {
        const char* label;
        const char* lowerLabel;  // "" for none
        RGB fill;
        RGB ink;
        // This colour, not the text, decides whether a button gets a lower legend.
        std::optional<RGB> lower;
        double x, y, w, h;
        bool top;  // legend at the top
    };
    const RGB light = rgb(230, 229, 225);
    const RGB key = rgb(232, 231, 227);
    const RGB grey = rgb(46, 46, 46);
    // The rows are filled by position, so their values must keep the order of the fields in
    // ButtonRow.
    const std::array<ButtonRow, 14> buttons{{
        {"SOUND", "EDIT", dark, white, light, 32.02, 112.15, 15.91, 15.72, false},
        {"MAIN", "COMMIT", dark, white, orange, 55.98, 112.15, 15.91, 15.72, false},
        {"TEMPO", "LOOP", dark, white, rgb(142, 142, 140), 79.95, 112.15, 15.91, 15.72, false},
        {"SAMPLE", "CHOP", orange, white, light, 128.07, 136.12, 15.72, 15.72, false},
        {"TIMING", "CORRECT", dark, white, light, 152.03, 136.12, 15.72, 15.72, false},
        {"FX", "OUTPUT", dark, white, light, 128.07, 160.08, 15.72, 15.72, false},
        {"ERASE", "SYSTEM", rgb(242, 241, 237), grey, rgb(221, 220, 216), 152.03, 160.08, 15.72, 15.72,
         false},
        {"\u2212", "", key, grey, std::nullopt, 128.07, 184.05, 15.72, 15.72, false},
        {"+", "", key, grey, std::nullopt, 152.03, 184.05, 15.72, 15.72, false},
        {"RECORD", "", orange, white, std::nullopt, 128.07, 208.01, 15.72, 15.72, true},
        {"PLAY", "", rgb(94, 94, 94), rgb(228, 228, 228), std::nullopt, 152.03, 208.01, 15.72, 15.72, true},
        {"KEYS", "", dark, white, std::nullopt, 8.05, 136.12, 15.72, 7.67, false},
        {"FADER", "", dark, white, std::nullopt, 8.05, 152.03, 15.72, 7.67, false},
        {"SHIFT", "", rgb(214, 213, 209), rgb(138, 138, 136), std::nullopt, 8.05, 216.07, 15.72, 7.67, false},
    }};
    for (const ButtonRow& b : buttons) {
        // The builder is kept in a named variable so that the two optional settings can be added
        // before it is converted and stored. SOUND, for example, gets the lower legend EDIT, while
        // RECORD has none but carries its legend at the top.
        Part part = button(b.x, b.y, b.w, b.h).label(b.label).fill(b.fill).ink(b.ink);
        if (b.lower) part.lower(*b.lower, b.lowerLabel);
        if (b.top) part.legend(Legend::top);
        p.push_back(part);
    }
    // 47–49: the fader, which sends nothing, and the marks beside it.
    p.push_back(fader(12.46, 170.25, 6.9, 35.28));
    // The marks touch the fader on both sides: 9.01 + 3.45 = 12.46 is its left edge and 12.46 +
    // 6.9 = 19.36 its right. They sit at about half its travel, 170.25 + 35.28 / 2 = 187.89.
    p.push_back(panel(9.01, 187.73, 3.45, 0.27).fill(line));
    p.push_back(panel(19.36, 187.73, 3.45, 0.27).fill(line));
    // 50–61: the parameter names beside the pads, row by row.
    struct Name {
        const char* text;
        double x, w;
    };
    // Each height is 5.75 less than that of the pad row it belongs to (rowY below), so the two
    // tables have to move together: 178.3 for ATK, REL and PAN goes with the pads at 184.05.
    const std::array<double, 4> nameY{130.37, 154.33, 178.3, 202.26};
    const std::array<std::array<Name, 3>, 4> names{{
        {{{"LEVEL", 63.46, 9.2}, {"PITCH", 87.04, 9.01}, {"TIME", 111.39, 7.29}}},
        {{{"LPF", 63.46, 5.75}, {"HPF", 87.42, 5.94}, {"\u2192 FX", 111, 8.05}}},
        {{{"ATK", 63.46, 6.13}, {"REL", 87.42, 5.94}, {"PAN", 111.39, 6.33}}},
        {{{"TUNE", 63.46, 7.67}, {"VEL", 87.42, 5.94}, {"MOD", 111.39, 6.71}}},
    }};
    for (std::size_t r = 0; r < 4; ++r)
        for (const Name& n : names[r])
            p.push_back(panel(n.x, nameY[r], n.w, 3.26).label(n.text).ink(caption));
    // 62–79: eighteen dots.
    const std::array<double, 4> dotX{34.8, 58.95, 82.92, 106.88};
    const std::array<double, 4> dotY{130.85, 154.81, 178.78, 202.74};
    // Sixteen dots come from the two loops and take the positions 62 to 77; the two single ones
    // after them, in the bottom row, take 78 and 79.
    for (double y : dotY)
        for (double x : dotX) p.push_back(panel(x, y, 2.11, 2.11).fill(rgb(112, 112, 112)));
    p.push_back(panel(130.85, 202.74, 2.11, 2.11).fill(rgb(112, 112, 112)));
    p.push_back(panel(138.9, 202.74, 2.11, 2.11).fill(rgb(112, 112, 112)));
    // 80–83: the group pads A to D, which select a group on the device itself.
    const std::array<const char*, 4> groups{"A", "B", "C", "D"};
    // Shared by the group pads and the number pads, which keeps A level with 7, 8 and 9, and D
    // with the bottom row.
    const std::array<double, 4> rowY{136.12, 160.08, 184.05, 208.01};
    // No note is set here, so these pads never answer a key themselves. They are reached through
    // the group number instead: group 1 of a match stands for the second entry of the group list,
    // pad B.
    for (std::size_t g = 0; g < 4; ++g) {
        p.push_back(pad(32.02, rowY[g], 15.91, 15.72)
                        .label(groups[g])
                        .fill(rgb(207, 206, 201))
                        .ink(white)
                        .legend(Legend::corner));
    }
    // 84–95: the number pads, row by row from the top; the top row sends 45 to 47, each row below three
    // notes lower.
    const std::array<std::array<const char*, 3>, 4> labels{
        {{"7", "8", "9"}, {"4", "5", "6"}, {"1", "2", "3"}, {"\u00b7", "0", "ENTER"}}};
    const std::array<double, 3> columnX{55.98, 79.95, 103.91};
    for (std::size_t r = 0; r < 4; ++r) {
        for (std::size_t c = 0; c < 3; ++c) {
            // A std::string rather than a char pointer, so that the comparison with "ENTER" below
            // compares text and not addresses.
            const std::string label = labels[r][c];
            // The note is 45 - 3r + c: the pad 7 (r 0, c 0) sends 45, the pad 5 (r 1, c 1) sends
            // 43 and the dot (r 3, c 0) sends 36. Together the pads use 36 to 47 once each,
            // exactly the first group of base 36 and span 12; a pad outside that range would
            // answer in one group only.
            p.push_back(pad(columnX[c], rowY[r], 15.91, 15.72)
                            .label(label)
                            .note(45 - 3 * static_cast<int>(r) + static_cast<int>(c))
                            .role(numberPadRole(label))
                            .ink(rgb(232, 232, 232))
                            .legend(label == "ENTER" ? Legend::top : Legend::corner));
        }
    }
    return p;
}

// Starts from a default form and overrides what this case needs. The numbers use the same axes as
// the drawing, so a change to the outline or the sockets has to be made in both places.
ControllerForm ep133Form() {
    using Block = ControllerForm::Block;
    using Edge = ControllerForm::EdgePart;
    using EdgeCase = Edge::Kind::Case;
    ControllerForm form;
    // The same 12.7 is written out in the blocks below as the top of the body and the foot of the
    // raised plates; change them together.
    form.body = 12.7;
    form.roundOver = 1.6;
    form.pad = 2.5;
    form.button = 2.5;
    form.knob = 12;
    form.stemKnobs = true;
    form.base = ControllerForm::Base{3.3, rgb(42, 42, 44)};
    form.feet = ControllerForm::Feet{6, 10, 5, 1.1};
    // The first three blocks divide the full depth at 56.1 and 103.6, close to the edges of the
    // drawn dark band. The next three stand on them from 12.7 to 15.9. The four socket blocks
    // repeat the spans and colours of the captions OUTPUT, INPUT, SYNC MIDI and USB, and begin at
    // -0.05, so that their outer faces do not coincide with that of the body at 0.
    form.blocks = {
        Block{0, std::nullopt, 0, 56.1, 0, 12.7, std::nullopt, false},
        Block{0, std::nullopt, 56.1, 103.6, 0, 12.7, rgb(26, 26, 28), false},
        Block{0, std::nullopt, 103.6, 240, 0, 12.7, std::nullopt, false},
        Block{0, 120, 7.7, 56.1, 12.7, 15.9, rgb(232, 231, 227), false},
        Block{120, 176, 7.7, 56.1, 12.7, 15.9, rgb(142, 142, 140), false},
        Block{0, std::nullopt, 56.1, 103.6, 12.7, 15.9, rgb(32, 32, 34), true},
        Block{8, 23.7, -0.05, 7.7, 0, 15.5, rgb(242, 241, 237), false},
        Block{40.1, 55.8, -0.05, 7.7, 0, 15.5, orange, false},
        Block{64.5, 104.2, -0.05, 7.7, 0, 15.5, rgb(30, 30, 32), false},
        Block{128.1, 143.8, -0.05, 7.7, 0, 15.5, rgb(110, 110, 110), false},
        Block{143.8, 176, 0, 7.7, 12.7, 15.5, std::nullopt, false},
    };
    // On the top edge the position is the x of the drawing: 16.5 falls under OUTPUT, 48 under
    // INPUT and the other four under SYNC MIDI. The USB socket at 135.5 and the slider at 159.9
    // likewise fall under USB and POWER.
    for (double along : {16.5, 48.0, 72.6, 80.4, 88.1, 96.7})
        form.edge.push_back(Edge{Edge::Side::top, {EdgeCase::jack, {}}, along, 7.4, 5, 5});
    form.edge.push_back(Edge{Edge::Side::top, {EdgeCase::usb, {}}, 135.5, 6.9, 8.3, 3.2});
    form.edge.push_back(Edge{Edge::Side::top, {EdgeCase::slider, orange}, 159.9, 7.4, 9.5, 5});
    // On the left edge the position runs along the depth of 240, not the width of 176, so values
    // such as 223.8 are valid.
    for (double along : {15.1, 23.6, 47.6, 215.5, 223.8})
        form.edge.push_back(Edge{Edge::Side::left, {EdgeCase::hole, {}}, along, 8.1, 5.5, 5.5});
    form.edge.push_back(Edge{Edge::Side::left, {EdgeCase::slot, {}}, 32.1, 13.6, 23.6, 1.6});
    return form;
}

ControllerProfile buildEp133() {
    // Designated initialisers must follow the order in which the header declares the fields. Four
    // groups of twelve from 36 cover the notes 36 to 83, and the four indices are the pads A to D,
    // in group order.
    return ControllerProfile{
        .model = "EP\u2013133 K.O. II",
        .maker = "teenage engineering",
        .size = {176, 240},
        .corner = 2.5,
        .parts = ep133Parts(),
        .summary = "12 pads in 4 groups \u00b7 2 pots \u00b7 fader",
        .source = "From teenage engineering's photograph",
        .measured = true,
        .finish = ControllerFinish::ep133(),
        .groups = ControllerProfile::Groups{36, 12, {80, 81, 82, 83}},
        .form = ep133Form(),
    };
}

}  // namespace

ControllerProfile ControllerProfile::ep133() {
    // Each call copies all the parts of this static profile, so a caller may change its copy
    // freely but should keep it rather than ask again for every event.
    static const ControllerProfile profile = buildEp133();
    return profile;
}

}  // namespace tessaron
