// Adding, removing and moving media layers, pointing one at another file, and the pictures the stage
// draws for them, on the editing fixture's look (one aura media layer with a swirl card).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "editing_fixture.h"
#include "platform/gl/offscreen_context.h"
#include "platform/media/png_file.h"
#include "sources/open_panel.h"
#include "stage/media_source.h"

namespace tessaron {
namespace {

// Drives the app model through its media layer calls and checks the stack, the shelves, the shown
// layer and the undo labels afterwards. The tests need a started model before the fake panel goes
// in. A panel request is then held back until the test answers it, so edits can come between
// question and answer. A second fixture builds on the first, adds a GL context and real PNG files,
// and asks the model for layer textures while counting how often a file is opened.
class MediaLayersTest : public EditingTest {
protected:
    // The panel stands in for the desktop's: it keeps the request and answers when the test says so.
    void fakePanel() {
        // The callback is stored and not run here, so nothing is added or changed until choose()
        // is called. This writes to the model, so a model must exist first.
        model->mediaPanel = [this](const OpenPanelRequest& request,
                                   std::function<void(std::vector<Path>)> done) {
            ++panels;
            asked = request;
            answer = std::move(done);
        };
    }
    void choose(std::vector<AppModel::Path> paths) {
        // An ASSERT leaves only this helper, not the test that called it, so the checks after
        // choose() still run when no panel was waiting.
        ASSERT_TRUE(answer) << "no panel is showing";
        // The exchange empties `answer` before the callback runs, so one panel can be answered
        // only once, and a callback that opened another panel would not have its new answer wiped.
        std::exchange(answer, {})(std::move(paths));
    }
    void addGrounds(int count) {
        // Goes through the model's own call, so each layer that is added leaves an undo label and
        // becomes the shown layer. Tests that care about either reset it afterwards.
        for (int i = 0; i < count; ++i) model->addMediaLayer(SourceKind::ground);
    }
    // Returns a copy, so a list taken before an edit still holds the old order and values for
    // comparison.
    std::vector<MediaLayer> upper() const { return model->stack.get().upper; }

