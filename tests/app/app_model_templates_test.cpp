// Templates on stage: the source a template leaves on stage, what becomes of the scene book, the one
// undo step; saving the look as a template through the alert; opening a template file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/app_model_fixture.h"
#include "kit/theme.h"
#include "platform/core/json.h"
#include "testkit/fake_modal_alert.h"

namespace tessaron {
namespace {

// Passing no path gives a picture source that names no file, which the source rule test uses for a
// template meant to take the user's own picture.
SourceSettings pictureSource(std::optional<std::string> path) {
    SourceSettings s;
    s.kind = SourceKind::picture;
    s.mediaPath = std::move(path);
    return s;
}

SourceSettings kindSource(SourceKind kind) {
    SourceSettings s;
    s.kind = kind;
    s.hue = 0.7;  // not the default: a default aura is told apart
    return s;
}

// A template with the starter's cards over `source`, `scenes` scenes (each a little different) and
// `media` picture layers.
Template makeTemplate(SourceSettings source, int scenes = 0, int media = 0) {
    Template t;
    t.id = "test";
    t.name = "Night Print";
    t.kind = "Print";
    t.palette = "paper";
    t.stack = Stack::starter();
    t.stack.source = std::move(source);
    // The layers go in before the scenes are built below, because each scene is a copy of the
    // whole stack and has to hold the same layers. Their sources are auras, so no file is needed.
    for (int i = 0; i < media; ++i) t.stack.upper.emplace_back(kindSource(SourceKind::aura));
    for (int i = 0; i < scenes; ++i) {
        Stack scene = t.stack;
        // Only the first base card's amount tells the scenes apart: three scenes get 0.01, 0.02
        // and 0.03. The stack itself keeps the starter's amount.
        scene.layers[0].amount = 0.01 * (i + 1);
        t.scenes.push_back(scene);
    }
    return t;
}

// Returns a set so that a test can look up each id of a later stack and show that no card was
// carried over from an earlier one.
std::set<Uuid> cardIds(const Stack& stack) {
    std::set<Uuid> ids;
    stack.forEachCard([&](const EffectLayer& c) { ids.insert(c.id); });
    return ids;
}

int appModelTemplatesFilled(const SceneShelf& shelf) {
    int n = 0;
    for (const auto& slot : shelf.scenes) n += slot ? 1 : 0;
    return n;
}

class TemplatesTest : public AppModelTest {
protected:
    // The model gets the address of the fixture's own alert, so a test can read what was asked in
    // `shown` and then give the answer itself. The same alert serves every start within one test.
    AppModel& startWithAlert() {
        AppServices s = services();
        s.alert = &alert;
        return start(std::move(s));
    }
    // The user's own scene in slot 1 of the base shelf, current, and a marker for a song.
    void userScene() {
        model->book.modify([&](SceneBook& b) {
            // The scene is the look at the moment of the call, so a test that wants a special look
            // in the slot must change the stack first.
            b.shelves["base"].scenes[0] = SavedScene{model->stack.get()};
            b.shelves["base"].current = 0;
            b.markers["/songs/a.mp3"] = {Marker{Uuid::random(), 12.0, 0, std::nullopt}};
        });
    }

