// Running the export queue on the central model: the queue list's edits of the waiting requests and
// closing the card from its setup.
#include <gtest/gtest.h>

#include "export_app_fixture.h"

namespace tessaron {
namespace {

class ExportRunTest : public ExportAppTest {
protected:
    // A waiting request titled `title`.
    ExportRequest waiting(std::string title) {
        ExportRequest r;
        r.title = std::move(title);
        return r;
    }
    std::vector<std::string> queueTitles() const {
        std::vector<std::string> titles;
        for (const ExportRequest& r : model->exportQueue.get()) titles.push_back(r.title);
        return titles;
    }
};

TEST_F(ExportRunTest, RemovingAWaitingRequestLowersTheRound) {
    begin();
    const ExportRequest a = waiting("A"), b = waiting("B");
    model->exportQueue.set({a});
    model->exportRound.set({1, 3});
    model->removeQueuedExport(b.id);  // not waiting: nothing
    EXPECT_EQ(model->exportRound.get(), (std::pair<std::int64_t, std::int64_t>{1, 3}));
    model->removeQueuedExport(a.id);
    EXPECT_TRUE(model->exportQueue.get().empty());
    EXPECT_EQ(model->exportRound.get(), (std::pair<std::int64_t, std::int64_t>{1, 2}));

    // The total never drops below the exports done.
    model->exportQueue.set({a});
    model->exportRound.set({2, 2});
    model->removeQueuedExport(a.id);
    EXPECT_EQ(model->exportRound.get(), (std::pair<std::int64_t, std::int64_t>{2, 2}));
}

TEST_F(ExportRunTest, MovingAWaitingRequestSwapsItWithItsNeighbour) {
    begin();
    const ExportRequest a = waiting("A"), b = waiting("B"), c = waiting("C");
    struct Case {
        const char* name;
        Uuid id;
        std::int64_t offset;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"first one earlier", a.id, -1, {"A", "B", "C"}}, {"last one later", c.id, 1, {"A", "B", "C"}},
        {"two places", a.id, 2, {"C", "B", "A"}},         {"not waiting", Uuid::random(), 1, {"A", "B", "C"}},
        {"first one later", a.id, 1, {"B", "A", "C"}},    {"last one earlier", c.id, -1, {"A", "C", "B"}},
    };
    for (const Case& k : cases) {
        model->exportQueue.set({a, b, c});
        model->exportRound.set({0, 3});
        model->moveQueuedExport(k.id, k.offset);
        EXPECT_EQ(queueTitles(), k.after) << k.name;
        EXPECT_EQ(model->exportRound.get(), (std::pair<std::int64_t, std::int64_t>{0, 3})) << k.name;
    }
}

TEST_F(ExportRunTest, ClosingTheSetupKeepsTheChoicesStopsThePartAndGivesTheSongBack) {
    begin();
    fake->playing = true;
    fake->time = 42;
    model->openExport();
    ASSERT_TRUE(model->exportStage.get());
    EXPECT_FALSE(fake->playing);
    model->setExportPart(0.25, 0.5);
    model->togglePartPlay();
    ASSERT_TRUE(model->playingPart.get());
    EXPECT_TRUE(fake->playing);

    model->closeExportSetup();
    EXPECT_FALSE(model->exportStage.get());
    EXPECT_FALSE(model->playingPart.get());
    EXPECT_EQ(fake->time, 42);
    EXPECT_TRUE(fake->playing);
    EXPECT_FALSE(model->exportResume);
    EXPECT_EQ(model->exportSongSetups.at(song).part, (StoredPair{0.25, 0.5}));

    // A paused song stays paused, and a card in another stage is not closed here.
    fake->playing = false;
    model->openExport();
    model->togglePartPlay();
    model->closeExportSetup();
    EXPECT_FALSE(fake->playing);
    model->exportStage.set(AppModel::ExportStage{AppModel::ExportStage::Kind::done, nullptr, ExportBatch{}});
    model->closeExportSetup();
    EXPECT_TRUE(model->exportStage.get());
}

}  // namespace
}  // namespace tessaron