    using Path = AppModel::Path;
    int panels = 0;
    OpenPanelRequest asked;
    // Empty while no panel is waiting for an answer.
    std::function<void(std::vector<Path>)> answer;
};

TEST_F(MediaLayersTest, AddingStopsAtThreeLayersAndRefusesWhatIsNoPictureOrVideo) {
    startWithLook();
    fakePanel();
    const std::string dawn = touch("Dawn.mov"), notes = touch("notes.txt");

    // A cancelled panel and a file that is neither picture nor video leave no trace.
    model->addLayerButton();
    EXPECT_EQ(asked.acceptLabel, "Add layer");
    EXPECT_EQ(asked.title, "Pick a video or image to lay over the layers under it");
    EXPECT_FALSE(asked.multiple);
    for (const char* pattern : {"*.mov", "*.MP4", "*.png", "*.heic"}) {
        // The comparison is exact, so "*.MP4" passes only if the upper-case pattern is itself in
        // the list.
        EXPECT_NE(std::find(asked.patterns.begin(), asked.patterns.end(), pattern), asked.patterns.end())
            << pattern;
    }
    // An empty list is how a cancelled panel answers.
    choose({});
    model->addPictureLayer(notes);
    EXPECT_EQ(upper().size(), 1u);
    EXPECT_TRUE(labels().empty());
    EXPECT_FALSE(model->pendingSave);

    addGrounds(2);
    ASSERT_EQ(upper().size(), 3u);
    // Taken at the limit: the fixture's layer plus two grounds make three. The refused calls below
    // must leave this count as it is, so a refusal may not record an empty step.
    const std::size_t steps = labels().size();
    model->addLayerButton();
    EXPECT_EQ(panels, 1) << "no panel at the limit";
    // The picture kind is left out because this call refuses it below the limit too, so it would
    // prove nothing about the limit. addPictureLayer covers pictures.
    for (SourceKind kind : {SourceKind::ground, SourceKind::aura, SourceKind::space})
        model->addMediaLayer(kind);
    model->addPictureLayer(dawn);
    EXPECT_EQ(upper().size(), 3u);
    EXPECT_EQ(labels().size(), steps);
}

TEST_F(MediaLayersTest, AnAnswerAfterTheLimitWasReachedAddsNothing) {
    startWithLook();
    fakePanel();
    model->addLayerButton();
    // The panel opened with one layer in the stack, and these two fill it to three before the
    // answer comes. A check made only when the panel opens would let a fourth layer in.
    addGrounds(2);
    const std::size_t steps = labels().size();
    choose({touch("Dawn.mov")});
    EXPECT_EQ(upper().size(), 3u);
    EXPECT_EQ(labels().size(), steps);
}

TEST_F(MediaLayersTest, NewLayersStartFromTheDefaultsAndAreShown) {
    startWithLook();
    fakePanel();
    model->addMediaLayer(SourceKind::picture);  // pictures come from a file
    EXPECT_EQ(upper().size(), 1u);

    model->addMediaLayer(SourceKind::ground);
    ASSERT_EQ(upper().size(), 2u);
    const MediaLayer ground = upper().back();
    SourceSettings expected;
    expected.kind = SourceKind::ground;
    EXPECT_EQ(ground.source, expected);
    MediaLayer defaults(expected);
    // A new layer gets an id of its own, so it is copied over before the comparison. All other
    // fields then have to match a default layer.
    defaults.id = ground.id;
    EXPECT_EQ(ground, defaults);
    // A single label also shows that the refused picture call above left no step.
    EXPECT_EQ(labels(), std::vector<std::string>{"Add Layer"});
    EXPECT_EQ(lastKey(), "none");
    EXPECT_EQ(model->shownLayer.get(), LayerRef::upper(ground.id));
    EXPECT_EQ(model->book.get().scope, ground.id.text());
    EXPECT_TRUE(model->savingInto.get());
    EXPECT_TRUE(model->pendingSave);

    const std::string dawn = touch("Dawn.mov");
    model->addLayerButton();
    choose({dawn});
    ASSERT_EQ(upper().size(), 3u);
    expected.kind = SourceKind::picture;
    expected.mediaPath = dawn;
    EXPECT_EQ(upper().back().source, expected);
    EXPECT_EQ(model->shownLayer.get(), LayerRef::upper(upper().back().id));
}

TEST_F(MediaLayersTest, EachAuraStepsAThirdOnFromTheLastAura) {
    startWithLook();
    model->stack.modify([](Stack& s) {
        // The fixture's layer is an aura too. Without it the stack's own source is the only aura
        // to step on from.
        s.upper.clear();
        s.source.kind = SourceKind::aura;
        s.source.hue = 0.9;
    });
    model->addMediaLayer(SourceKind::aura);
    model->addMediaLayer(SourceKind::ground);  // not an aura: it gives no hue
    model->addMediaLayer(SourceKind::aura);
    ASSERT_EQ(upper().size(), 3u);
    // Hues wrap at 1: 0.9 + 0.3333 = 1.2333, which becomes 0.2333. The next aura gets 0.5667. Had
    // the ground's hue of 0 been taken as the start, it would get 0.3333 instead.
    const double first = 0.9 + 1.0 / 3.0 - 1.0;
    EXPECT_NEAR(upper()[0].source.hue, first, 1e-12);
    EXPECT_EQ(upper()[1].source.hue, 0.0);
    EXPECT_NEAR(upper()[2].source.hue, first + 1.0 / 3.0, 1e-12);

    // With no aura anywhere the hue is 0.
    model->stack.modify([](Stack& s) {
        s.upper.clear();
        // The hue of 0.9 is still stored in this source, so a result of 0 shows that the kind
        // decides and not a leftover hue.
        s.source.kind = SourceKind::ground;
    });
    model->addMediaLayer(SourceKind::aura);
    EXPECT_EQ(upper().at(0).source.hue, 0.0);
}

TEST_F(MediaLayersTest, RemovingTheShownLayerFallsBackToTheMixOrTheBase) {
    struct Case {
        const char* name;
        int moreLayers;    // ground layers added after the fixture's one
        bool emptyMix;     // the mix holds no card
        bool showRemoved;  // the removed layer is shown (else base is)
        LayerRef::Case shown;
    };
    // A removed layer that was shown gives way to the mix if another media layer or a mix card
    // remains, otherwise to the base. If the base was shown, it stays. In the second case the mix
    // is cleared and no media layer is left, so the base is the only choice.
    for (const Case& c : {Case{"another layer left", 1, true, true, LayerRef::Case::all},
                          Case{"the only layer, empty mix", 0, true, true, LayerRef::Case::base},
                          Case{"the only layer, a mix card", 0, false, true, LayerRef::Case::all},
                          Case{"base shown", 1, true, false, LayerRef::Case::base},
                          Case{"base shown, last layer", 0, false, false, LayerRef::Case::base}}) {
        startWithLook();
        if (c.emptyMix) model->stack.modify([](Stack& s) { s.finish.clear(); });
        addGrounds(c.moreLayers);
        // Set after addGrounds, since adding a layer shows it and would override the choice.
        model->shownLayer.set(c.showRemoved ? LayerRef::upper(mediaID) : LayerRef::base());
        model->removeMediaLayer(mediaID);
        EXPECT_EQ(model->shownLayer.get().which, c.shown) << c.name;
        // The book's scope has to move along with the shown layer, or it would still name the
        // removed layer's shelf.
        EXPECT_EQ(model->book.get().scope, model->shownLayer.get().key()) << c.name;
    }
}

TEST_F(MediaLayersTest, RemovingALayerTakesItsCardsStateAndShelfAndUndoBringsThemBack) {
    startWithLook();
    const std::string dawn = touch("Dawn.mov");
    model->setMediaFile(mediaID, dawn);
    // Drops the step of the file change, so the labels checked later come from the removal alone.
    model->undoSteps.set({});
    const std::string shelf = mediaID.text();
    model->book.modify([&](SceneBook& b) {
        // A layer's shelf is keyed by the text of its id. The marker below names the same shelf,
        // to show that it outlives the shelf.
        b.shelves[shelf].scenes[2] = SavedScene{model->stack.get()};
        b.markers["song.mp3"] = {Marker{Uuid::random(), 4.0, 2, shelf}};
    });
    // The swirl card sits on the layer to be removed and the halftone card does not, so just the
    // first may leave the set.
    model->expandedLayers.set({swirlID, halftoneID});
    model->expandedLayer.set(swirlID);
    model->soloLayer.set(swirlID);
    const Stack before = model->stack.get();
    const SceneBook bookBefore = model->book.get();

    model->removeMediaLayer(mediaID);
    EXPECT_TRUE(upper().empty());
    EXPECT_FALSE(model->book.get().shelves.count(shelf));
    EXPECT_EQ(model->book.get().markers, bookBefore.markers);  // markers are left alone
    EXPECT_EQ(model->expandedLayers.get(), std::set<Uuid>{halftoneID});
    EXPECT_FALSE(model->expandedLayer.get());
    EXPECT_FALSE(model->soloLayer.get());
    EXPECT_EQ(labels(), std::vector<std::string>{"Remove Layer"});
    // The notice names the layer by its file, without the extension.
    EXPECT_EQ(model->notice.get(), std::optional<std::string>("Removed Dawn"));

    model->undo();
    // Equality covers the ids as well, so mediaID is valid again for the second removal below.
    EXPECT_EQ(model->stack.get(), before);
    EXPECT_EQ(model->book.get().shelves.at(shelf), bookBefore.shelves.at(shelf));

    // A focus or solo on a card of another layer stays.
    model->expandedLayer.set(halftoneID);
    model->soloLayer.set(grainID);
    model->removeMediaLayer(mediaID);
    EXPECT_EQ(model->expandedLayer.get(), std::optional(halftoneID));
    EXPECT_EQ(model->soloLayer.get(), std::optional(grainID));

    // An id no media layer has leaves no trace.
    const std::size_t steps = labels().size();
    model->removeMediaLayer(Uuid::random());
    EXPECT_EQ(labels().size(), steps);
}

TEST_F(MediaLayersTest, MovingExchangesNeighboursAndNothingPastEitherEnd) {
    startWithLook();
    addGrounds(2);
    model->undoSteps.set({});
    const std::vector<MediaLayer> before = upper();
    model->shownLayer.set(LayerRef::upper(before[1].id));

    model->moveMediaLayer(before[2].id, 1);
    model->moveMediaLayer(before[0].id, -1);
    // A distance that is too large is refused and not cut down to the last place.
    model->moveMediaLayer(before[0].id, 5);
    model->moveMediaLayer(Uuid::random(), 1);
    EXPECT_EQ(upper(), before);
    EXPECT_TRUE(labels().empty());

    model->moveMediaLayer(before[0].id, 1);
    EXPECT_EQ(upper(), (std::vector<MediaLayer>{before[1], before[0], before[2]}));
    model->moveMediaLayer(before[2].id, -2);
    // The two layers trade places and those between stay put: 1, 0, 2 becomes 2, 0, 1. Sliding the
    // layer down instead would give 2, 1, 0.
    EXPECT_EQ(upper(), (std::vector<MediaLayer>{before[2], before[0], before[1]}));
    EXPECT_EQ(labels(), (std::vector<std::string>{"Move Layer", "Move Layer"}));
    // The shown layer is held by id, so it stays the same although its place went from 1 to 0 and
    // then to 2.
    EXPECT_EQ(model->shownLayer.get(), LayerRef::upper(before[1].id));
    std::vector<std::string> shelves;
    for (const auto& entry : model->book.get().shelves) shelves.push_back(entry.first);
    EXPECT_EQ(shelves, std::vector<std::string>{"base"});
}

TEST_F(MediaLayersTest, ChangingALayersFileKeepsTheRestOfItsSource) {
    startWithLook();
    fakePanel();
    // Gives the source a hue other than the default, so a file change that started from a fresh
    // source would be noticed.
    model->setMediaHue(mediaID, 0.7);
    model->undoSteps.set({});
    now += 5;  // the hue's step no longer folds the next edit of the layer in
    const SourceSettings before = mediaLayer().source;

    model->changeLayerMedia(mediaID);
    EXPECT_EQ(asked.acceptLabel, "Use");
    choose({});
    EXPECT_EQ(mediaLayer().source, before);
    EXPECT_TRUE(labels().empty());
    // A file neither picture nor video, whatever the panel let through, changes nothing either.
    model->changeLayerMedia(mediaID);
    choose({touch("notes.txt")});
    EXPECT_EQ(mediaLayer().source, before);
    EXPECT_TRUE(labels().empty());

    const std::string dusk = touch("Dusk.png");
    model->changeLayerMedia(mediaID);
    choose({dusk});
    SourceSettings expected = before;
    expected.kind = SourceKind::picture;
    expected.mediaPath = dusk;
    EXPECT_EQ(mediaLayer().source, expected);
    EXPECT_EQ(labels(), std::vector<std::string>{"Change Layer Media"});
}

// The pictures on stage need a GL context; pictures are written as PNG files.
class OverlayTest : public MediaLayersTest {
protected:
    void SetUp() override {
        gl::ContextError error;
        context = gl::OffscreenContext::create(&error);
        ASSERT_TRUE(context) << error.message();
    }
    void TearDown() override {
        // The model goes first, while the GL context its textures belong to is still alive. Left
        // to the destructors the order would be reversed, since this class's context is destroyed
        // before the base class's model.
        model.reset();
        context.reset();
    }
    std::string picture(const std::string& name, int side = 4) {
        const std::string file = (xdg.home() / name).string();
        // Four bytes a pixel and no padding between rows: a side of 4 gives 64 bytes in rows of
        // 16.
        std::vector<std::uint8_t> bgra(static_cast<std::size_t>(side * side * 4), 200);
        EXPECT_TRUE(writePng(file, bgra.data(), side, side, side * 4));
        return file;
    }
    static SourceSettings source(const std::string& path, SourceKind kind = SourceKind::picture) {
        SourceSettings s;
        s.kind = kind;
        s.mediaPath = path;
        return s;
    }
    // Starts the look with its media layer showing `path`, counting the openings.
    void startShowing(const std::string& path) {
        AppServices s = services();
        s.openMedia = [this](const std::filesystem::path& file) {
            // Counted before the attempt, so openings that fail are included.
            ++openings;
            return openStageMedia(file);
        };
        start(std::move(s));
        // Puts the file in the stack itself, which matters for what stays open later on.
        model->stack.modify([&](Stack& look) { look.upper = {MediaLayer(source(path))}; });
    }
    std::set<std::string> open() const {
        std::set<std::string> paths;
        for (const auto& entry : model->overlays) paths.insert(entry.first);
        return paths;
    }