    testkit::FakeModalAlert alert;
};

// Each row gives the template's source, the source on stage and the choice, then the source
// expected afterwards. The path under /gone names no file made here, yet it is expected unchanged:
// the rule goes by the kind of source and whether a path is set.
TEST_F(TemplatesTest, TheSourceRuleDecidesWhatStaysOnStage) {
    const std::string mine = touch("mine.png");
    struct Case {
        SourceSettings templateSource, onStage;
        bool takeSource;
        SourceSettings expected;
    };
    const Case cases[] = {
        // Made for the user's own picture: the picture on stage stays; without one, a default aura.
        {pictureSource(std::nullopt), pictureSource(mine), true, pictureSource(mine)},
        {pictureSource(std::nullopt), kindSource(SourceKind::space), true, SourceSettings{}},
        // A picture on stage stays against the template's own source only when it is not taken.
        {kindSource(SourceKind::space), pictureSource(mine), false, pictureSource(mine)},
        {kindSource(SourceKind::space), pictureSource(mine), true, kindSource(SourceKind::space)},
        // No picture on stage: the template's source, whatever the choice.
        {pictureSource("/gone/their.png"), kindSource(SourceKind::ground), false,
         pictureSource("/gone/their.png")},
        {kindSource(SourceKind::ground), SourceSettings{}, false, kindSource(SourceKind::ground)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.templateSource.kind) << " on " << int(c.onStage.kind)
                                        << " take " << c.takeSource);
        start();
        // Set straight on the stack, without an undo step or a call to stackDidChange(), because
        // this is only the starting state for the template.
        model->stack.modify([&](Stack& s) { s.source = c.onStage; });
        // The three flags take the template's palette, its scenes and its source, in that order.
        // Scenes are taken here so that the loop below has filled slots to look at.
        model->applyTemplate(makeTemplate(c.templateSource, 2), false, true, c.takeSource);
        EXPECT_EQ(model->stack.get().source, c.expected);
        for (const auto& slot : model->book.get().shelves.at("base").scenes) {
            // Two template scenes leave the other slots empty, and those have no source to
            // compare. How many slots get filled is checked in the next test.
            if (slot) {
                EXPECT_EQ(slot->stack.source, c.expected) << "the scenes carry it too";
            }
        }
        restart();
    }
}

TEST_F(TemplatesTest, TheSceneBookFollowsTheScenesChoice) {
    struct Case {
        const char* name;
        bool scenes;
        int templateScenes, media;
        bool withShelves;
        // The numbers line up by index with `keys` below. Three scenes with two media layers give
        // four shelves of three, while eleven scenes stop at the eight slots a shelf has, in base
        // and mix alike.
        std::vector<int> filledPerShelf;  // in key order of the book: base, mix, then media layers
    };
    const Case cases[] = {
        {"off", false, 3, 0, false, {1}},
        {"two media layers", true, 3, 2, false, {3, 3, 3, 3}},
        {"eleven scenes", true, 11, 0, false, {8, 8}},
        {"shelves", true, 0, 1, true, {8, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        userScene();
        // A copy, not a reference, since applying the template changes the book this is compared
        // with.
        const SceneBook before = model->book.get();
        Template t = makeTemplate(kindSource(SourceKind::aura), c.templateScenes, c.media);
        if (c.withShelves) {
            TemplateShelves shelves;
            for (int i = 0; i < 10; ++i) shelves["base"].push_back(t.stack);  // eight kept
            // The empty middle slot has to stay empty, so this shelf counts two filled slots out
            // of three entries.
            shelves["mix"] = {t.stack, std::nullopt, t.stack};
            // Keyed by the id the layer has in the template. The check below looks the shelf up by
            // the id the layer has on stage, so the shelf must follow its layer.
            shelves[t.stack.upper[0].id.text()] = {std::nullopt, t.stack};
            shelves["4B2A9F10-0000-4000-8000-000000000000"] = {t.stack};  // no such layer: dropped
            t.shelves = shelves;
        }
        model->applyTemplate(t, false, c.scenes, false);
        const SceneBook& book = model->book.get();
        EXPECT_EQ(book.markers, before.markers) << "markers untouched";

        std::vector<std::string> keys = {"base", "mix"};
        for (const MediaLayer& layer : model->stack.get().upper)
            keys.push_back(LayerRef::upper(layer.id).key());
        if (!c.scenes) keys = {"base"};
        // The exact count also rules out leftovers. In the "shelves" case only base, mix and the
        // one media layer may remain, which is how the shelf with the unknown id is shown to be
        // gone.
        ASSERT_EQ(book.shelves.size(), keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            SCOPED_TRACE(keys[i]);
            ASSERT_TRUE(book.shelves.count(keys[i]));
            const SceneShelf& shelf = book.shelves.at(keys[i]);
            EXPECT_EQ(appModelTemplatesFilled(shelf), c.filledPerShelf[i]);
            // Holds with the scenes choice off too: userScene() made slot 0 current, and applying
            // must clear that. Otherwise the next edit of the look would be saved into the user's
            // scene.
            EXPECT_EQ(shelf.current, std::nullopt);
            // A template with plain scenes and no shelves of its own gives the same set to every
            // shelf, so all must equal base.
            if (c.scenes && !c.withShelves) {
                EXPECT_EQ(shelf.scenes, book.shelves.at("base").scenes);
            }
        }
        if (c.scenes) {
            // Read from the store without moving the clock, so the delayed save that follows an
            // ordinary edit can't be what wrote it.
            EXPECT_EQ(SceneBook::load(store()).value->shelves, book.shelves) << "saved at once";
        } else {
            EXPECT_EQ(book.shelves.at("base").scenes, before.shelves.at("base").scenes);
            // A later edit of the look overwrites no saved scene.
            model->pushUndo("Change Flow");
            // 0.99 is far from the amount in the saved scene, so an overwritten slot would show in
            // the comparison below.
            model->stack.modify([](Stack& s) { s.layers[0].amount = 0.99; });
            model->stackDidChange();
            EXPECT_EQ(model->book.get().shelves.at("base").scenes, before.shelves.at("base").scenes);
        }
        restart();
    }
}

TEST_F(TemplatesTest, ApplyingIsOneUndoStepWithFreshIdsThePanelAndTheNotice) {
    start();
    model->setFollowsSystem(false);
    // A fixed palette other than the template's "paper", so that both taking the palette and
    // putting it back can be seen.
    model->choosePalette("graphite");
    userScene();
    const Stack before = model->stack.get();
    const auto shelvesBefore = model->book.get().shelves;
    model->templatesOpen.set(true);
    // The open templates panel and the soloed layer are set only so that applying has something to
    // clear.
    model->soloLayer.set(before.layers[0].id);

    const Template plain = makeTemplate(kindSource(SourceKind::aura), 2);
    model->applyTemplate(plain, true, true, false);
    const std::set<Uuid> first = cardIds(model->stack.get());
    EXPECT_EQ(model->themeID.get(), "paper");
    EXPECT_EQ(model->shownLayer.get(), LayerRef::base());
    EXPECT_EQ(model->soloLayer.get(), std::nullopt);
    const Uuid firstCard = model->stack.get().layers[0].id;
    EXPECT_EQ(model->expandedLayers.get(), std::set<Uuid>{firstCard});
    EXPECT_EQ(model->expandedLayer.get(), firstCard);
    EXPECT_FALSE(model->templatesOpen.get());
    EXPECT_EQ(model->notice.get(), "Using Night Print");
    // The stack, the shelves and the palette all changed, yet there must be one step, or a single
    // undo would leave the look half restored.
    ASSERT_EQ(model->undoSteps.get().size(), 1u);
    EXPECT_EQ(model->undoSteps.get()[0].label, "Use Night Print");

    // Again, now with a mix card: new ids, and the mix is shown.
    Template withMix = plain;
    withMix.stack.finish.push_back(EffectLayer(EffectKind::grain));
    // The palette is not taken this time, so "paper" stays from the first use, and only undoing
    // that first step can bring "graphite" back.
    model->applyTemplate(withMix, false, true, false);
    // The same cards are applied a second time, and still no id may repeat from the first use.
    for (const Uuid& id : cardIds(model->stack.get())) EXPECT_FALSE(first.count(id));
    EXPECT_EQ(model->shownLayer.get(), LayerRef::all());

    // Undo twice: the stack, every shelf and the palette taken come back.
    model->undo();
    model->undo();
    EXPECT_EQ(model->stack.get(), before);
    // Compares whole shelves, so the user's scene in slot 0 and its being current must both
    // return, though the template's scenes replaced them twice.
    EXPECT_EQ(model->book.get().shelves, shelvesBefore);
    EXPECT_EQ(model->themeID.get(), "graphite");

    // A look without base cards opens nothing.
    Template bare = plain;
    // With no first base card there is nothing to expand, and the ids opened by the earlier uses
    // must not linger.
    bare.stack.layers.clear();
    model->applyTemplate(bare, false, false, false);
    EXPECT_TRUE(model->expandedLayers.get().empty());
    EXPECT_EQ(model->expandedLayer.get(), std::nullopt);
}

TEST_F(TemplatesTest, SavingAsATemplateNamesItAndReadsItBack) {
    struct Case {
        std::optional<std::size_t> button;
        std::optional<std::string> typed;  // none: the initial text stands
        std::optional<std::string> saved;  // none: nothing saved
    };
    // Button 0 is Save and 1 is Cancel; no button means the alert ended without a choice, and that
    // saves nothing either. Typed names lose the white space at both ends, and a name with nothing
    // left becomes "My look".
    const Case cases[] = {
        {0, "  \t\n", "My look"},           {0, "", "My look"},
        {0, "  Blue hour \n", "Blue hour"}, {0, std::nullopt, "Night Drive look"},
        {1, "Kept", std::nullopt},          {std::nullopt, "Kept", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.value_or("(initial)"));
        startWithAlert();
        // The suggested name comes from the song's file name: "Night_Drive.mp3" loses its ending,
        // the underscore becomes a space and " look" is added.
        model->playlist.set({touch("Night_Drive.mp3")});
        model->index.set(0);
        userScene();
        model->saveAsTemplate();
        ASSERT_EQ(alert.shown.size(), 1u);
        const ModalAlert::Request& asked = alert.shown[0];
        EXPECT_EQ(asked.message, "Save as Template");
        EXPECT_EQ(asked.buttons, (std::vector<std::string>{"Save", "Cancel"}));
        ASSERT_TRUE(asked.field);
        EXPECT_EQ(asked.field->text, "Night Drive look");
        EXPECT_EQ(asked.field->placeholder, "Name");
        alert.answer(c.button, c.typed);

        const std::vector<Template> mine = Template::loadMine();
        if (!c.saved) {
            EXPECT_TRUE(mine.empty());
        } else {
            ASSERT_EQ(mine.size(), 1u);
            EXPECT_EQ(mine[0].name, *c.saved);
            EXPECT_EQ(model->message.get(), "Saved " + *c.saved + ". It's under Yours in Templates.");
        }
        // The alert outlives the restart, so without this the next round would find two requests
        // where it expects one.
        alert.shown.clear();
        restart();
        // Clears the saved template from disk, because each round expects either no template or
        // exactly one.
        std::filesystem::remove_all(Template::folder());
    }
}

TEST_F(TemplatesTest, ASavedTemplateHoldsTheLookItsScenesAndThePaletteShowing) {
    startWithAlert();
    // The palette showing follows the system here and was never chosen, so the template has to
    // record the one in use.
    model->systemIsLight.set(true);  // following the system: "paper" shows
    model->stack.modify([](Stack& s) { s.upper.emplace_back(kindSource(SourceKind::ground)); });
    const std::string layerKey = LayerRef::upper(model->stack.get().upper[0].id).key();
    // A second starter without the added layer, so the two saved looks can be told apart and their
    // order checked.
    const Stack other = Stack::starter();
    model->book.modify([&](SceneBook& b) {
        b.shelves["base"].scenes[2] = SavedScene{model->stack.get()};
        b.shelves["base"].scenes[5] = SavedScene{other};
        b.shelves[layerKey].scenes[1] = SavedScene{model->stack.get()};
    });
    model->saveAsTemplate();
    EXPECT_EQ(alert.shown[0].field->text, "My look") << "nothing plays";
    alert.answer(0, "Ground");

    const std::vector<Template> mine = Template::loadMine();
    ASSERT_EQ(mine.size(), 1u);
    const Template& t = mine[0];
    EXPECT_EQ(t.kind, "Yours");
    EXPECT_TRUE(t.mine);
    EXPECT_EQ(t.blurb, "");
    EXPECT_EQ(t.palette, model->themeInUse());
    EXPECT_EQ(t.stack, model->stack.get());
    // Three slots are filled, but the plain list holds two looks: base slot 2, then slot 5. It has
    // no gaps and the look repeated on the layer's shelf is not listed again.
    EXPECT_EQ(t.scenes, (std::vector<Stack>{model->stack.get(), other}));
    ASSERT_TRUE(t.shelves);
    // Unlike the plain list, the shelves keep every slot in its place, with the empty ones as
    // nullopt, so slot 2 is still found at index 2.
    ASSERT_EQ(t.shelves->at("base").size(), 8u);
    EXPECT_EQ(t.shelves->at("base")[2], model->stack.get());
    EXPECT_EQ(t.shelves->at("base")[0], std::nullopt);
    EXPECT_EQ(t.shelves->at(layerKey)[1], model->stack.get());
    // The list is the built-in templates followed by the user's.
    ASSERT_EQ(model->templates.get().size(), Template::builtIn().size() + 1);
    EXPECT_EQ(model->templates.get().back().id, t.id);

    // A write that fails says so and changes nothing.
    const std::filesystem::path folder = Template::folder();
    std::filesystem::remove_all(folder);
    // A plain file now sits where the folder should be, so no template can be written inside it.
    // The stream is a temporary and closes at the end of the statement.
    std::ofstream(folder) << "not a folder";
    // A copy taken before the failed save, so that a change to the model's list would show.
    const std::vector<Template> listed = model->templates.get();
    model->saveAsTemplate();
    alert.answer(0, "Lost");
    EXPECT_EQ(model->message.get(), "Couldn't save the template.");
    EXPECT_EQ(model->templates.get(), listed);
    std::filesystem::remove(folder);
}

TEST_F(TemplatesTest, AnOpenedTemplateFileJoinsTheBuiltInsAndGetsTheFocus) {
    start();
    Template t = makeTemplate(kindSource(SourceKind::space));
    t.id = Uuid::random().text();
    const std::filesystem::path file = xdg.home() / "Gift.tessaron";
    // The temporary stream closes at the end of this statement, so the whole text is on disk
    // before the model opens the file.
    std::ofstream(file) << t.toJSON().dump();
    const std::filesystem::path bad = xdg.home() / "Bad.tessaron";
    std::ofstream(bad) << "{";

    // The unreadable file comes first, while the panel is still closed, so the check below shows
    // that a failure doesn't open it.
    model->openTemplateFile({bad});
    EXPECT_EQ(model->message.get(), "That template file couldn't be read.");
    EXPECT_FALSE(model->templatesOpen.get());

    model->openTemplateFile({file});
    EXPECT_TRUE(model->templatesOpen.get());
    const std::vector<Template>& list = model->templates.get();
    ASSERT_EQ(list.size(), Template::builtIn().size() + 1);
    // Everything but the last entry must equal the built-in list, order included, so the opened
    // template is added at the end and replaces none.
    EXPECT_EQ(std::vector<Template>(list.begin(), list.end() - 1), Template::builtIn());
    EXPECT_EQ(list.back().name, "Night Print");
    // Compared with the id in the list, not with `t.id`, because the focus has to point at an
    // entry the panel can show.
    EXPECT_EQ(model->templateFocus.get(), list.back().id);
}

}  // namespace
}  // namespace tessaron
