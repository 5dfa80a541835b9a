// The share files as written and read: their text, the readers' rules, the names of written files
// (hostile names included), the share folder's sub-folders and their clean-up, files that are no plain
// files or too large, and the square picture beside a shared pad set.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "devices/share/share_files.h"
#include "devices/share/share_picture.h"
#include "platform/core/folders.h"
#include "platform/core/json.h"
#include "tapes/tape_painter.h"
#include "testkit/files.h"
#include "testkit/temp_xdg.h"

namespace tessaron {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Sends names, texts and files through the sharing code's writers and readers and checks what
// comes out the other end. Text goes from a set to JSON and back, titles become file names inside
// per-share folders, and a file's kind and size decide whether its bytes are read before any
// parsing. Most tests are tables whose first field is printed on failure, so a new case is one
// more row. Tests that touch the disk put a temporary home in place before asking for any folder.
// The last test draws the square picture and checks both its pixels and the painter's list of what
// it drew.
PadSet liveSet() {
    PadSet set;
    set.id = Uuid::random();
    set.name = "Live: set 1/2";
    set.model = "LPD8 MK2";
    set.jobs["n36"] = std::nullopt;  // the part told to do nothing
    return set;
}

// Well-formed JSON at any depth, for example "[[]]" for 2, so a refusal cannot come from bad
// syntax.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(ShareFiles, PadSetFileTextAndBothReaders) {
    const PadSet set = liveSet();
    const std::optional<std::string> text = Sharing::padSetFileText(set);
    ASSERT_TRUE(text);
    // A search pinned to position 0, that is, a test of how the text starts. With the line below
    // it fixes the layout: two-space indent, the pad set ahead of the version, and no newline
    // after the last brace.
    EXPECT_EQ(text->rfind("{\n  \"padSet\": {", 0), 0u) << *text;
    EXPECT_TRUE(text->ends_with("\"version\": 1\n}")) << *text;
    PadSet asRead = set;
    // Only the slash changes on reading. The colon stays in the set's name and is replaced only in
    // file names, as baseName shows further down.
    asRead.name = "Live: set 1-2";  // a slash in a shared name reads as a dash
    EXPECT_EQ(Sharing::readPadSetFile(*text), asRead);

    const std::string device = R"({"name": "Dorian", "finish": "device.pool", "layout": "stage"})";
    struct Case {
        const char* what;
        std::string text;
        bool read;
    };
    // The version has to be a whole number but may be higher than the one written here, so 7 is
    // read while "7", 1.5 and true are not. The deeply nested case checks that the reader returns
    // a refusal instead of running out of stack.
    const Case pads[] = {
        {"version 7", R"({"version": 7, "padSet": {"name": "A", "model": "M"}})", true},
        {"version as text", R"({"version": "7", "padSet": {"name": "A", "model": "M"}})", false},
        {"version 1.5", R"({"version": 1.5, "padSet": {"name": "A", "model": "M"}})", false},
        {"version true", R"({"version": true, "padSet": {"name": "A", "model": "M"}})", false},
        {"no version", R"({"padSet": {"name": "A", "model": "M"}})", false},
        {"no pad set", R"({"version": 1})", false},
        {"pad set null", R"({"version": 1, "padSet": null})", false},
        {"pad set without a model", R"({"version": 1, "padSet": {"name": "A"}})", false},
        {"an array", R"([{"version": 1, "padSet": {"name": "A", "model": "M"}}])", false},
        {"300 nested arrays", R"({"version": 1, "padSet": )" + nested(300) + "}", false},
        {"no JSON", "padSet", false},
        {"nothing", "", false},
    };
    for (const Case& c : pads) EXPECT_EQ(Sharing::readPadSetFile(c.text).has_value(), c.read) << c.what;
    // A wrong type refuses the whole file: a layout given as 3 is not quietly replaced by a
    // default.
    const Case devices[] = {
        {"version 7", R"({"version": 7, "device": )" + device + "}", true},
        {"version as text", R"({"version": "1", "device": )" + device + "}", false},
        {"no version", R"({"device": )" + device + "}", false},
        {"device null", R"({"version": 1, "device": null})", false},
        {"device without a name", R"({"version": 1, "device": {"finish": "paper"}})", false},
        {"layout as a number", R"({"version": 1, "device": {"name": "A", "finish": "paper", "layout": 3}})",
         false},
        {"300 nested arrays", nested(300), false},
    };
    for (const Case& c : devices) EXPECT_EQ(Sharing::readDeviceFile(c.text).has_value(), c.read) << c.what;
    // The table only tells that something was read; this checks that the values are the ones in
    // the text.
    const std::optional<MiniDevice> read = Sharing::readDeviceFile(devices[0].text);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, "Dorian");
    EXPECT_EQ(read->layout, MiniLayout::stage);
}