    std::unique_ptr<gl::OffscreenContext> context;
    int openings = 0;
};

TEST_F(OverlayTest, OnlyPictureSourcesWithAFileThatOpensGiveATexture) {
    const std::string red = picture("red.png");
    startShowing(red);
    // The path is good here, so it is the kind alone that rules this source out.
    EXPECT_FALSE(model->overlayTexture(source(red, SourceKind::aura)));
    SourceSettings noPath = source(red);
    noPath.mediaPath.reset();
    EXPECT_FALSE(model->overlayTexture(noPath));

    const std::string missing = (xdg.home() / "gone.png").string();
    EXPECT_FALSE(model->overlayTexture(source(missing)));
    EXPECT_TRUE(model->overlays.empty());

    const gl::Texture* texture = model->overlayTexture(source(red));
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), 4);
    // Deleted once open, it is still served.
    std::filesystem::remove(red);
    EXPECT_EQ(model->overlayTexture(source(red)), texture);
    // One opening in the whole test: the missing file was turned away before the opener was
    // called, and the second request for red.png reused the texture.
    EXPECT_EQ(openings, 1);
}

TEST_F(OverlayTest, OpeningKeepsOnlyTheFilesTheStackAndTheCurrentShelfUse) {
    const std::string a = picture("a.png"), b = picture("b.png"), c = picture("c.png"), d = picture("d.png");
    startShowing(a);
    ASSERT_TRUE(model->overlayTexture(source(a)));
    ASSERT_TRUE(model->overlayTexture(source(b)));  // asked but used by nothing stored
    Stack scene = model->stack.get();
    scene.upper = {MediaLayer(source(c))};
    model->book.modify([&](SceneBook& book) {
        book.shelves["base"].scenes[3] = SavedScene{scene};
        book.scope = "base";
    });
    ASSERT_TRUE(model->overlayTexture(source(c)));
    // Opening c let go of b, which neither the stack nor a scene used. a stays for the stack's
    // layer and c for the scene on the current shelf.
    EXPECT_EQ(open(), (std::set<std::string>{a, c}));

    // Another shelf's scenes do not count.
    model->book.modify([&](SceneBook& book) { book.scope = "mix"; });
    model->stack.modify([&](Stack& look) { look.source = source(d); });  // the stack's own source neither
    ASSERT_TRUE(model->overlayTexture(source(d)));
    // With the scope on "mix" the scene holding c no longer counts, so c is dropped. d is there
    // because it was just opened.
    EXPECT_EQ(open(), (std::set<std::string>{a, d}));
}

TEST_F(OverlayTest, AFileThatDoesNotOpenIsTriedAgainOnlyOnceItChanges) {
    const std::string broken = (xdg.home() / "broken.png").string();
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // file is first opened.
    std::ofstream(broken) << "not a picture";
    startShowing(broken);
    EXPECT_FALSE(model->overlayTexture(source(broken)));
    EXPECT_FALSE(model->overlayTexture(source(broken)));
    // The second request was answered from the remembered failure, without another attempt.
    EXPECT_EQ(openings, 1);

    picture("broken.png", 8);
    const gl::Texture* texture = model->overlayTexture(source(broken));
    EXPECT_EQ(openings, 2);
    ASSERT_TRUE(texture);
    // The side of 8 differs from the helper's usual 4 and shows that the rewritten file was read.
    EXPECT_EQ(texture->width(), 8);
}

}  // namespace
}  // namespace tessaron
