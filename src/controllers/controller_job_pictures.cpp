// How every job is explained, coloured and pictured wherever it is shown: the one-line explanations,
// the families' titles and light colours, and the small dot pictures (digits for the numbered jobs,
// 12 × 12 masks for the song and hold jobs, text rows for the rest). The tables are constant data; only
// the returned rows are built per call.
#include <array>
#include <string_view>

#include "controllers/controller_job.h"
#include "kit/values/dot_font.h"
#include "kit/values/dot_icon.h"

namespace tessaron {
namespace {

using Kind = ControllerJob::Kind;
using Family = ControllerJob::Family;
using Rows = std::vector<std::string>;

// A family's title and its light colour as red, green and blue bytes, read by familyTitle and
// familyRGB.
struct FamilyLook {
    const char* title;
    int r, g, b;
};

// In the declared order of Family, since the lookups index by its numeric value: cards is the
// fifth family, index 4, and so gets "Cards and layers". A new family needs its row at the same
// place, and an entry in allFamilies.
constexpr std::array<FamilyLook, ControllerJob::familyCount> familyLooks{{
    {"Scenes", 138, 124, 240},
    {"Held while pressed", 240, 96, 90},
    {"Pictures", 232, 169, 58},
    {"Tempo", 79, 191, 138},
    {"Cards and layers", 90, 155, 232},
    {"Intensity and master", 184, 180, 172},
    {"The song", 232, 228, 220},
    {"Pad sets", 224, 122, 180},
}};

// One per kind, in declared order.
constexpr std::array<const char*, ControllerJob::kindCount> explanations{{
    "Brings back one of your eight scenes on the next beat. An empty one saves the look into it.",
    "Holds the picture still while you hold the pad.",
    "Fades the picture to the backdrop while you hold the pad.",
    "Shows the picture without its effects while you hold the pad.",
    "Moves on to the next picture.",
    "Goes back to the picture before.",
    "Shows one of your pictures.",
    "Tap it along to set the tempo.",
    "Moves the beat a touch earlier.",
    "Moves the beat a touch later.",
    "Turns a card on the layer on show on or off.",
    "Shows one card on its own, then all of them again.",
    "Brings a layer in, or takes it out.",
    "How much of a layer comes through.",
    "How strongly every card shows.",
    "How bright the stage is, on a projector too.",
    "Crossfades between two scenes. The scene pads put a scene on the side it's turned away from.",
    "Sweeps through your scenes in order, part way from one to the next between them.",
    "How long a scene pad takes to bring its scene in: a cut, a beat, up to four bars.",
    "Plays the song, or pauses it.",
    "Loops the song, or the stretch marked on its timeline.",
    "Records a video of the stage as the song plays.",
    "Pins the scene playing where the song is, so it comes in there every time.",
    "Switches this controller to its next pad set. Its screen says which.",
}};
// Kept outside the table because card is the one kind with two explanations; explanation picks
// this one for a knob or a fader.
constexpr const char* cardOnDial = "How much of a card on the layer on show comes through.";

using Masks = std::array<std::uint16_t, 12>;

// The 12 × 12 pictures: unlit, then lit (the same for jobs that do not change).
struct MaskPicture {
    Kind kind;
    // Twelve rows from the top, with bit 11 as the leftmost dot: 0x7FE sets bits 10 to 1 and so
    // lights all but the first and last column.
    Masks unlit;
    Masks lit;
};

// Searched by kind, so the order of rows is free. A kind that dotRows already handles in its
// switch would never be looked up here.
constexpr std::array<MaskPicture, 8> maskPictures{{
    {Kind::freeze,
     {0x000, 0x020, 0x070, 0x222, 0x124, 0x0A8, 0x7FF, 0x0A8, 0x124, 0x222, 0x070, 0x020},
     {0x000, 0x060, 0x168, 0x0F0, 0x462, 0x264, 0x7FE, 0x264, 0x462, 0x0F0, 0x168, 0x060}},
    {Kind::blackout,
     {0x000, 0x000, 0x7FE, 0x402, 0x40A, 0x442, 0x4E2, 0x5F2, 0x7FE, 0x7FE, 0x000, 0x000},
     {0x000, 0x000, 0x7FE, 0x402, 0x402, 0x402, 0x402, 0x402, 0x402, 0x7FE, 0x000, 0x000}},
    {Kind::bypass,
     {0x000, 0x000, 0x000, 0x000, 0x000, 0x1F8, 0xF0F, 0x168, 0x1F8, 0x000, 0x000, 0x000},
     {0x000, 0x1F8, 0x204, 0x204, 0x204, 0x5FA, 0x909, 0x168, 0x1F8, 0x000, 0x000, 0x000}},
    {Kind::play,
     {0x000, 0x100, 0x180, 0x1E0, 0x1F0, 0x1FC, 0x1FC, 0x1F0, 0x1E0, 0x180, 0x100, 0x000},
     {0x000, 0x198, 0x198, 0x198, 0x198, 0x198, 0x198, 0x198, 0x198, 0x198, 0x198, 0x000}},
    {Kind::loop,
     {0x000, 0x000, 0x000, 0x000, 0x008, 0x004, 0x7FE, 0x004, 0x008, 0x000, 0x000, 0x000},
     {0x000, 0x010, 0x3F8, 0x410, 0x400, 0x402, 0x402, 0x002, 0x082, 0x1FC, 0x080, 0x000}},
    {Kind::nextPicture,
     {0x000, 0x202, 0x302, 0x3C2, 0x3E2, 0x3FA, 0x3FA, 0x3E2, 0x3C2, 0x302, 0x202, 0x000},
     {0x000, 0x202, 0x302, 0x3C2, 0x3E2, 0x3FA, 0x3FA, 0x3E2, 0x3C2, 0x302, 0x202, 0x000}},
    {Kind::previousPicture,
     {0x000, 0x404, 0x40C, 0x43C, 0x47C, 0x5FC, 0x5FC, 0x47C, 0x43C, 0x40C, 0x404, 0x000},
     {0x000, 0x404, 0x40C, 0x43C, 0x47C, 0x5FC, 0x5FC, 0x47C, 0x43C, 0x40C, 0x404, 0x000}},
    {Kind::record,
     {0x000, 0x000, 0x0F0, 0x1F8, 0x3FC, 0x3FC, 0x3FC, 0x3FC, 0x1F8, 0x0F0, 0x000, 0x000},
     {0x000, 0x000, 0x0F0, 0x1F8, 0x3FC, 0x3FC, 0x3FC, 0x3FC, 0x1F8, 0x0F0, 0x000, 0x000}},
}};

// A picture of seven rows whose width is the length of its strings: four for the two nudges, seven
// for the others. There is a single version, so being lit changes nothing for these jobs.
struct TextPicture {
    Kind kind;
    std::array<const char*, 7> rows;
};

// Searched by kind after the mask pictures. Together with the numbered kinds in dotRows, the two
// tables give every kind a picture; a new kind must be added to one of the three, or it is drawn
// with no dots.
constexpr std::array<TextPicture, 10> textPictures{{
    {Kind::tap, {"...X...", "..X.X..", "..X.X..", ".X.X..X", ".X..XX.", "X.....X", "XXXXXXX"}},
    {Kind::nudgeBack, {"...X", "..X.", ".X..", "X...", ".X..", "..X.", "...X"}},
    {Kind::nudgeOn, {"X...", ".X..", "..X.", "...X", "..X.", ".X..", "X..."}},
    {Kind::intensity, {"......X", "....X.X", "....X.X", "..X.X.X", "..X.X.X", "X.X.X.X", "X.X.X.X"}},
    {Kind::master, {"...X...", "...X...", ".XXXXX.", ".XXXXX.", "...X...", "...X...", "...X..."}},
    {Kind::crossfade, {"X.....X", "X.....X", "X..X..X", "XXXXXXX", "X..X..X", "X.....X", "X.....X"}},
    {Kind::sceneSweep, {".......", "....X..", ".....X.", "XXXXXXX", ".....X.", "....X..", "......."}},
    {Kind::glideLength, {".......", "XX.....", "..X....", "...X...", "....X..", ".....XX", "......."}},
    {Kind::pin, {"..XXX..", "..XXX..", "...X...", "...X...", "...X...", ".......", "X.X.X.X"}},
    {Kind::nextPadSet, {"XXXX...", "X..X...", "X.XXXXX", "XXX...X", "..X...X", "..X...X", "..XXXXX"}},
}};

// The pictures of the numbered jobs' kinds in the picker, as dot icons made on first use.
struct GroupIcons {
    // Each icon is seven rows of seven characters, the width that iconRows unpacks.
    DotIcon scene =
        DotIcon::fromRows({"X.X.X.X", "X.X.X.X", ".......", ".......", ".......", "X.X.X.X", "X.X.X.X"});
    DotIcon picture =
        DotIcon::fromRows({"XXXXXXX", "X.....X", "X...X.X", "X..XXXX", "X.XXXXX", "XXXXXXX", "XXXXXXX"});
    DotIcon card =
        DotIcon::fromRows({"XXXXXXX", ".......", "XXXXXXX", ".......", "XXXXXXX", ".......", "XXXXXXX"});
    DotIcon layer =
        DotIcon::fromRows({"..XXX..", ".......", ".XXXXX.", ".......", "XXXXXXX", "X.....X", "XXXXXXX"});
};

// The local static is built once, on the first call, and C++ makes that first build thread-safe.
// The reference stays valid until the program ends.
const GroupIcons& groupIcons() {
    static const GroupIcons icons;
    return icons;
}

// Unpacks the icon's first frame, one byte per row, with bit 6 as the leftmost of seven dots: 0x41
// lights the first and the last. An icon without frames gives no rows.
ControllerJob::DotRows iconRows(const DotIcon& icon) {
    ControllerJob::DotRows rows;
    if (icon.frames.empty()) return rows;
    for (const std::uint8_t byte : icon.frames.front()) {
        std::vector<bool> row(7);
        for (int column = 0; column < 7; ++column) row[column] = (byte >> (6 - column)) & 1;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

// Indexed by the kind's numeric value, so the sentences must keep the order of the Kind enum.
std::string ControllerJob::explanation(bool continuous) const {
    if (m_kind == Kind::card && continuous) return cardOnDial;
    return explanations[static_cast<std::size_t>(m_kind)];
}

// Numbered jobs are drawn from their digit in the switch and return there; the others are looked
// up in the mask table, then in the text table.
ControllerJob::DotRows ControllerJob::dotRows(bool lit) const {
    switch (m_kind) {
        case Kind::scene:
        case Kind::picture:
        case Kind::card:
            // There is room for one digit only, so card 12 is drawn as 9.
            return dotMatrix(digitDotRows(m_number));
        case Kind::solo: {
            // The digit's seven rows, a dark row and a bar beneath, nine rows in all. The bar
            // tells solo 3 from card 3. Added rows are five wide, like the digit's.
            Rows rows = digitDotRows(m_number);
            rows.push_back(".....");
            rows.push_back(".XXX.");
            return dotMatrix(rows);
        }
        case Kind::layer:
        case Kind::layerMix: {
            // The bar goes above the digit here, which sets layers apart from solo cards. A layer
            // takes nine rows; its mix adds a dark row and two outer dots, making eleven.
            Rows rows{".XXX.", "....."};
            for (std::string& row : digitDotRows(m_number)) rows.push_back(std::move(row));
            if (m_kind == Kind::layerMix) {
                rows.push_back(".....");
                rows.push_back("X...X");
            }
            return dotMatrix(rows);
        }
        default:
            break;
    }
    for (const MaskPicture& picture : maskPictures) {
        if (picture.kind != m_kind) continue;
        // Both versions are always filled in, so jobs that look the same either way need no
        // special case.
        const Masks& masks = lit ? picture.lit : picture.unlit;
        return dotMaskRows({masks.begin(), masks.end()});
    }
    // The iterator pair builds the vector of strings that dotMatrix takes from the table's C
    // strings.
    for (const TextPicture& picture : textPictures)
        if (picture.kind == m_kind) return dotMatrix({picture.rows.begin(), picture.rows.end()});
    // Reached only by a kind that is in neither table.
    return {};
}

// The number plays no part here: card 1 and card 8 give the same icon, and solo shares it. Kinds
// without a number fall through to their own unlit picture.
ControllerJob::DotRows ControllerJob::groupDots() const {
    const GroupIcons& icons = groupIcons();
    switch (m_kind) {
        case Kind::scene:
            return iconRows(icons.scene);
        case Kind::picture:
            return iconRows(icons.picture);
        case Kind::card:
        case Kind::solo:
            return iconRows(icons.card);
        case Kind::layer:
        case Kind::layerMix:
            return iconRows(icons.layer);
        default:
            return dotRows(false);
    }
}

// The pointer is to constant text, so callers may keep it and must not free it.
const char* familyTitle(ControllerJob::Family family) {
    return familyLooks[static_cast<std::size_t>(family)].title;
}

RGB familyRGB(ControllerJob::Family family) {
    const FamilyLook& look = familyLooks[static_cast<std::size_t>(family)];
    return RGB::bytes(look.r, look.g, look.b);
}

const std::array<ControllerJob::Family, ControllerJob::familyCount>& allFamilies() {
    // Static, so that the returned reference outlives the call. The list is written out by hand
    // and must follow the Family enum.
    static constexpr std::array<Family, ControllerJob::familyCount> families{
        Family::scenes, Family::holds,   Family::pictures, Family::tempo,
        Family::cards,  Family::masters, Family::song,     Family::padSets};
    return families;
}

// Each row is as wide as its own string, with no padding to a common width: "X.X" gives lit, dark,
// lit.
ControllerJob::DotRows dotMatrix(const std::vector<std::string>& rows) {
    ControllerJob::DotRows out;
    out.reserve(rows.size());
    for (const std::string& row : rows) {
        std::vector<bool> flags(row.size());
        for (std::size_t i = 0; i < row.size(); ++i) flags[i] = row[i] == 'X';
        out.push_back(std::move(flags));
    }
    return out;
}

// Each row is always twelve wide, and bits 12 to 15 of a mask are ignored. For example, 0x801
// lights the first and the last dot.
ControllerJob::DotRows dotMaskRows(const std::vector<std::uint16_t>& masks) {
    ControllerJob::DotRows out;
    out.reserve(masks.size());
    for (const std::uint16_t mask : masks) {
        std::vector<bool> flags(12);
        for (int i = 0; i < 12; ++i) flags[i] = (mask >> (11 - i)) & 1;
        out.push_back(std::move(flags));
    }
    return out;
}

// Clamping comes first, so the character asked of the font is always one of '0' to '9': −2 is
// drawn as 0 and 12 as 9.
std::vector<std::string> digitDotRows(std::int64_t n) {
    const std::int64_t digit = n < 0 ? 0 : (n > 9 ? 9 : n);
    const DotFont::Glyph glyph = DotFont::glyph(static_cast<char32_t>(U'0' + digit));
    std::vector<std::string> rows;
    rows.reserve(glyph.size());
    for (const std::uint8_t byte : glyph) {
        std::string row(5, '.');
        // Bit 4 is the leftmost of five dots, so 0x11 becomes "X...X"; higher bits are ignored.
        for (int bit = 4; bit >= 0; --bit)
            if ((byte >> bit) & 1) row[4 - bit] = 'X';
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace tessaron
