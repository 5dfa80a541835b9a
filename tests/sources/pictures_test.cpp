// The picture list on the central model with real picture and video files: showing a picture, dropping
// pictures, removing and moving them, going back to the Aura, the next picture, opening it ahead on the
// worker and the automatic cut to it.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/app_model_fixture.h"
#include "platform/store/defaults.h"
#include "stage/media_source.h"
#include "testkit/media_files.h"
#include "testkit/waits.h"

namespace tessaron {
namespace {

using Path = std::filesystem::path;
using Paths = std::vector<Path>;
using testkit::drainUntil;

class PicturesTest : public AppModelTest {
protected:
    ~PicturesTest() override {
        // An opening ahead still under way reports back before the model goes.
        if (model) drainUntil([&] { return !model->openingNext; }, 60);
    }
    // A small still of one colour.
    Path picture(const std::string& name, const std::string& colour = "red") {
        const Path file = xdg.home() / name;
        EXPECT_TRUE(testkit::runFfmpeg("-f lavfi -i color=c=" + colour + ":s=16x16 -frames:v 1 " +
                                       testkit::shellQuoted(file)));
        return file;
    }
    // A short playable video.
    Path video(const std::string& name) {
        const Path file = xdg.home() / name;
        EXPECT_TRUE(testkit::runFfmpeg("-f lavfi -i color=c=blue:s=16x16:d=0.5 -pix_fmt yuv420p " +
                                       testkit::shellQuoted(file)));
        return file;
    }
    // Services whose opener counts what it opens.
    AppServices counting() {
        AppServices s = services();
        s.openMedia = [opened = m_opened](const Path& file) {
            ++*opened;
            return openStageMedia(file);
        };
        return s;
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const AppModel::Snapshot& step : model->undoSteps.get()) out.push_back(step.label);
        return out;
    }
    Path shown() const { return model->media.get() ? model->media.get()->url() : Path(); }
    // Waits for the opening ahead to come back.
    void settle() {
        ASSERT_TRUE(drainUntil([&] { return !model->openingNext; }, 60));
    }