// What a share file names is read without the signs that would show it reversed, hide part of it or make
// it a path, and a device's size within the scale the mini player applies.
TEST(ShareFiles, ReadTextsAndSizesAreMadeSafe) {
    struct Case {
        const char* what;
        std::string read;
        std::string kept;
    };
    // Direction marks and control characters vanish, while slashes and backslashes become dashes,
    // so the NUL case ends as "..-x-..y". Its length, 9, is given because a plain C string would
    // stop at the NUL after 7 bytes. The last row shows that ordinary non-ASCII text, here an en
    // dash, passes unchanged.
    const Case cases[] = {
        {"a right-to-left override", "Drums \u202Eevil.exe", "Drums evil.exe"},
        {"marks and isolates", "\u200EA\u200F\u2066B\u2069\u061C\u202A", "AB"},
        {"a NUL and a way out", std::string("../x/..\0y", 9), "..-x-..y"},
        {"a backslash", "a\\b", "a-b"},
        {"a C1 control", "Next\xC2\x85line", "Nextline"},
        {"no UTF-8", "\xff", "\uFFFD"},
        {"plain", "EP\u2013133 K.O. II", "EP\u2013133 K.O. II"},
    };
    for (const Case& c : cases) {
        // As JSON writes it: a NUL as \u0000, bytes that are no UTF-8 as U+FFFD.
        const std::string quoted =
            nlohmann::json(c.read).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        // The same text goes in as name and as model, as both have to follow the same rule.
        const std::optional<PadSet> set = Sharing::readPadSetFile(R"({"version": 1, "padSet": {"name": )" +
                                                                  quoted + R"(, "model": )" + quoted + "}}");
        ASSERT_TRUE(set) << c.what;
        EXPECT_EQ(set->name, c.kept) << c.what;
        EXPECT_EQ(set->model, c.kept) << c.what;
        const std::optional<MiniDevice> device = Sharing::readDeviceFile(
            R"({"version": 1, "device": {"name": )" + quoted + R"(, "finish": "paper"}})");
        ASSERT_TRUE(device) << c.what;
        EXPECT_EQ(device->name, c.kept) << c.what;
    }
    // Sizes are held between 1 and 2: 1e308, still a finite double, comes back as 2, and 0 and
    // −1e308 as 1, while 1.5 is kept. They are texts so that they enter the JSON exactly as
    // written.
    const std::pair<const char*, double> sizes[] = {
        {"1e308", 2.0}, {"-1e308", 1.0}, {"1.5", 1.5}, {"0", 1.0}};
    for (const auto& [size, kept] : sizes) {
        const std::optional<MiniDevice> device = Sharing::readDeviceFile(
            std::string(R"({"version": 1, "device": {"name": "A", "finish": "paper", "size": )") + size +
            "}}");
        ASSERT_TRUE(device) << size;
        EXPECT_EQ(device->size, kept) << size;
    }
}

