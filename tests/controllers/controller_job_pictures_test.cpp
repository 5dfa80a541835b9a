// Controller jobs as they are shown: explanations, families' titles and colours, and the dot pictures
// with the converters they are made by.
#include <gtest/gtest.h>

#include "controllers/controller_job.h"

namespace tessaron {
namespace {

using Job = ControllerJob;
using K = ControllerJob::Kind;
using PictureFamily = ControllerJob::Family;

// Makes one job of every kind, all asked for with number 3, so that a test can hold a rule against
// the whole range of kinds. The tests set such sweeps beside exact samples: wording, colours,
// picture sizes and single rows. Pictures are compared either as dot rows or as text through
// text(), where X is a lit dot. The flag passed to explanation() chooses the dial wording, and the
// one passed to dotRows() the lit picture.
std::vector<Job> everyJob() {
    std::vector<Job> jobs;
    for (int k = 0; k < Job::kindCount; ++k) jobs.emplace_back(static_cast<K>(k), 3);
    return jobs;
}

// The picture as text rows, for readable failures.
std::vector<std::string> text(const Job::DotRows& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) {
        std::string line;
        for (const bool lit : row) line += lit ? 'X' : '.';
        out.push_back(line);
    }
    return out;
}

TEST(ControllerJobPictures, OnlyACardReadsDifferentlyOnADial) {
    EXPECT_EQ(Job::card(3).explanation(true), "How much of a card on the layer on show comes through.");
    EXPECT_EQ(Job::card(3).explanation(false), "Turns a card on the layer on show on or off.");
    for (const Job& job : everyJob()) {
        EXPECT_FALSE(job.explanation(false).empty());
        // An explanation speaks of the kind, not of one job: the 3 that everyJob() passes in must
        // not turn up in the words.
        EXPECT_EQ(job.explanation(false).find('3'), std::string::npos) << job.title();
        if (job.kind() != K::card) {
            EXPECT_EQ(job.explanation(true), job.explanation(false)) << job.title();
        }
    }
    EXPECT_EQ(Job(K::nextPadSet).explanation(false),
              "Switches this controller to its next pad set. Its screen says which.");
}

TEST(ControllerJobPictures, FamiliesInOrderWithTitlesAndColours) {
    EXPECT_EQ(allFamilies().front(), PictureFamily::scenes);
    EXPECT_EQ(allFamilies().back(), PictureFamily::padSets);
    EXPECT_EQ(Job(K::nextPadSet).family(), PictureFamily::padSets);
    EXPECT_EQ(Job(K::glideLength).family(), PictureFamily::scenes);
    EXPECT_STREQ(familyTitle(PictureFamily::holds), "Held while pressed");
    EXPECT_STREQ(familyTitle(PictureFamily::masters), "Intensity and master");
    EXPECT_EQ(familyRGB(PictureFamily::scenes), RGB::bytes(138, 124, 240));
    EXPECT_EQ(familyRGB(PictureFamily::padSets), RGB::bytes(224, 122, 180));
}

TEST(ControllerJobPictures, NumberedPicturesClampTheirDigit) {
    const std::vector<std::string> nine = digitDotRows(9);
    // The digit drawn is held between 0 and 9, so scene 12 shows a 9 and -4 shows a 0.
    EXPECT_EQ(text(Job::scene(12).dotRows(false)), nine);
    EXPECT_EQ(digitDotRows(-4), digitDotRows(0));
    ASSERT_EQ(nine.size(), 7u);
    for (const std::string& row : nine) EXPECT_EQ(row.size(), 5u);

    // A layer's bar stands over its digit, a solo's under it.
    std::vector<std::string> layer{".XXX.", "....."};
    for (const std::string& row : digitDotRows(0)) layer.push_back(row);
    EXPECT_EQ(text(Job::layer(0).dotRows(false)), layer);
    const auto solo = text(Job::solo(4).dotRows(false));
    ASSERT_EQ(solo.size(), 9u);
    EXPECT_EQ(solo.back(), ".XXX.");

    struct Size {
        Job job;
        std::size_t rows, columns;
    };
    // Checking the length of each row as well as their number shows that the picture is a full
    // rectangle. A layer's mix takes 11 rows, two more than the nine of a layer.
    for (const Size& size : {Size{Job::layerMix(2), 11, 5}, Size{Job(K::nudgeOn), 7, 4},
                             Size{Job(K::tap), 7, 7}, Size{Job(K::freeze), 12, 12}}) {
        const auto rows = size.job.dotRows(false);
        ASSERT_EQ(rows.size(), size.rows) << size.job.title();
        for (const auto& row : rows) EXPECT_EQ(row.size(), size.columns) << size.job.title();
    }
}

TEST(ControllerJobPictures, LitChangesFivePicturesOnly) {
    // Playing shows two bars: columns 3, 4, 7 and 8 of every inner row.
    const auto play = text(Job(K::play).dotRows(true));
    EXPECT_EQ(play[1], "...XX..XX...");
    EXPECT_EQ(play[10], "...XX..XX...");
    for (const Job& job : everyJob()) {
        const bool changes = job.kind() == K::freeze || job.kind() == K::blackout ||
                             job.kind() == K::bypass || job.kind() == K::play || job.kind() == K::loop;
        // The comparison works both ways: the five kinds must differ when lit, and the others must
        // not.
        EXPECT_EQ(job.dotRows(true) != job.dotRows(false), changes) << job.title();
        EXPECT_FALSE(job.dotRows(false).empty()) << job.title();
    }
}

TEST(ControllerJobPictures, ConvertersReadTextAndMasks) {
    // Only a capital X lights a dot; the small x stays dark. An empty string makes an empty row,
    // so rows may differ in length.
    EXPECT_EQ(dotMatrix({"X.x", ""}), (Job::DotRows{{true, false, false}, {}}));
    // 0x801 has bits 0 and 11 set, which light the two ends of a row of twelve. A mask of 0 still
    // gives twelve dark dots.
    EXPECT_EQ(text(dotMaskRows({0x801, 0x000})), (std::vector<std::string>{"X..........X", "............"}));
}

TEST(ControllerJobPictures, GroupPicturesStandForEveryNumber) {
    // The number plays no part, and neither does the difference between a card and its solo, or
    // between a layer and its mix.
    EXPECT_EQ(Job::solo(4).groupDots(), Job::card(1).groupDots());
    EXPECT_EQ(Job::layerMix(2).groupDots(), Job::layer(9).groupDots());
    // A job without a number stands for itself, so its group picture is its own unlit one.
    EXPECT_EQ(Job(K::tap).groupDots(), Job(K::tap).dotRows(false));
    EXPECT_EQ(text(Job::scene(5).groupDots()),
              (std::vector<std::string>{"X.X.X.X", "X.X.X.X", ".......", ".......", ".......", "X.X.X.X",
                                        "X.X.X.X"}));
    EXPECT_NE(Job::picture(1).groupDots(), Job::scene(1).groupDots());
}

}  // namespace
}  // namespace tessaron
