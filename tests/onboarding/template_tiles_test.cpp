// The templates browser's tiles and apply pane: what use passes to the model for each choice, the
// pane's rows and sentences, the tile's picture, ring and effects line, its gestures and its menu, and
// deleting or showing the user's template file.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/app_services.h"
#include "cards/actions_list.h"
#include "platform/dbus/fake_file_manager.h"
#include "platform/dbus/mpris_peers.h"
#include "platform/dbus/session_bus.h"
#include "platform/dbus/show_in_folder.h"
#include "templates_rig.h"
#include "testkit/media_files.h"
#include "testkit/waits.h"

namespace tessaron {
namespace {

using testkit::makeTemplate;
using testkit::TemplatesRig;

// Runs the templates browser over a model and checks it at three points: what it works out from
// the pane's choices, what it paints, and what a click, key or menu action does to the model.
// TemplatesRig holds the model, the view and the simulated input. A test prepares the model, opens
// the browser with its templates, sets choices in the view's state, and then asks the view
// directly or draws a frame first. Values under drawn() and the tiles' boxes describe a drawn
// frame, so a change must be followed by a frame before they are read.
std::vector<Stack> scenes(int n) { return std::vector<Stack>(static_cast<std::size_t>(n)); }

TEST(TemplateTiles, UsePassesThePanesChoicesByTheirRules) {
    using Flags = TemplatesView::UseFlags;
    struct Case {
        const char* name;
        std::string palette;  // the template's
        std::string inUse;
        bool usePalette;
        int templateScenes, savedScenes;
        bool replaceScenes, useItsGround;
        // In the order palette, scenes, ground, as the cases show: only a palette taken sets the
        // first, only scenes taken the second, only its ground the third.
        Flags passed;
    };
    // Scenes depend on three values. A template with 3 scenes passes them when none are saved,
    // even with replaceScenes off, since nothing is lost; with 1 saved it needs replaceScenes on;
    // with 0 to give the flag stays off whatever the choice.
    for (const Case& c : {
             Case{"its palette", "night", "paper", true, 0, 0, false, false, {true, false, false}},
             Case{"kept palette", "night", "paper", false, 0, 0, false, false, {false, false, false}},
             Case{"palette in use", "paper", "paper", true, 0, 0, false, false, {false, false, false}},
             // No Palette row shows (it stands for Dusk), yet the ids differ as text.
             Case{
                 "unknown palette over dusk", "nope", "dusk", true, 0, 0, false, false, {true, false, false}},
             Case{"no saved scenes: taken", "paper", "paper", true, 3, 0, false, false, {false, true, false}},
             Case{"saved scenes kept", "paper", "paper", true, 3, 1, false, false, {false, false, false}},
             Case{"saved scenes replaced", "paper", "paper", true, 3, 1, true, false, {false, true, false}},
             Case{"no scenes to give", "paper", "paper", true, 0, 1, true, false, {false, false, false}},
             Case{"its ground", "paper", "paper", true, 0, 0, false, true, {false, false, true}},
         }) {
        SCOPED_TRACE(c.name);
        // A fresh rig for each case, so that saved scenes and the palette in use do not carry over
        // into the next.
        TemplatesRig r;
        r.model->choosePalette(c.inUse);
        for (int i = 0; i < c.savedScenes; ++i) r.model->saveScene(i);
        // Guards the set-up: a save that did not take would otherwise show up as a wrong scenes
        // flag.
        ASSERT_EQ(r.model->savedSceneCount(), c.savedScenes);
        Template t = makeTemplate("t", "Look", "Print", {EffectKind::grain}, false, c.palette);
        t.scenes = scenes(c.templateScenes);
        r.open({t});
        r.view->state().usePalette = c.usePalette;
        r.view->state().replaceScenes = c.replaceScenes;
        r.view->state().useItsGround = c.useItsGround;
        EXPECT_EQ(r.view->useFlags(t), c.passed);
        if (std::string(c.name) == "unknown palette over dusk") {
            EXPECT_TRUE(r.view->choiceRows(t).empty());
        }
    }

    // The key hands them to the model, which puts the look on stage and closes the browser.
    TemplatesRig r;
    // The model starts with a palette and a source kind that both differ from the template's, so
    // each one taken over can be seen afterwards.
    r.model->choosePalette("paper");
    r.model->stack.modify([](Stack& s) { s.source.kind = SourceKind::picture; });
    Template t = makeTemplate("t", "Look", "Print", {EffectKind::grain}, false, "night");
    t.stack.source.kind = SourceKind::space;
    r.open({t});
    // usePalette is not touched here; the change to night below relies on it being on from the
    // start.
    r.view->state().useItsGround = true;
    r.frame();
    // The key exists only once a frame has drawn it, so this is checked before its box is used for
    // the click.
    ASSERT_TRUE(r.view->drawn().useKey);
    r.click(r.view->drawn().useKey->centre());
    EXPECT_FALSE(r.model->templatesOpen.get());
    EXPECT_EQ(r.model->themeInUse(), "night");
    EXPECT_EQ(r.model->stack.get().source.kind, SourceKind::space);
    // The one layer is the template's grain.
    EXPECT_EQ(r.model->stack.get().layers.size(), 1u);
}

TEST(TemplateTiles, ThePanesRowsAndSentencesFollowTheChoices) {
    TemplatesRig r;
    const std::filesystem::path picture = r.xdg.home() / "red.png";
    std::filesystem::create_directories(picture.parent_path());
    ASSERT_TRUE(
        testkit::runFfmpeg("-f lavfi -i color=c=red:s=32x18 -frames:v 1 " + testkit::shellQuoted(picture)));
    r.model->choosePalette("dusk");
    // This saved scene is the "Your 1" in the sentences below.
    r.model->saveScene(0);
    Template t = makeTemplate("t", "Look", "Print", {EffectKind::grain, EffectKind::ripple, EffectKind::crt},
                              false, "paper");
    t.stack.source.kind = SourceKind::space;
    t.scenes = scenes(1);
    r.open({t});
    // Flattens each row to "title: tab / tab [selected] sentence". The rows are worked out anew on
    // every call, so a changed choice shows without drawing a frame.
    const auto rows = [&] {
        std::vector<std::string> out;
        for (const TemplatesView::ChoiceRow& row : r.view->choiceRows(t))
            out.push_back(row.title + ": " + row.tabs[0] + " / " + row.tabs[1] + " [" +
                          std::to_string(row.selected) + "] " + row.sentence);
        return out;
    };
    // Only two rows, because no picture is on the stage yet. The selected number is a tab index
    // and not a yes or no: 0 means taking the template's palette in the first row but keeping
    // one's own scenes in the second.
    EXPECT_EQ(rows(), (std::vector<std::string>{"Palette: Use Paper / Keep mine [0] Yours is Dusk.",
                                                "Scenes: Keep mine / Replace [0] Your 1 stay as they are."}));
    EXPECT_EQ(TemplatesView::countsLine(t), "1 layer \u00B7 3 effects \u00B7 1 scenes");

    // A picture on the stage brings the Picture row; the choices change the sentences.
    r.model->stack.modify([](Stack& s) { s.source.kind = SourceKind::picture; });
    r.model->media.set(openStageMedia(picture));
    ASSERT_TRUE(r.model->media.get());
    // All three choices are turned away from the first tab, so each row below reads [1].
    r.view->state().usePalette = false;
    r.view->state().replaceScenes = true;
    r.view->state().useItsGround = true;
    EXPECT_EQ(rows(), (std::vector<std::string>{
                          "Palette: Use Paper / Keep mine [1] Yours is Dusk.",
                          "Scenes: Keep mine / Replace [1] Its 1 replace your 1. Undo brings them back.",
                          "Picture: Keep mine / Use its [1] Its 3D takes layer 1."}));
    r.view->state().useItsGround = false;
    // The Picture row comes last, hence back().
    EXPECT_EQ(r.view->choiceRows(t).back().sentence, "Your picture stays on layer 1.");

    // A template made for the user's picture has no Picture row; one in the palette in use no Palette
    // row; a palette naming no theme stands for Dusk.
    Template own = t;
    own.stack.source.kind = SourceKind::picture;
    own.palette = "dusk";
    own.scenes.clear();
    EXPECT_TRUE(r.view->choiceRows(own).empty());
    own.palette = "nope";
    EXPECT_TRUE(r.view->choiceRows(own).empty());
    // With night in use the unknown palette, standing for Dusk, differs from it again, so the
    // Palette row returns and names Dusk.
    r.model->choosePalette("night");
    ASSERT_FALSE(r.view->choiceRows(own).empty());
    EXPECT_EQ(r.view->choiceRows(own).front().tabs[0], "Use Dusk");

    // Clicking a row's tab sets its choice.
    r.view->state().usePalette = true;
    r.frame();
    const std::vector<Painter::Mark> marks = r.marks();
    for (const Painter::Mark& m : marks)
        if (m.kind == Painter::Mark::Kind::text && m.text == "Keep mine") {
            r.click(m.centre());  // the first: the Palette row's
            break;
        }
    EXPECT_FALSE(r.view->state().usePalette);

    // Upper layers count as layers.
    Template layered = t;
    // The stack's own source counts as one layer and each upper one adds to it, so one upper layer
    // gives 2.
    layered.stack.upper.resize(1);
    EXPECT_EQ(TemplatesView::countsLine(layered), "2 layers \u00B7 3 effects \u00B7 1 scenes");
}

TEST(TemplateTiles, ATileShowsItsPictureOrASpinnerItsNameDotsAndEffects) {
    TemplatesRig r;
    // A made-up texture number for "five" only; the image mark is recognised by it below, while
    // "bare" has none and must spin.
    r.textures["five"] = 7;
    Template five = makeTemplate(
        "five", "Five", "Print",
        {EffectKind::halftone, EffectKind::riso, EffectKind::grain, EffectKind::crt, EffectKind::bloom},
        false, "night");
    r.open({five, makeTemplate("bare", "Bare", "Grid")});
    const std::vector<Painter::Mark> marks = r.marks();
    // Five effects: the first three are named and the remaining two become +2.
    EXPECT_TRUE(TemplatesRig::hasText(marks, "Halftone \u00B7 Riso \u00B7 Grain +2"));
    const TemplatesView::Box tile = r.tile("five"), bare = r.tile("bare");
    bool picture = false, ring = false, bareRing = false, dots = false;
    int spinner = 0;
    for (const Painter::Mark& m : marks) {
        // The picture must span the tile's full width and be 116 high.
        if (m.kind == Painter::Mark::Kind::image &&
            m.image == reinterpret_cast<const void*>(std::uintptr_t{7}))
            picture = m.min.x == tile.min.x && m.max.x == tile.max.x && m.max.y - m.min.y == 116;
        // The chosen tile's outline is 1.5 thick; the other tile has only a 0.5 hairline.
        if (m.kind == Painter::Mark::Kind::stroke && m.thickness == 1.5f && m.min.x == tile.min.x)
            ring = true;
        if (m.kind == Painter::Mark::Kind::stroke && m.thickness == 0.5f && m.min.x == bare.min.x &&
            m.max.x == bare.max.x)
            bareRing = true;
        // The dots take their colours from the template's own palette, here night, and are 8
        // across.
        if (m.kind == Painter::Mark::Kind::circle && m.colour == Theme::night().live &&
            m.max.x - m.min.x == 8)
            dots = true;
        // Counts circles lying wholly inside the picture area of the bare tile, its top 116, so
        // that dots further down are left out.
        if (m.kind == Painter::Mark::Kind::circle && m.min.x > bare.min.x && m.max.x < bare.max.x &&
            m.max.y < bare.min.y + 116)
            ++spinner;
    }
    EXPECT_TRUE(picture);
    EXPECT_TRUE(ring) << "the first tile is the chosen one";
    EXPECT_TRUE(bareRing);
    EXPECT_TRUE(dots);
    EXPECT_EQ(spinner, 8) << "the tile without a picture spins";
}

TEST(TemplateTiles, ADoubleClickUsesItsTemplateWithThePanesChoicesAndReturnUsesThePicked) {
    {
        TemplatesRig r;
        r.model->choosePalette("paper");
        r.open({makeTemplate("a", "A", "Print", {EffectKind::grain}, false, "night"),
                makeTemplate("b", "B", "Print", {EffectKind::ripple, EffectKind::crt}, false, "slate")});
        // The pane shows A at this point, yet the choice made there must hold for B as well: B's
        // slate is refused and paper stays.
        r.view->state().usePalette = false;
        r.doubleClick(r.tile("b").centre());
        EXPECT_FALSE(r.model->templatesOpen.get());
        // A has one effect and B two, so the layer count tells which was used.
        EXPECT_EQ(r.model->stack.get().layers.size(), 2u) << "B, not the pane's A";
        EXPECT_EQ(r.model->themeInUse(), "paper");
    }
    {
        TemplatesRig r;
        r.open({makeTemplate("a", "A", "Print", {EffectKind::grain}), makeTemplate("b", "B", "Print")});
        r.click(r.tile("b").centre());
        // B has no effects, so the stage gets three layers first; the 0 below then proves that B
        // replaced them, where A would have left 1.
        r.model->stack.modify([](Stack& s) { s.layers.resize(3); });
        r.press(SDL_SCANCODE_RETURN);
        EXPECT_FALSE(r.model->templatesOpen.get());
        EXPECT_EQ(r.model->stack.get().layers.size(), 0u) << "B, picked";
    }
    {
        // A Return pressed and let go between two frames reaches ImGui down over one frame (the window
        // host hands its release over a frame down): the picked, the first listed, is used in that frame.
        TemplatesRig r;
        r.open({makeTemplate("a", "A", "Print", {EffectKind::grain})});
        r.h.holdKey(SDL_SCANCODE_RETURN);
        // Holding the key does nothing by itself; the browser acts on it in the next frame.
        EXPECT_TRUE(r.model->templatesOpen.get());
        r.frame();
        r.h.holdKey(SDL_SCANCODE_RETURN, false);
        EXPECT_FALSE(r.model->templatesOpen.get());
        EXPECT_EQ(r.model->stack.get().layers.size(), 1u);
    }
}

TEST(TemplateTiles, TheMenuOfTheUsersOwnShowsAndDeletesItsFile) {
    // The private bus comes first, so that the fake manager takes its name there and not on the
    // desktop's session bus.
    ASSERT_TRUE(testkit::usePrivateSessionBus());
    FakeFileManager manager;
    // Waits until the name has an owner; a request sent earlier might find nobody to receive it.
    ASSERT_TRUE(testkit::waitFor([] {
        auto bus = SessionBus::shared();
        return bus && bus->nameOwner("org.freedesktop.FileManager1").ok();
    }));
    TemplatesRig r;
    for (const char* id : {"5a0d3e1c-0000-4000-8000-000000000001", "5a0d3e1c-0000-4000-8000-000000000002"})
        ASSERT_TRUE(Template::write(makeTemplate(id, id, "Yours", {EffectKind::grain}, true)).ok());
    r.model->openTemplates();
    r.frame();
    // A copy of the list: the references taken from it below stay valid while deletions shrink the
    // model's own.
    const std::vector<Template> all = r.model->templates.get();
    // Nine built-in templates come first and the two files just written follow, at 9 and 10.
    ASSERT_EQ(all.size(), 11u);
    const Template& builtIn = all.front();
    const Template& first = all[9];
    const Template& second = all[10];

    // Lists the menu's titles in order with a dash between sections, so the comparison covers the
    // grouping too.
    const auto titles = [&](const Template& t) {
        std::vector<std::string> out;
        for (const ActionSection& s : r.view->tileMenu(t)) {
            if (!out.empty()) out.push_back("—");
            for (const CardAction& a : s.items) out.push_back(a.title);
        }
        return out;
    };
    EXPECT_EQ(titles(builtIn), std::vector<std::string>{"Use Template"});
    EXPECT_EQ(titles(first),
              (std::vector<std::string>{"Use Template", "—", "Show in Folder", "Delete Template"}));

    // Show in Folder hands the listed file to the file manager.
    r.view->tileMenu(first)[1].items[0].run();
    // The request travels over the bus, so its arrival has to be waited for.
    ASSERT_TRUE(testkit::waitFor([&] { return !manager.shown().empty(); }));
    EXPECT_EQ(manager.shown()[0], std::vector<std::string>{fileURI(first.file.string())});

    // Deleting another template than the chosen one moves nothing; deleting the chosen one moves the
    // ring and the pane to the first tile. Neither asks anything.
    r.view->state().source = TemplatesView::Source::yours;
    r.frame();
    r.click(r.tile(first.id).centre());
    ASSERT_EQ(r.view->drawn().ringed, first.id);
    // With the ring on the first, the second is deleted through its own menu: the action goes by
    // the template it was made for, not by the chosen one.
    r.view->tileMenu(second)[1].items[1].run();
    r.frame();
    EXPECT_FALSE(std::filesystem::exists(second.file));
    EXPECT_EQ(r.model->templates.get().size(), 10u);
    EXPECT_EQ(r.view->drawn().ringed, first.id);
    EXPECT_EQ(r.view->drawn().pane, first.id);
    r.view->tileMenu(first)[1].items[1].run();
    r.frame();
    EXPECT_FALSE(std::filesystem::exists(first.file));
    EXPECT_EQ(r.model->templates.get().size(), 9u);
    // The source stays on yours even when its last template is gone, so there are no tiles and the
    // pane has nothing to show.
    EXPECT_EQ(r.view->state().source, TemplatesView::Source::yours);
    EXPECT_TRUE(r.view->drawn().tiles.empty());
    EXPECT_EQ(r.view->drawn().pane, std::nullopt);
    // Back under all, the chosen id no longer exists, and the choice falls to the first tile
    // listed.
    r.view->state().source = TemplatesView::Source::all;
    r.frame();
    EXPECT_EQ(r.view->drawn().ringed, builtIn.id);
    EXPECT_EQ(r.view->drawn().pane, builtIn.id);
    EXPECT_TRUE(r.model->templatesOpen.get());

    // A built-in template is never deleted.
    r.view->deleteTemplate(builtIn);
    EXPECT_EQ(r.model->templates.get().size(), 9u);
}

}  // namespace
}  // namespace tessaron
