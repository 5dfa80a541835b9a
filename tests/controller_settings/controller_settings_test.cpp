// The Controllers pane's choices on the central model, with a watch that has no MIDI client and whose
// controllers, strikes and values the tests set: which controller shows and what is offered, the focus
// asked from elsewhere, what a strike or a click picks, and the header's name field, texts and keys.
#include <gtest/gtest.h>

#include "app/app_model_fixture.h"
#include "controller_settings/controller_settings.h"
#include "controller_settings/pad_set_gallery.h"
#include "controller_settings/pad_set_stills.h"
#include "devices/render/device_look.h"

namespace tessaron {
namespace {

const MIDIController kLpd{20, "LPD8 mk2", "Akai"};
const MIDIController kMpk{24, "MPK mini 3", "Akai"};
const MIDIController kSynth{28, "Synth", ""};

class ControllerSettingsTest : public AppModelTest {
protected:
    ControllerSettingsTest() : state(std::make_unique<ControllerWatch>(nullptr)) { start(); }

    ControllerSettings pane() { return ControllerSettings{*model, state}; }
    ControllerWatch& watch() { return *state.watch; }
    std::string lpdModel() { return ControllerProfile::matching(kLpd.name)->model; }
    // A note-on or control change from controller `c`, at the fixture's clock.
    void strike(const MIDIController& c, MIDIControlKey key) {
        now += 0.5;
        watch().lastKey.modify([&](auto& all) { all[c.id] = key; });
        watch().struck.modify([&](auto& all) { all[c.id][key] = {now, 1}; });
        watch().lastTouched.set(c.id);
    }