TEST(ShareFiles, NamesOfWrittenFilesStayOneNameInsideTheirFolder) {
    std::string accents = "a";
    // One byte for the "a" and two for each é: 99 of them end at byte 199, and the next would take
    // bytes 200 and 201. The cut therefore falls at 199, one short of the limit, to keep the
    // character whole.
    for (int i = 0; i < 150; ++i) accents += "\xC3\xA9";  // é: the 200th byte falls inside one
    struct Case {
        const char* what;
        std::string title;
        std::string base;
    };
    // File names are stricter than names read from a file: the colon becomes a dash too. Controls
    // are dropped with nothing in their place, and a title with nothing left falls back to "Pad
    // set", so a file never goes without a name.
    const Case cases[] = {
        {"slashes and colons", "Live: set 1/2", "Live- set 1-2"},
        {"a way out with a NUL", std::string("../x/..\0y", 9), "..-x-..y"},
        {"line breaks and tabs", "Two\nlines\tand\x7F", "Twolinesand"},
        {"a C1 control", "Next\xC2\x85line", "Nextline"},
        {"only controls", "\x01\x02", "Pad set"},
        {"nothing", "", "Pad set"},
        {"long, cut between characters", accents, accents.substr(0, 199)},
        {"long ASCII", std::string(300, 'x'), std::string(200, 'x')},
    };
    for (const Case& c : cases) EXPECT_EQ(Sharing::baseName(c.title), c.base) << c.what;
    // Device names are one line, trimmed and cut by user-perceived characters: a flag is one.
    std::string flags;
    // A flag is two code points of 4 bytes each, 8 bytes for one visible character. Of 41 flags 40
    // are kept, which is 320 bytes; a limit counted in bytes or code points would cut sooner.
    for (int i = 0; i < 41; ++i) flags += "\U0001F1EB\U0001F1F7";
    EXPECT_EQ(Sharing::cutDeviceName(flags), flags.substr(0, 40 * 8));
    EXPECT_EQ(Sharing::cutDeviceName("  Blue  "), "Blue");
    // 22 is the byte count with the NUL inside: U+0085 takes 2 bytes, U+2028 and U+2029 take 3
    // each. Line and paragraph separators go just like ordinary line breaks.
    EXPECT_EQ(Sharing::cutDeviceName(std::string(" A\r\nB\tC\0D\u0085E\u2028F\u2029G\x7f ", 22)), "ABCDEFG");
    EXPECT_EQ(Sharing::cutDeviceName("\xff"), "\uFFFD");
    // The no-break space counts as blank too, so a name made of blanks alone comes out empty.
    EXPECT_EQ(Sharing::nameLine(" \n\t\u00a0 "), "");
    // The accent belongs to the 41st letter and goes with it; it must not end up on the 40th.
    EXPECT_EQ(Sharing::cutDeviceName(std::string(41, 'e') + "\u0301"), std::string(40, 'e'));
    // Endings are compared without regard to case, and a dot is required: the bare word
    // "tessaronpads" is no share file.
    EXPECT_EQ(Sharing::fileKind("a.TessaronPads"), Sharing::FileKind::padSet);
    EXPECT_EQ(Sharing::fileKind("a.TESSARONDEVICE"), Sharing::FileKind::device);
    EXPECT_EQ(Sharing::fileKind("a.tessaron"), std::nullopt);
    EXPECT_EQ(Sharing::fileKind("tessaronpads"), std::nullopt);
}

TEST(ShareFiles, EachShareHasItsOwnFolderAndOldOnesGo) {
    testkit::TempXdg xdg;
    const fs::path shares = xdg.cache() / "work" / Sharing::kShareFolderName;
    const std::uint8_t pixels[4 * 2 * 2] = {};
    // Width, height and bytes a row: 2 pixels of 4 bytes make the 8.
    const Sharing::PictureBytes picture{2, 2, 8, pixels};
    // Handed to writeFiles as the present time, so that the test can move a day ahead without
    // waiting.
    const auto now = std::chrono::system_clock::now();

    const auto first = Sharing::writeFiles(shares, "Live: set 1/2", picture, "{}", "tessaronpads", now);
    // The picture comes first in the result and the data file second, both under the same base
    // name in the same folder.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].filename(), "Live- set 1-2.png");
    EXPECT_EQ(first[1].filename(), "Live- set 1-2.tessaronpads");
    EXPECT_EQ(first[0].parent_path(), first[1].parent_path());
    EXPECT_EQ(first[0].parent_path().parent_path(), shares);
    EXPECT_EQ(testkit::readWhole(first[1]), "{}");
    // Full access for the owner and none for group or others; the mask leaves special bits out of
    // the comparison.
    EXPECT_EQ(fs::status(shares).permissions() & fs::perms::all, fs::perms::owner_all);

    const auto second = Sharing::writeFiles(shares, "Live: set 1/2", std::nullopt, "{}", "tessaronpads", now);
    ASSERT_EQ(second.size(), 1u) << "no picture: the file alone";
    // The same title at the same time still gets a folder of its own, so a later share cannot
    // overwrite files of an earlier one.
    EXPECT_NE(second[0].parent_path(), first[0].parent_path());
    EXPECT_EQ(testkit::namesIn(shares).size(), 2u);

    // A link among the shares goes itself; what it points to stays.
    const fs::path outside = xdg.home() / "kept";
    fs::create_directories(outside);
    std::ofstream(outside / "file") << "x";
    // The link points at a folder with a file in it, so a clean-up that followed it would be
    // caught by the file going missing.
    fs::create_directory_symlink(outside, shares / "link");

    // Just under a day later nothing goes; a day and a second later all the earlier ones go, and the
    // folder made by that share stays.
    Sharing::writeFiles(shares, "Third", std::nullopt, "{}", "tessaronpads", now + 86400s - 60s);
    // The first two shares, the link and the third share: 4 entries, none of them a day old at
    // 86,340 seconds.
    EXPECT_EQ(testkit::namesIn(shares).size(), 4u);
    // "Third" goes too, although it was written with a time only 61 seconds earlier: age counts
    // from when the entry was really made on disk, not from the time passed in. The extra second
    // covers the moments between taking `now` and making the folders.
    const auto late = Sharing::writeFiles(shares, "Fourth", std::nullopt, "{}", "tessaronpads", now + 86401s);
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(testkit::namesIn(shares),
              (std::vector<std::string>{late[0].parent_path().filename().string()}));
    EXPECT_TRUE(fs::exists(outside / "file"));

    // A share folder that is a link is not written through.
    const fs::path linked = xdg.cache() / "elsewhere" / Sharing::kShareFolderName;
    fs::create_directories(linked.parent_path());
    fs::create_directory_symlink(outside, linked);
    // An empty list is how writeFiles reports that it wrote nothing; the line below confirms that
    // the link's target gained no entry.
    EXPECT_TRUE(Sharing::writeFiles(linked, "Through", std::nullopt, "{}", "tessaronpads", now).empty());
    EXPECT_EQ(testkit::namesIn(outside), std::vector<std::string>{"file"});
}