    std::shared_ptr<std::atomic<int>> m_opened = std::make_shared<std::atomic<int>>(0);
};

TEST_F(PicturesTest, ShowingAPicture) {
    start();
    const Path a = picture("a.png");
    std::filesystem::create_directories(xdg.home() / "sub");
    const std::string spelled = (xdg.home() / "sub" / ".." / "a.png").string();

    // Files that do not open change nothing but the message line, a video that does not play included.
    testkit::writeText(xdg.home() / "broken.png", "not a picture");
    testkit::writeText(xdg.home() / "broken.mp4", "not a video");
    const Stack before = model->stack.get();
    for (const char* name : {"broken.png", "broken.mp4"}) {
        model->showPicture(xdg.home() / name);
        EXPECT_EQ(model->message.get(), "Couldn't open " + std::string(name) + ".");
        EXPECT_TRUE(model->pictures.get().empty());
        EXPECT_FALSE(model->media.get());
        EXPECT_EQ(model->stack.get(), before);
        EXPECT_TRUE(model->undoSteps.get().empty());
    }
    wait(4.1);
    EXPECT_EQ(model->message.get(), std::nullopt);

    model->message.set(std::string("a hint"));
    model->showPicture(spelled);
    EXPECT_EQ(model->pictures.get(), Paths{a});  // listed in standard form
    EXPECT_EQ(store().get(settings::pictures), std::vector<std::string>{a.string()});
    EXPECT_EQ(model->stack.get().source.kind, SourceKind::picture);
    EXPECT_EQ(model->stack.get().source.mediaPath, spelled);  // the stack keeps the path as given
    EXPECT_EQ(shown(), Path(spelled));
    EXPECT_EQ(model->message.get(), std::nullopt);
    EXPECT_EQ(labels(), std::vector<std::string>{"Change Picture"});
    EXPECT_EQ(model->pictureIndex(), 0);

    // The picture on stage again: a new source and a new step.
    const std::shared_ptr<MediaSource> first = model->media.get();
    model->showPicture(a);
    EXPECT_NE(model->media.get(), first);
    EXPECT_EQ(labels(), (std::vector<std::string>{"Change Picture", "Change Picture"}));

    // A video that plays is shown like a still.
    const Path clip = video("clip.mp4");
    model->showPicture(clip);
    ASSERT_TRUE(model->media.get());
    EXPECT_EQ(model->media.get()->kind(), MediaSource::Kind::video);
    EXPECT_EQ(model->pictureIndex(), 1);
}

TEST_F(PicturesTest, DroppedPicturesShowTheFirstNewElseTheFirstDropped) {
    start();
    const Path a = picture("a.png"), b = picture("b.png"), c = picture("c.png");
    model->openGathered({a, b}, false);
    EXPECT_EQ(model->pictures.get(), (Paths{a, b}));
    EXPECT_EQ(shown(), a);
    EXPECT_EQ(model->message.get(), "2 pictures in the list.");

    model->openGathered({b}, false);  // already listed
    EXPECT_EQ(shown(), b);
    EXPECT_EQ(model->pictures.get(), (Paths{a, b}));

    model->openGathered({a, c}, false);  // the first new one
    EXPECT_EQ(shown(), c);
    EXPECT_EQ(model->pictures.get(), (Paths{a, b, c}));
    EXPECT_EQ(model->stack.get().source.mediaPath, c.string());
}

TEST_F(PicturesTest, RemovingPictures) {
    start();
    const Path a = picture("a.png"), b = picture("b.png"), c = picture("c.png");
    model->addPictures({a, b, c});
    model->showPicture(c);

    model->upNext = openStageMedia(a);
    model->removePicture(2);  // the picture on stage, last of the list: the new last one shows
    EXPECT_EQ(model->pictures.get(), (Paths{a, b}));
    EXPECT_EQ(shown(), b);
    EXPECT_FALSE(model->upNext);

    const std::size_t steps = model->undoSteps.get().size();
    const Stack stackBefore = model->stack.get();
    model->upNext = openStageMedia(a);
    model->removePicture(0);  // not on stage: only the list changes
    EXPECT_EQ(model->pictures.get(), Paths{b});
    EXPECT_EQ(store().get(settings::pictures), std::vector<std::string>{b.string()});
    EXPECT_EQ(shown(), b);
    EXPECT_EQ(model->stack.get(), stackBefore);
    EXPECT_EQ(model->undoSteps.get().size(), steps);
    EXPECT_FALSE(model->upNext);

    for (std::int64_t outside : {-1, 1, 7}) model->removePicture(outside);
    EXPECT_EQ(model->pictures.get(), Paths{b});

    model->removePicture(0);  // the only one: back to the Aura
    EXPECT_TRUE(model->pictures.get().empty());
    EXPECT_FALSE(model->media.get());
    EXPECT_EQ(model->stack.get().source.kind, SourceKind::aura);
    EXPECT_EQ(model->stack.get().source.mediaPath, std::nullopt);
    EXPECT_EQ(labels().back(), "Back to Aura");
    EXPECT_EQ(model->undoSteps.get().size(), steps + 1);

    // A neighbour whose file went: its name on the message line, the removed picture stays on stage.
    model->addPictures({a, b});
    model->showPicture(b);
    std::filesystem::remove(a);
    model->removePicture(1);
    EXPECT_EQ(model->message.get(), "a.png isn't there any more.");
    EXPECT_EQ(model->pictures.get(), Paths{a});
}

TEST_F(PicturesTest, SteppingGoesThroughTheListFromThePictureOnStage) {
    start();
    const Path a = picture("a.png"), b = picture("b.png"), outside = picture("outside.png");
    model->addPictures({a, b});
    model->stepPicture(-1);  // none of the list on stage: back shows the last
    EXPECT_EQ(shown(), b);
    for (const Path& expected : {a, b, a}) {
        model->stepPicture(1);
        EXPECT_EQ(shown(), expected);
    }
    model->showPicture(outside);  // listed at the end: [a, b, outside]
    model->stepPicture(1);
    EXPECT_EQ(shown(), a);
    EXPECT_EQ(labels().size(), 6u);
}

TEST_F(PicturesTest, SteppingPassesOverAFileThatFailedToOpen) {
    start();
    const Path a = picture("a.png"), broken = touch("broken.png"), c = picture("c.png");
    model->addPictures({a, broken, c});
    model->showPicture(a);
    // The step that meets it says so and stays; it is passed over from then on, both ways.
    model->stepPicture(1);
    EXPECT_EQ(shown(), a);
    EXPECT_EQ(model->message.get(), "Couldn't open broken.png.");
    model->stepPicture(1);
    EXPECT_EQ(shown(), c);
    model->stepPicture(-1);
    EXPECT_EQ(shown(), a);
    // Mended, it opens when shown by itself and is stepped onto again.
    std::filesystem::copy_file(c, broken, std::filesystem::copy_options::overwrite_existing);
    model->showPicture(broken);
    EXPECT_EQ(shown(), broken);
    model->stepPicture(-1);
    model->stepPicture(1);
    EXPECT_EQ(shown(), broken);
    // Every other file failing, the step still tries the one it meets.
    std::filesystem::resize_file(a, 0);
    std::filesystem::resize_file(c, 0);
    model->stepPicture(1);
    model->stepPicture(1);
    EXPECT_EQ(shown(), broken);
    EXPECT_EQ(model->message.get(), "Couldn't open a.png.");
}

TEST_F(PicturesTest, MovingPictures) {
    start();
    const Path a = touch("a.png"), b = touch("b.png"), c = touch("c.png"), d = touch("d.png");
    struct Case {
        std::set<std::int64_t> from;
        std::int64_t to;
        Paths result;
    };
    for (const Case& m :
         {Case{{0, 2}, 4, {b, d, a, c}}, Case{{3}, 0, {d, a, b, c}}, Case{{1, 2}, 1, {a, b, c, d}},
          Case{{0}, 2, {b, a, c, d}}, Case{{9}, 0, {a, b, c, d}}}) {
        model->pictures.set({a, b, c, d});
        model->upNext = nullptr;
        model->movePictures(m.from, m.to);
        EXPECT_EQ(model->pictures.get(), m.result) << "to " << m.to;
    }
    model->pictures.set({a, b, c, d});
    model->movePictures({0, 2}, 4);
    std::vector<std::string> stored;
    for (const Path& p : {b, d, a, c}) stored.push_back(p.string());
    EXPECT_EQ(store().get(settings::pictures), stored);
}

TEST_F(PicturesTest, SavingKeepsThePathsMissingSinceStartUp) {
    const Path a = touch("a.png"), b = touch("b.png");
    const std::string gone = (xdg.home() / "unplugged" / "c.png").string();
    store().set(settings::pictures, std::vector<std::string>{a.string(), gone});
    start();
    EXPECT_EQ(model->pictures.get(), Paths{a});
    EXPECT_EQ(model->picturesAway, std::vector<std::string>{gone});
    EXPECT_EQ(model->addPictures({a}), std::nullopt);
    EXPECT_EQ(model->addPictures({b}), 1);
    EXPECT_EQ(store().get(settings::pictures), (std::vector<std::string>{a.string(), b.string(), gone}));
}

TEST_F(PicturesTest, BackToAura) {
    start();
    model->backToAura();  // nothing open, no path
    EXPECT_TRUE(model->undoSteps.get().empty());

    model->stack.modify([](Stack& s) {
        s.source.kind = SourceKind::space;
        s.source.mediaPath = "/nowhere/old.png";
    });
    model->backToAura();
    EXPECT_EQ(model->stack.get().source.kind, SourceKind::space);
    EXPECT_EQ(model->stack.get().source.mediaPath, std::nullopt);
    EXPECT_EQ(labels(), std::vector<std::string>{"Back to Aura"});
}

TEST_F(PicturesTest, TheNextPicture) {
    start(counting());
    const Path a = picture("a.png"), b = picture("b.png"), outside = picture("outside.png");
    model->addPictures({a});
    EXPECT_EQ(model->nextPictureURL(), std::nullopt);  // one picture has none

    model->addPictures({b});
    EXPECT_EQ(model->nextPictureURL(), a);  // nothing of the list on stage: the first
    model->showPicture(b);
    EXPECT_EQ(model->nextPictureURL(), a);  // of the second of two, the first
    model->showPicture(a);
    EXPECT_EQ(model->nextPictureURL(), b);

    // The picture on stage outside the list.
    model->media.set(openStageMedia(outside));
    EXPECT_EQ(model->pictureIndex(), std::nullopt);
    EXPECT_EQ(model->nextPictureURL(), a);

    // Files that failed ahead are passed over; when all failed, one is still given, and not opened.
    model->unopenable.insert(a);
    EXPECT_EQ(model->nextPictureURL(), b);
    model->unopenable.insert(b);
    EXPECT_TRUE(model->nextPictureURL());
    const int opened = *m_opened;
    model->preloadNext();
    EXPECT_FALSE(model->openingNext);
    EXPECT_EQ(*m_opened, opened);
    EXPECT_FALSE(model->upNext);
}

TEST_F(PicturesTest, OpeningTheNextPictureAhead) {
    start(counting());
    const Path a = picture("a.png"), b = picture("b.png"), c = picture("c.png");
    testkit::writeText(xdg.home() / "bad.png", "not a picture");
    const Path bad = xdg.home() / "bad.png";
    model->addPictures({a, b});
    model->showPicture(a);
    const int shownByHand = *m_opened;

    model->preloadNext();
    EXPECT_EQ(model->openingNext, b);
    model->preloadNext();  // the same file again: nothing more
    settle();
    EXPECT_EQ(*m_opened, shownByHand + 1);
    ASSERT_TRUE(model->upNext);
    EXPECT_EQ(model->upNext->url(), b);

    // A file that does not open lands in unopenable; nothing waits for it.
    model->pictures.set({a, bad});
    model->preloadNext();
    EXPECT_FALSE(model->upNext);  // a new opening drops the last one
    settle();
    EXPECT_TRUE(model->unopenable.count(bad));
    EXPECT_FALSE(model->upNext);

    // A result that comes back after the next picture changed (c was next, now b is) and the newer
    // opening started is dropped; the newer one's is taken.
    model->pictures.set({a, b, c});
    model->openingNext = b;
    model->nextPictureOpened(c, openStageMedia(c));
    EXPECT_EQ(model->openingNext, b);
    EXPECT_FALSE(model->upNext);
    model->nextPictureOpened(b, openStageMedia(b));
    EXPECT_FALSE(model->openingNext);
    ASSERT_TRUE(model->upNext);
    EXPECT_EQ(model->upNext->url(), b);
}

TEST_F(PicturesTest, TheCutSwapsInTheNextPictureWithoutAStep) {
    start();
    const Path a = picture("a.png"), b = picture("b.png"), c = picture("c.png");
    model->addPictures({a, b, c});
    model->cutToNext(0.5, 10);  // nothing ahead: nothing happens
    EXPECT_EQ(model->lastCut, 0);

    model->showPicture(a);
    model->preloadNext();
    settle();
    ASSERT_TRUE(model->upNext);
    const std::vector<std::string> steps = labels();
    const Stack stackBefore = model->stack.get();

    model->cutToNext(0.75, 42);
    EXPECT_EQ(shown(), b);
    EXPECT_EQ(model->lastCut, 42);
    EXPECT_EQ(model->pendingDissolve, 0.75);
    EXPECT_EQ(labels(), steps);
    EXPECT_EQ(model->stack.get(), stackBefore);  // still names the picture shown by hand
    EXPECT_EQ(model->pictureIndex(), 1);
    EXPECT_EQ(model->openingNext, c);  // the following one opens ahead
    settle();
    ASSERT_TRUE(model->upNext);
    EXPECT_EQ(model->upNext->url(), c);

    // An opened picture that is no longer the next one is not cut to.
    model->movePictures({2}, 0);  // [c, a, b]: after b comes c, but moving dropped what was ahead
    EXPECT_FALSE(model->upNext);
    model->upNext = openStageMedia(a);
    model->cutToNext(0.75, 50);
    EXPECT_EQ(shown(), b);
    EXPECT_EQ(model->lastCut, 42);
}

}  // namespace
}  // namespace tessaron