    ControllerSettings::State state;
};

TEST_F(ControllerSettingsTest, TheShownControllerFollowsTheChoiceThenTheLastTouchedThenTheFirst) {
    // Nothing plugged in: the own controller, nothing offered; CC 70…73 of the own read 0.5 unless set.
    watch().values.modify([](auto& all) { all[ControllerWatch::ownController][71] = 0.2; });
    pane().update(true);
    EXPECT_TRUE(pane().showingOwn());
    EXPECT_FALSE(pane().shownController());
    EXPECT_EQ(pane().shownID(), ControllerSettings::kOwnID);
    EXPECT_TRUE(pane().offered().empty());
    EXPECT_EQ(pane().shownProfile(), pane().ownProfile());
    EXPECT_TRUE(pane().galleryShown());
    for (const auto& [cc, value] : {std::pair{70, 0.5}, {71, 0.2}, {72, 0.5}, {73, 0.5}})
        EXPECT_EQ(watch().value(ControllerWatch::ownController, static_cast<std::uint8_t>(cc)), value) << cc;

    // One known controller: it shows, and the own entry comes first in the lists.
    watch().controllers.set({kLpd});
    EXPECT_FALSE(pane().showingOwn());
    EXPECT_EQ(pane().shownController(), kLpd);
    EXPECT_EQ(pane().offered(), (std::vector<MIDIController>{ControllerSettings::ownEntry(), kLpd}));
    EXPECT_EQ(pane().shownProfile()->model, lpdModel());

    // A chosen controller unplugged: the one touched last, else the first; the choice is kept.
    struct Case {
        std::vector<MIDIController> plugged;
        std::optional<std::int32_t> touched;
        std::int32_t shown;
    };
    for (const Case& c : {Case{{kLpd, kMpk, kSynth}, kLpd.id, kSynth.id},
                          Case{{kLpd, kMpk}, kMpk.id, kMpk.id}, Case{{kLpd, kMpk}, std::nullopt, kLpd.id}}) {
        pane().choose(kSynth.id);
        watch().controllers.set(c.plugged);
        watch().lastTouched.set(c.touched);
        EXPECT_EQ(pane().shownID(), c.shown) << c.plugged.size();
        EXPECT_EQ(state.chosen, kSynth.id);
    }
    // The own entry chosen shows the own controller whatever is plugged in.
    pane().choose(ControllerSettings::kOwnID);
    EXPECT_TRUE(pane().showingOwn());
    EXPECT_EQ(pane().shownID(), ControllerSettings::kOwnID);

    // An unknown controller: no profile, so never the gallery.
    state.chosen.reset();
    watch().controllers.set({kSynth});
    EXPECT_EQ(pane().shownController(), kSynth);
    EXPECT_FALSE(pane().shownProfile());
    EXPECT_FALSE(pane().playingProfile());
    EXPECT_FALSE(pane().galleryShown());
}

TEST_F(ControllerSettingsTest, AFocusShowsThatModelsGalleryOrSaysItIsNotThere) {
    pane().update(true);
    watch().controllers.set({kLpd, kMpk});
    state.editing = true;
    state.chosen = kMpk.id;

    // A model that is not plugged in: the message, the pane as it was, the focus cleared.
    model->controllerFocus.set(std::string("APC mini"));
    pane().update(false);
    EXPECT_EQ(model->message.get(), std::string(ControllerSettings::kFocusAbsent));
    EXPECT_TRUE(state.editing);
    EXPECT_EQ(state.chosen, kMpk.id);
    EXPECT_FALSE(model->controllerFocus.get());

    // A plugged-in model's name: its gallery.
    model->controllerFocus.set(lpdModel());
    pane().update(false);
    EXPECT_EQ(state.chosen, kLpd.id);
    EXPECT_FALSE(state.editing);
    EXPECT_FALSE(model->controllerFocus.get());

    // "Tessaron": the own gallery, controllers plugged in or not.
    state.editing = true;
    model->controllerFocus.set(std::string("Tessaron"));
    pane().update(false);
    EXPECT_TRUE(pane().showingOwn());
    EXPECT_FALSE(state.editing);

    // With nothing plugged in, any other model is not there; asked before the pane first showed, the
    // focus is acted on as it appears.
    ControllerSettings::State fresh(std::make_unique<ControllerWatch>(nullptr));
    model->controllerFocus.set(lpdModel());
    model->message.set(std::nullopt);
    ControllerSettings{*model, fresh}.update(true);
    EXPECT_EQ(model->message.get(), std::string(ControllerSettings::kFocusAbsent));
    EXPECT_FALSE(model->controllerFocus.get());
}

TEST_F(ControllerSettingsTest, AStrikeOrAClickPicksAPartAndAnotherControllerDropsIt) {
    watch().controllers.set({kLpd, kSynth});
    pane().choose(kLpd.id);
    pane().update(true);
    const ControllerProfile lpd = *pane().shownProfile();
    const MIDIControlKey pad = *lpd.parts[static_cast<std::size_t>(lpd.sweepOrder().front())].key;

    // A struck pad of the shown known controller is picked; a key no part answers picks nothing.
    strike(kLpd, pad);
    pane().update(false);
    EXPECT_EQ(state.picked, lpd.partIndex(pad)->index);
    state.picked.reset();
    strike(kLpd, MIDIControlKey::note(3));
    pane().update(false);
    EXPECT_FALSE(state.picked);

    // An unknown controller picks nothing.
    pane().choose(kSynth.id);
    pane().update(false);
    strike(kSynth, MIDIControlKey::note(36));
    pane().update(false);
    EXPECT_FALSE(state.picked);

    // Clicks on the own model: its screen is picked, a part with a key too, a panel or the case not.
    pane().choose(ControllerSettings::kOwnID);
    pane().update(false);
    const ControllerProfile own = pane().ownProfile();
    std::optional<int> screen, keyed, bare;
    for (int i = 0; i < static_cast<int>(own.parts.size()); ++i) {
        const ControllerPart& part = own.parts[static_cast<std::size_t>(i)];
        if (part.kind.is == ControllerPart::Kind::Case::screen && !screen) screen = i;
        if (part.key && !keyed) keyed = i;
        if (!part.key && part.kind.is != ControllerPart::Kind::Case::screen && !bare) bare = i;
    }
    ASSERT_TRUE(screen && keyed && bare);
    for (const auto& [index, picks] :
         {std::pair{*bare, false}, {-1, false}, {*screen, true}, {*keyed, true}}) {
        state.picked = 99;
        pane().pickPart(index);
        EXPECT_EQ(state.picked, picks ? std::optional(index) : std::optional(99)) << index;
    }

    // Choosing another controller drops the pick; so does another model showing under the same id.
    pane().update(false);
    ASSERT_TRUE(state.picked);
    pane().choose(kLpd.id);
    pane().update(false);
    EXPECT_FALSE(state.picked);
    state.picked = 1;
    pane().update(false);
    EXPECT_EQ(state.picked, 1);
    watch().controllers.set({MIDIController{kLpd.id, "MPK mini 3", "Akai"}, kSynth});
    pane().update(false);
    EXPECT_FALSE(state.picked);
}

TEST_F(ControllerSettingsTest, TheHeaderNamesThePadSetAndKeepsItsFieldInStep) {
    // The own controller on its default set.
    pane().update(true);
    EXPECT_EQ(pane().backTitle(), "\u2039 Tessaron pad sets");
    EXPECT_FALSE(pane().padSet());
    EXPECT_EQ(pane().blurb().rfind("The default pad set, as Tessaron sets it.", 0), 0u);
    EXPECT_FALSE(pane().canShare());
    EXPECT_EQ(pane().summary(), "Tessaron \u00b7 " + pane().ownProfile().summary);

    // A known controller on a set of the user's: its name, the known-model text, Share….
    watch().controllers.set({kLpd});
    const PadSet first = model->newPadSet(lpdModel());
    pane().update(false);
    EXPECT_EQ(pane().backTitle(), "\u2039 LPD8 mk2 pad sets");
    EXPECT_EQ(pane().padSet()->id, first.id);
    EXPECT_EQ(state.draftName, first.name);
    EXPECT_EQ(pane().blurb().rfind("Press a pad or turn a knob", 0), 0u);
    EXPECT_TRUE(pane().canShare());

    // Another set chosen replaces the draft; a rename shows unless the field is being typed in.
    state.draftName = "half typed";
    const PadSet second = model->newPadSet(lpdModel());
    pane().update(false);
    EXPECT_EQ(state.draftName, second.name);
    state.naming = true;
    state.draftName = "typing";
    model->renamePadSet(second.id, "Elsewhere");
    pane().update(false);
    EXPECT_EQ(state.draftName, "typing");
    state.naming = false;

    // Committing: 50 characters keep their first 40, made unique; blank gives the old name back.
    struct Case {
        std::string typed;
        std::string stored;
    };
    const std::string fifty(50, 'x');
    for (const Case& c : {Case{fifty, fifty.substr(0, 40)}, Case{"   ", fifty.substr(0, 40)},
                          Case{first.name, first.name + " 2"}}) {
        state.draftName = c.typed;
        pane().commitName();
        EXPECT_EQ(model->chosenPadSet(lpdModel())->name, c.stored) << c.typed;
        EXPECT_EQ(state.draftName, c.stored);
    }

    // Back: the name stored, the gallery, nothing picked.
    state.editing = true;
    state.picked = 2;
    state.draftName = "Back";
    pane().back();
    EXPECT_EQ(model->chosenPadSet(lpdModel())->name, "Back");
    EXPECT_FALSE(state.editing);
    EXPECT_FALSE(state.picked);

    // An unknown controller that sent nothing: its name's summary asks to be played.
    watch().controllers.set({kSynth});
    EXPECT_EQ(pane().blurb().rfind("Tessaron doesn't know this one's layout", 0), 0u);
    EXPECT_EQ(pane().summary(), "Synth \u00b7 Press its pads and turn its knobs");
    EXPECT_FALSE(pane().canShare());
}

TEST_F(ControllerSettingsTest, OpenLiveModeClosesTheSettingsAndEntersLiveMode) {
    model->settingsOpen.set(true);
    pane().openLiveMode();
    EXPECT_FALSE(model->settingsOpen.get());
    EXPECT_TRUE(model->liveMode.get());
}

TEST_F(ControllerSettingsTest, TheGalleryListsTheDefaultEverySetAndTheNewCard) {
    const ControllerProfile standard = *ControllerProfile::matching(kLpd.name);
    const auto stills = std::make_shared<PadSetStills>();
    CardAnchors anchors;
    const auto gallery = [&] {
        return PadSetGallery{.model = *model,
                             .standard = standard,
                             .title = kLpd.name,
                             .controllers = {},
                             .shownID = kLpd.id,
                             .choose = nullptr,
                             .open = nullptr,
                             .studio = DeviceStudio::lightStudio(),
                             .stills = *stills,
                             .anchors = anchors};
    };
    // Details by the number of entries.
    PadSet set;
    EXPECT_EQ(PadSetGallery::detail(set), "The same as the default");
    set.jobs["n36"] = std::nullopt;
    EXPECT_EQ(PadSetGallery::detail(set), "1 part changed");
    set.jobs["n37"] = ControllerJob(ControllerJob::Kind::play);
    EXPECT_EQ(PadSetGallery::detail(set), "2 parts changed");

    // No set: the default in use. Twelve sets: fourteen cards in book order, the last made in use.
    EXPECT_TRUE(gallery().cards().front().inUse);
    std::vector<PadSet> made;
    for (int i = 0; i < 12; ++i) made.push_back(model->newPadSet(standard.model));
    const std::vector<PadSetGallery::Card> cards = gallery().cards();
    ASSERT_EQ(cards.size(), 14u);
    EXPECT_EQ(cards.front().title, "Default");
    EXPECT_EQ(cards.back().title, "New pad set");
    for (std::size_t i = 0; i < made.size(); ++i) EXPECT_EQ(cards[i + 1].set->id, made[i].id);
    EXPECT_TRUE(cards[12].inUse);
    EXPECT_FALSE(cards.front().inUse);

    // A card's click chooses its set; Remove on the chosen set puts the default back in use.
    gallery().click(cards[3]);
    EXPECT_EQ(model->chosenPadSet(standard.model)->id, made[2].id);
    const std::vector<ActionItem> menu = gallery().menu(gallery().cards()[3]);
    ASSERT_EQ(menu.back().title, "Remove");
    menu.back().run();
    EXPECT_FALSE(model->chosenPadSet(standard.model));
    EXPECT_TRUE(gallery().cards().front().inUse);
    EXPECT_EQ(gallery().cards().size(), 13u);
    // The default's menu has no Share… or Remove.
    std::vector<std::string> titles;
    for (const ActionItem& item : gallery().menu(gallery().cards().front())) titles.push_back(item.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Open", "Duplicate"}));
}

}  // namespace
}  // namespace tessaron
