// The picture list in its dropdown, opened from the media chip, against a real model with real picture
// and video files: its heights, row numbers, clicks, the hover and its ×, reordering by dragging, the
// menu rows that close the dropdown before they act, and thumbnails that come or fail.
#include "window/stage/picture_list.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "chips_fixture.h"
#include "window/stage/media_chip.h"

namespace tessaron {
namespace {

namespace fs = std::filesystem;

// Drives the picture list as a user would: it draws the media chip, clicks its list button, then
// clicks, hovers and drags at points read from what the list last drew. Results are checked in the
// model's pictures, source and undo steps, or in the drawn rows. Actions that would leave the
// window are replaced by hooks, which record whether the dropdown was open at the moment they ran.
// The reveal hook is shared beyond the fixture and captures it, so the destructor must clear it.
// Call open() before reading rows or items, as they exist only once the list is drawn.
class PictureListTest : public testkit::ChipsFixture {
protected:
    PictureListTest() {
        PictureList::reveal() = [this](const fs::path& file) {
            revealed.push_back(file);
            openWhenActing.push_back(Dropdown::shared().isOpen());
        };
        m().services().pickPictures = [this](AppModel&) {
            openWhenActing.push_back(Dropdown::shared().isOpen());
        };
    }
    ~PictureListTest() override { PictureList::reveal() = nullptr; }

    void draw() {
        ImGui::SetCursorScreenPos({560, 10});
        MediaChip::show(m());
    }
    void frame() {
        h.frame([&] { draw(); });
    }
    // The first frame is needed to learn where the button is, and the six after the click let the
    // list open and be drawn before a test reads its rows.
    void open() {
        frame();
        click({MediaChip::lastDrawn().listButtonX, MediaChip::lastDrawn().centreY}, [&] { draw(); });
        frames([&] { draw(); }, 6);
        ASSERT_TRUE(Dropdown::shared().isOpen());
        ASSERT_TRUE(PictureList::lastDrawn());
    }
    // Requires a drawn list, since nothing is checked before the dereference. The centres in it
    // belong to the latest frame, so tests ask again after the list has changed.
    const PictureList::Drawn& shown() { return *PictureList::lastDrawn(); }
    const PictureList::Row& row(std::size_t i) { return shown().rows.at(i); }
    // Finds a menu row by its title. An empty result means the row was not drawn, which is how
    // tests check that an entry is absent.
    std::optional<ImVec2> item(const std::string& title) {
        for (const auto& [name, centre] : shown().items)
            if (name == title) return centre;
        return std::nullopt;
    }
    // Files that exist but are no pictures: their thumbnails fail.
    std::vector<fs::path> plainFiles(int n) {
        std::vector<fs::path> out;
        for (int i = 0; i < n; ++i) {
            out.push_back(xdg.home() / ("file " + std::to_string(i) + ".png"));
            std::ofstream(out.back()) << "not a picture";
        }
        return out;
    }