// The start-up clean-up of the working folder's leftovers leaves the shares to their own clean-up.
TEST(ShareFiles, TheShareFolderOutlivesTheStartUpCleanUp) {
    // Has to come first: the share folder and the working folder are both found through the
    // directories it sets up.
    testkit::TempXdg xdg;
    const std::optional<fs::path> shares = Sharing::shareFolder();
    ASSERT_TRUE(shares);
    EXPECT_EQ(shares->parent_path(), workFolderPath());
    ASSERT_EQ(Sharing::writeFiles(*shares, "Kept", std::nullopt, "{}", "tessaronpads").size(), 1u);
    // A leftover for the clean-up to find. Without it a clean-up that did nothing at all would
    // pass.
    fs::create_directory(workFolderPath() / "Tessaron-leftover");
    const std::optional<WorkFolder> work = WorkFolder::open(workFolderPath(), true);
    ASSERT_TRUE(work);
    // Exactly one: the leftover is counted, the share folder next to it is not.
    EXPECT_EQ(work->leftoversRemoved(), 1);
    EXPECT_EQ(testkit::namesIn(*shares).size(), 1u);
}

TEST(ShareFiles, OnlyPlainFilesUpToAMebibyteAreRead) {
    testkit::TempXdg xdg;
    const fs::path folder = xdg.home();
    const std::string small = R"({"version": 1, "padSet": {"name": "A", "model": "M"}})";
    std::ofstream(folder / "plain.tessaronpads") << small;
    // 2 << 20 is 2,097,152 bytes, over the limit. The file after it is 1 << 20 = 1,048,576 bytes,
    // exactly on the limit, and is still read.
    std::ofstream(folder / "huge.tessaronpads") << std::string(2 << 20, ' ');
    std::ofstream(folder / "limit.tessaronpads") << std::string(1 << 20, ' ');
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
    // reader that opens it carelessly hangs the test instead of failing it.
    ASSERT_EQ(::mkfifo((folder / "pads.tessaronpads").c_str(), 0600), 0);
    // An endless source behind a link. The next link leads to a plain file and is read, so what
    // counts is the kind of file at the link's end, not the link itself.
    fs::create_symlink("/dev/zero", folder / "zero.tessaronpads");
    fs::create_symlink(folder / "plain.tessaronpads", folder / "link.tessaronpads");
    fs::create_directory(folder / "folder.tessaronpads");
    struct Case {
        const char* name;
        bool read;
    };
    const Case cases[] = {
        {"plain.tessaronpads", true},   {"link.tessaronpads", true},     {"limit.tessaronpads", true},
        {"huge.tessaronpads", false},   {"pads.tessaronpads", false},    {"zero.tessaronpads", false},
        {"folder.tessaronpads", false}, {"missing.tessaronpads", false},
    };
    for (const Case& c : cases) {
        // Filled beforehand to show that a successful read replaces the contents and does not add
        // to them. After a refusal the contents are not checked.
        std::string bytes = "left over";
        EXPECT_EQ(Sharing::readShareFile(folder / c.name, bytes), c.read) << c.name;
        // The file at the limit holds only spaces, so its bytes are not compared with the small
        // text.
        if (c.read && std::string(c.name) != "limit.tessaronpads") {
            EXPECT_EQ(bytes, small) << c.name;
        }
    }
}