    std::vector<fs::path> revealed;
    std::vector<bool> openWhenActing;
};

TEST_F(PictureListTest, HeightsAndNumbers) {
    // These heights fit 38 for each row plus 8: one row gives 46 and eight give 312. Nine would
    // give 350 but stop at 320. With loop controls the nine-row height is 166 more, 486.
    EXPECT_FLOAT_EQ(PictureList::listHeight(1, false), 46);
    EXPECT_FLOAT_EQ(PictureList::listHeight(8, false), 312);
    EXPECT_FLOAT_EQ(PictureList::listHeight(9, false), 320);
    EXPECT_FLOAT_EQ(PictureList::listHeight(9, true), 486);

    const fs::path clip = video("clip.mp4");
    m().showPicture(clip);
    std::vector<fs::path> list = plainFiles(9);
    // Inserted after three plain files, the clip is row 3 counting from 0. The list is replaced
    // after the clip went on stage, so its row has to be recognised by its file.
    list.insert(list.begin() + 3, clip);
    m().pictures.set(list);
    open();
    EXPECT_EQ(shown().listHeight, 486);
    ASSERT_EQ(shown().rows.size(), 10u);
    EXPECT_EQ(row(0).number, "01");
    EXPECT_EQ(row(9).number, "10");
    EXPECT_TRUE(row(3).onStage);
    EXPECT_TRUE(row(3).loop) << "the video on stage carries its loop controls";
    EXPECT_TRUE(row(3).dot);
    for (std::size_t i : {0u, 1u, 9u}) EXPECT_FALSE(row(i).loop || row(i).dot || row(i).onStage);

    // An image on stage: no loop room.
    m().showPicture(picture("still.png"));
    frames([&] { draw(); });
    // There are still too many rows to fit, so only the loop's 166 goes: 486 falls back to 320.
    EXPECT_EQ(shown().listHeight, 320);
    EXPECT_FALSE(std::any_of(shown().rows.begin(), shown().rows.end(), [](const auto& r) { return r.loop; }));
}

TEST_F(PictureListTest, ClicksShowOtherRowsAndTheCrossRemovesTheHoveredOne) {
    const fs::path a = picture("a.png"), b = picture("b.png", "green"), c = picture("c.png", "blue");
    m().showPicture(a);
    m().pictures.set({a, b, c});
    open();
    // The step count shows that clicking the row already on stage changes nothing that could be
    // undone.
    const std::size_t steps = m().undoSteps.get().size();
    click(row(0).centre, [&] { draw(); });
    EXPECT_EQ(m().undoSteps.get().size(), steps) << "the row on stage does nothing";
    EXPECT_TRUE(Dropdown::shared().isOpen());
    click(row(1).centre, [&] { draw(); });
    EXPECT_EQ(m().pictureIndex(), 1);
    EXPECT_TRUE(Dropdown::shared().isOpen());

    // The hovered row on stage shows the × in place of its dot; the × clears the hover, then removes it.
    h.pointer(row(1).centre);
    frames([&] { draw(); });
    EXPECT_EQ(shown().hovered, b);
    EXPECT_TRUE(row(1).remove);
    EXPECT_FALSE(row(1).dot);
    // The × is hit 17 points in from the list's right edge, at the height of its row: with the
    // edge at 900, x is 883.
    const ImVec2 cross{shown().max.x - 14 - 3, row(1).centre.y};
    click(cross, [&] { draw(); });
    EXPECT_EQ(m().pictures.get(), (std::vector<fs::path>{a, c}));
    // Once b is gone, c moves up into the row under the pointer and could be hovered in turn.
    // Moving the pointer away first makes the empty hover a clear result.
    h.pointer({10, 600});
    frames([&] { draw(); });
    EXPECT_FALSE(shown().hovered);
    EXPECT_TRUE(Dropdown::shared().isOpen());
}

TEST_F(PictureListTest, HoverPassesStraightToTheNextRowInEitherOrder) {
    const fs::path a = "/p/a.png", b = "/p/b.png";
    std::optional<fs::path> hovered = a;
    // Leaving clears the hover only if it still names the row being left. In the second order b is
    // already hovered when a reports leaving, so that late report must not wipe out b.
    PictureList::hoverChanged(hovered, a, false);  // leaving first
    PictureList::hoverChanged(hovered, b, true);
    EXPECT_EQ(hovered, b);
    hovered = a;
    PictureList::hoverChanged(hovered, b, true);  // entering first
    PictureList::hoverChanged(hovered, a, false);
    EXPECT_EQ(hovered, b);
    PictureList::hoverChanged(hovered, b, false);
    EXPECT_FALSE(hovered);
}

TEST_F(PictureListTest, DraggingTheFirstBelowTheSecond) {
    // The result is a gap between rows, counted before the dragged row is taken out. The lower
    // half of row 1 gives gap 2, so the first file lands between the second and third.
    EXPECT_EQ(PictureList::destination(1, true), 2);
    EXPECT_EQ(PictureList::destination(1, false), 1);
    const std::vector<fs::path> files = plainFiles(3);
    m().pictures.set(files);
    open();
    // Ten points below the centre is in the lower half of row 1 and still inside it, as half a row
    // is 19.
    const ImVec2 from = row(0).centre, to{row(1).centre.x, row(1).centre.y + 10};
    h.pointer(from, true);
    frames([&] { draw(); }, 2);
    // The pointer moves in six small steps with the button held and frames drawn between them, so
    // the list sees a drag and not a jump.
    for (int step = 1; step <= 6; ++step) {
        h.pointer({from.x, from.y + (to.y - from.y) * static_cast<float>(step) / 6}, true);
        frames([&] { draw(); }, 2);
    }
    h.pointer(to, false);
    frames([&] { draw(); }, 2);
    EXPECT_EQ(m().pictures.get(), (std::vector<fs::path>{files[1], files[0], files[2]}));
}

TEST_F(PictureListTest, RowsThatStartSomethingElsewhereCloseTheDropdownFirst) {
    m().pictures.set(plainFiles(1));
    open();
    // The aura is on stage here, so the entries that concern a shown picture are missing even
    // though the list holds a file.
    EXPECT_FALSE(item("Show in Folder"));
    EXPECT_FALSE(item("Back to Aura"));
    click(*item(PictureList::kAddTitle), [&] { draw(); });
    // The hook recorded false, so the dropdown had already closed when the picker was called. The
    // list grows through the test: the second false below comes from the reveal hook.
    EXPECT_EQ(openWhenActing, std::vector<bool>{false});

    const fs::path still = picture("still.png");
    m().showPicture(still);
    // Frames are drawn between closing and opening again so that the click in open() meets a
    // dropdown that has gone.
    frames([&] { draw(); }, 30);
    open();
    ASSERT_TRUE(item("Show in Folder"));
    click(*item("Show in Folder"), [&] { draw(); });
    EXPECT_EQ(revealed, std::vector<fs::path>{still});
    EXPECT_EQ(openWhenActing, (std::vector<bool>{false, false}));

    frames([&] { draw(); }, 30);
    open();
    click(*item("Back to Aura"), [&] { draw(); });
    EXPECT_FALSE(Dropdown::shared().isOpen());
    EXPECT_EQ(m().sourceKind(), SourceKind::aura);
}

TEST_F(PictureListTest, ThumbnailsComeOrLeaveTheChipColour) {
    const fs::path good = picture("good.png");
    const std::vector<fs::path> bad = plainFiles(1);
    m().pictures.set({good, bad[0]});
    open();
    // Thumbnails arrive some time after the row is first drawn, and a row shows one only once a
    // new frame is drawn. The wait ends as soon as it comes and gives up after 300 rounds of 10
    // ms, about three seconds.
    for (int i = 0; i < 300 && !row(0).thumb; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        frame();
    }
    EXPECT_TRUE(row(0).thumb);
    frames([&] { draw(); }, 20);
    EXPECT_FALSE(row(1).thumb) << "a failed thumbnail keeps the chip colour";
}

}  // namespace
}  // namespace tessaron