TEST(SharePictureTest, TheStillAboveTheCaptionOnTheBackdrop) {
    SharePicture picture;
    // The first colour is the backdrop, the one the corners are compared with below.
    picture.colours = {RGB::bytes(20, 40, 60), RGB::bytes(250, 250, 250), RGB::bytes(200, 200, 200),
                       RGB::bytes(120, 120, 120)};
    picture.title = "Live: set 1/2";
    picture.detail = "A pad set for LPD8 MK2";
    gl::Image still{900, 760, std::vector<std::uint8_t>(900 * 760 * 4, 0)};
    // Starts as transparent black; setting red and alpha to 255 gives a colour that none of the
    // four above could be mistaken for.
    for (std::size_t i = 0; i < still.rgba.size(); i += 4) {
        still.rgba[i] = 255;  // opaque red
        still.rgba[i + 3] = 255;
    }
    picture.still = still;
    // Drawn at scale 1, so the painter's positions and the picture's pixels are the same numbers.
    TapePainter painter(SharePicture::kSide, SharePicture::kSide, 1);
    picture.draw(painter);
    const RgbaImage image = painter.image();
    ASSERT_EQ(image.width, 1080);
    ASSERT_EQ(image.height, 1080);
    auto colourAt = [&](int x, int y) {
        const std::uint8_t* p = image.pixel(x, y);
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    const std::vector<int> backdrop{20, 40, 60, 255};
    for (auto [x, y] : {std::pair{0, 0}, {1079, 0}, {0, 1079}, {1079, 1079}})
        EXPECT_EQ(colourAt(x, y), backdrop) << x << ", " << y;

    // Looks up an item in the painter's record by what was drawn: the text itself for lines of
    // text, "still" for the picture. Gives nullopt when it was not drawn.
    const auto found = [&](const std::string& what) {
        for (const TapePainter::Drawn& d : painter.drawn())
            if (d.what == what) return std::optional(d);
        return std::optional<TapePainter::Drawn>();
    };
    const auto shown = found("still");
    const auto title = found(picture.title);
    const auto detail = found(picture.detail);
    const auto madeIn = found("Made in Tessaron");
    // All four have to be there before any box is used, as the checks below read the optionals
    // directly.
    ASSERT_TRUE(shown && title && detail && madeIn);
    EXPECT_EQ(shown->x, 60);
    EXPECT_GE(shown->y, 60);
    // 900 / 760 is about 1.184; the size may change to fit, the shape may not.
    EXPECT_NEAR(shown->w / shown->h, 900.0 / 760, 0.01) << "kept in proportion";
    // The middle of the box has to be pure red, so the still was really painted there and nothing
    // lies over it.
    EXPECT_EQ(colourAt(int(shown->x + shown->w / 2), int(shown->y + shown->h / 2)),
              (std::vector<int>{255, 0, 0, 255}));
    EXPECT_LE(shown->y + shown->h, title->y) << "the still ends above the caption";
    EXPECT_EQ(title->x, 72);
    // The one point of slack lets the two lines' boxes touch or overlap slightly.
    EXPECT_LT(title->y + title->h, detail->y + 1);
    // The right edge sits at 1080 − 72 = 1008, the same inset the title has on the left, with half
    // a point allowed for measuring text.
    EXPECT_NEAR(madeIn->x + madeIn->w, 1080 - 72, 0.5);
    EXPECT_LE(std::max(detail->y + detail->h, madeIn->y + madeIn->h), 1080 - 64 + 0.5);
    // At least 40 points, less the half for rounding, between the detail and the mark to its
    // right, so that the two never run together.
    EXPECT_GT(madeIn->x - (detail->x + detail->w), 40 - 0.5);
}

}  // namespace
}  // namespace tessaron
