// The Live deck and its screens on the kit's harness, with a model whose song player is a fake and whose
// watch the tests set: the control faces' texts, levels and colours, the Live screen's face through
// strikes, holds, releases and pad-set notices, the controller the deck shows, the scrub, the news line
// and the own controller's screen picture; the own controller as a lit model with its renderer on the
// harness's GL context, or as the sheet where no renderer can be made.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "controller_settings/control_face.h"
#include "controller_settings/live_deck.h"
#include "controller_settings/live_screen.h"
#include "controller_settings/screen_news.h"
#include "mini/mini_fixture.h"
#include "mini/mini_readout.h"
#include "models3d/controller_renderer.h"
#include "models3d/model_device.h"
#include "models3d_views/controller_model_view.h"
#include "models3d_views/model_window.h"
#include "platform/core/clock.h"
#include "platform/core/main_queue.h"
#include "platform/core/resources.h"

namespace tessaron {
namespace {

using Mark = Painter::Mark;
using DeckPartCase = ControllerPart::Kind::Case;
using Job = ControllerJob;
using testkit::hasText;

const MIDIController kPads{7, "LPD8 mk2", "Akai"};
const MIDIController kOther{9, "Synth", ""};

// A small controller of every case the faces tell apart.
ControllerProfile faceProfile() {
    const auto part = [](DeckPartCase kind, MIDIControlKey key, std::optional<Job> role,
                         std::optional<std::string> label = std::nullopt) {
        ControllerPart p(kind, {0, 0, 10, 10});
        p.key = key;
        p.role = role;
        p.label = std::move(label);
        return p;
    };
    ControllerProfile p;
    p.model = "Faces";
    p.parts = {part(DeckPartCase::knob, MIDIControlKey::cc(1), Job::Kind::intensity),
               part(DeckPartCase::fader, MIDIControlKey::cc(2), Job::card(3)),
               part(DeckPartCase::pad, MIDIControlKey::note(40), std::nullopt, "Pad 5"),
               part(DeckPartCase::knob, MIDIControlKey::cc(3), std::nullopt),
               part(DeckPartCase::pad, MIDIControlKey::note(41), Job::Kind::nextPadSet),
               part(DeckPartCase::pad, MIDIControlKey::note(42), Job::Kind::play),
               part(DeckPartCase::button, MIDIControlKey::cc(20), Job::Kind::freeze)};
    return p;
}

class LiveDeckTest : public testkit::MiniFixture {
protected:
    LiveDeckTest() : MiniFixture({460, 220}) {}

    ControllerWatch& watch() { return *model->liveWatch; }
    ControlFace face(MIDIControlKey key) const {
        return {.model = *model, .controller = kPads, .profile = faceProfile(), .key = key, .k = 1.2};
    }
    void strike(const MIDIController& c, MIDIControlKey key, bool hold) {
        watch().lastKey.modify([&](auto& all) { all[c.id] = key; });
        watch().struck.modify([&](auto& all) { all[c.id][key] = {h.now(), 1}; });
        if (hold && key.isNote()) watch().held.modify([&](auto& all) { all[c.id][key.number] = 1; });
    }
    void release(const MIDIController& c, MIDIControlKey key) {
        watch().held.modify([&](auto& all) { all[c.id].erase(key.number); });
    }
    LiveScreen screen() { return {.model = *model, .controller = kPads, .profile = faceProfile()}; }
    // One frame of the screen, with the texts it drew.
    std::vector<Mark> screenFrame(double seconds = testkit::KitHarness::kFrame) {
        return recorded([&] { screen().show("##screen", {0, 0}, {460, 220}); }, seconds);
    }
    // Frames of the screen for `seconds`, a tenth of a second each.
    void runScreen(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 0.1) screenFrame(0.1);
    }
};

TEST_F(LiveDeckTest, FacesSayWhatTheControlDoesAndShowItsLevel) {
    const Theme& theme = Theme::graphite();
    const RGB muted = theme.ink.movedTowards(theme.bg, 0.38);
    model->liveIntensity.set(0.5);
    watch().values.modify([](auto& all) { all[kPads.id] = {{2, 0.25}, {3, 0.7}}; });
    struct FaceCase {
        MIDIControlKey key;
        std::string title;
        std::optional<double> level;
        RGB colour;
        std::string label;
    };
    FaceCase cases[] = {
        {MIDIControlKey::cc(1), "Intensity", 0.5, theme.ink, "Intensity, 50 percent"},
        {MIDIControlKey::cc(2), "Card 3's mix", 0.25, familyRGB(Job::Family::cards),
         "Card 3's mix, 25 percent"},
        {MIDIControlKey::note(40), "Pad 5 does nothing", std::nullopt, muted, "Pad 5 does nothing"},
        {MIDIControlKey::note(60), "Note 60 does nothing", std::nullopt, muted, "Note 60 does nothing"},
        {MIDIControlKey::cc(3), "CC 3 does nothing", 0.7, muted, "CC 3 does nothing"},
        {MIDIControlKey::note(41), Job(Job::Kind::nextPadSet).title(), std::nullopt,
         familyRGB(Job::Family::padSets), Job(Job::Kind::nextPadSet).title()},
    };
    // A card's mix reads the card's own level when the stack has that card, else the watch's value.
    const double cardLevel = model->dialValue(Job::card(3)).value_or(0.25);
    cases[1].level = cardLevel;
    cases[1].label = "Card 3's mix" + ControlFace::percentText(cardLevel);
    for (const FaceCase& c : cases) {
        const ControlFace::Content content = face(c.key).content(theme);
        EXPECT_EQ(content.title, c.title) << c.key.label();
        EXPECT_EQ(content.level, c.level) << c.key.label();
        EXPECT_EQ(content.colour, c.colour) << c.key.label();
        EXPECT_EQ(face(c.key).accessibilityLabel(theme), c.label);
    }
    // The level's number and its meter: halves away from zero, dot i lit at i ÷ 19 ≤ level.
    struct Level {
        double level;
        std::string number;
        int lit;
    };
    for (const Level& l : {Level{0.005, "1", 1}, Level{0, "0", 0}, Level{1.0 / 19 + 0.001, "5", 2},
                           Level{0.5, "50", 10}, Level{1, "100", 20}}) {
        EXPECT_EQ(ControlFace::levelNumber(l.level), l.number);
        int lit = 0;
        for (int i = 0; i < ControlFace::kMeterDots; ++i) lit += ControlFace::meterDotLit(i, l.level) ? 1 : 0;
        EXPECT_EQ(lit, l.lit) << l.level;
        if (l.lit > 0) {
            EXPECT_TRUE(ControlFace::meterDotLit(l.lit - 1, l.level));
        }
    }
    EXPECT_EQ(ControlFace::percentText(0.425), ", 43 percent");
}

TEST_F(LiveDeckTest, FacesDrawTheMeterThePictureOrNothingAtTheRight) {
    const Theme& theme = Theme::graphite();
    model->liveIntensity.set(0.5);
    const auto drawn = [&](MIDIControlKey key) {
        return recorded([&] {
            Painter painter = Painter::window();
            face(key).draw(painter, {0, 0}, {370, 100}, theme, 1);
        });
    };
    const auto circles = [](const std::vector<Mark>& marks, float diameter, const RGB& colour) {
        return testkit::circlesOf(marks, diameter, colour);
    };
    // Intensity at 0.5: ten lit dots 6k across in ink, ten unlit ones 4.4k in orbEmpty.
    std::vector<Mark> marks = drawn(MIDIControlKey::cc(1));
    EXPECT_TRUE(hasText(marks, "Intensity"));
    EXPECT_EQ(circles(marks, 6 * 1.2f, theme.ink), 10);
    EXPECT_EQ(circles(marks, 4.4f * 1.2f, theme.orbEmpty), 10);
    // A pad without a job: its title alone, in muted ink; no dots anywhere.
    marks = drawn(MIDIControlKey::note(40));
    int dots = 0;
    for (const Mark& m : marks) dots += m.kind == Mark::Kind::circle ? 1 : 0;
    EXPECT_EQ(dots, 0);
    ASSERT_TRUE(hasText(marks, "Pad 5 does nothing"));
    // The next pad set as its dot picture in the family's colour, at the right of the row.
    marks = drawn(MIDIControlKey::note(41));
    int pictureDots = 0;
    for (const Mark& m : marks)
        if (m.kind == Mark::Kind::circle && m.colour == familyRGB(Job::Family::padSets)) {
            EXPECT_GT(m.min.x, 370 - 28.8f * 1.2f - 0.01f);
            ++pictureDots;
        }
    EXPECT_GT(pictureDots, 3);

    // Key glyphs for the eight jobs that have one; play's picture changes when lit.
    EXPECT_EQ(JobPicture::keyGlyph(Job::Kind::play)->kind, KeyGlyph::Kind::play);
    EXPECT_EQ(JobPicture::keyGlyph(Job::Kind::nextPicture)->kind, KeyGlyph::Kind::next);
    EXPECT_FALSE(JobPicture::keyGlyph(Job::Kind::nextPadSet));
    EXPECT_FALSE(JobPicture::keyGlyph(Job::scene(1)));
    const auto playDots = [&](bool on) {
        return recorded([&] {
            Painter painter = Painter::window();
            JobPicture{.job = Job::Kind::play, .on = on, .colour = theme.ink}.draw(painter, {0, 0}, 1,
                                                                                   ImGui::GetID("play"));
        });
    };
    int offLit = 0, onLit = 0;
    for (const Mark& m : playDots(false)) offLit += m.colour == theme.ink ? 1 : 0;
    for (const Mark& m : playDots(true)) onLit += m.colour == theme.ink ? 1 : 0;
    EXPECT_NE(offLit, onLit);
}

TEST_F(LiveDeckTest, TheScreensFaceComesWithAStrikeAndGoesAfterTheRelease) {
    // No key yet: the readout alone.
    EXPECT_EQ(screen().taskText(), "|false");
    EXPECT_FALSE(hasText(screenFrame(), "Intensity"));

    // A strike from before the screen showed brings no face; a key without a strike neither.
    strike(kPads, MIDIControlKey::cc(1), false);
    watch().lastKey.modify([&](auto& all) { all[kPads.id] = MIDIControlKey::note(40); });
    EXPECT_FALSE(screen().strikeToken());
    EXPECT_FALSE(hasText(screenFrame(), "Pad 5 does nothing"));

    // A held pad keeps its face; 1.2 s after the release it goes.
    strike(kPads, MIDIControlKey::note(40), true);
    EXPECT_EQ(screen().taskText(), screen().strikeToken().value() + "|true");
    runScreen(3);
    EXPECT_TRUE(hasText(screenFrame(), "Pad 5 does nothing"));
    release(kPads, MIDIControlKey::note(40));
    runScreen(1);
    EXPECT_TRUE(hasText(screenFrame(), "Pad 5 does nothing"));
    runScreen(1.5);
    EXPECT_FALSE(hasText(screenFrame(), "Pad 5 does nothing"));

    // A tap shows the face; a new strike of the same pad restarts its time.
    strike(kPads, MIDIControlKey::note(40), false);
    runScreen(1);
    strike(kPads, MIDIControlKey::note(40), false);
    runScreen(1);
    EXPECT_TRUE(hasText(screenFrame(), "Pad 5 does nothing"));
    runScreen(0.7);  // dismissed 1.2 s after the second strike, then faded on the shared spring
    EXPECT_FALSE(hasText(screenFrame(), "Pad 5 does nothing"));

    // A pad-set notice hides the face at once and shows in the readout.
    strike(kPads, MIDIControlKey::cc(20), false);
    runScreen(0.3);
    EXPECT_TRUE(hasText(screenFrame(), Job(Job::Kind::freeze).title()));
    model->padSetShown.set(PadSetShown{.name = "Drums", .index = 1, .count = 2});
    const std::vector<Mark> marks = screenFrame();
    EXPECT_FALSE(hasText(marks, Job(Job::Kind::freeze).title()));
    EXPECT_TRUE(hasText(marks, "Drums"));
}

// The Live screen's position strip shows where the song is but takes no drag: pressing and dragging
// along it seeks nothing.
TEST_F(LiveDeckTest, TheScreensStripIsNotScrubbed) {
    loadSong(0);
    const float dot = static_cast<float>(2.2 * LiveScreen::kScale);
    std::vector<Mark> strip;
    for (const Mark& m : screenFrame())
        if (m.kind == Mark::Kind::circle && std::abs((m.max.x - m.min.x) - dot) < 0.01f) strip.push_back(m);
    // The strip's dots (the one under the playhead may be drawn as the playhead instead).
    ASSERT_GE(strip.size(), static_cast<std::size_t>(MiniReadout::kStripDots) - 1);
    const float y = strip.front().centre().y;
    h.pointer({strip[5].centre().x, y}, true);
    screenFrame();
    h.pointer({strip[40].centre().x, y}, true);
    screenFrame();
    screenFrame();
    h.pointer({strip[40].centre().x, y}, false);
    screenFrame();
    screenFrame();
    EXPECT_EQ(fake->seeks, 0);
    EXPECT_EQ(fake->time, 0);
}

TEST_F(LiveDeckTest, TheDeckShowsTheControllerPlayedLast) {
    const LiveDeck deck{.model = *model};
    EXPECT_EQ(deck.controller().id, ControllerWatch::ownController);
    EXPECT_EQ(deck.accessibilityLabel(), "Tessaron, playing the stage");
    watch().controllers.set({kPads, kOther});
    EXPECT_EQ(deck.controller(), kPads);
    watch().lastTouched.set(kOther.id);
    EXPECT_EQ(deck.controller(), kOther);
    EXPECT_EQ(deck.accessibilityLabel(), "Synth, playing the stage");
    watch().controllers.set({kPads});
    EXPECT_EQ(deck.controller(), kPads);

    // A plugged-in controller plays on its Live screen: its face comes with a strike.
    const auto draw = [&] { LiveDeck{.model = *model}.show("##deck", {0, 0}, {460, 220}); };
    h.frame(draw);
    strike(kPads, MIDIControlKey::note(36), false);
    h.frame(draw);
    const Job job =
        *model->liveProfile(kPads.id, kPads.name)
             .parts[static_cast<std::size_t>(
                 model->liveProfile(kPads.id, kPads.name).partIndex(MIDIControlKey::note(36))->index)]
             .role;
    EXPECT_TRUE(hasText(recorded(draw), job.partTitle(false)));

    // The own controller's screen: a picture of its size and a scrub; without a screen part, the news.
    const LiveDeck::Own own = LiveDeck::own(model->liveProfile(ControllerWatch::ownController, "Tessaron"));
    ASSERT_TRUE(own.screen);
    EXPECT_FALSE(own.news);
    EXPECT_TRUE(LiveDeck::own(faceProfile()).news);
    EXPECT_FALSE(LiveDeck::own(faceProfile()).screen);
}

TEST_F(LiveDeckTest, WithNothingPluggedInTheOwnControllerIsDrawnWithEveryPart) {
    // No device name matches the own controller, and it sends no keys: its sheet is its own profile, not
    // an empty case laid out from what it has sent.
    const auto draw = [&] { LiveDeck{.model = *model}.show("##deck", {0, 0}, {460, 220}); };
    h.frame(draw);
    const ControllerProfile own = model->liveProfile(ControllerWatch::ownController, "Tessaron");
    const std::vector<Mark> marks = recorded(draw);
    int titled = 0;
    for (const ControllerPart& part : own.parts)
        if (part.role && hasText(marks, part.role->title())) ++titled;
    EXPECT_GT(titled, 0);
}

TEST_F(LiveDeckTest, TheScrubSeeksAlongTheProgressLine) {
    std::optional<double> last;
    // Nothing to seek: no song.
    LiveDeck::scrub(*model, last, 0.5, true);
    EXPECT_EQ(fake->seeks, 0);
    loadSong(10);
    for (const auto& [x, f] :
         {std::pair{14.0 / 300, 0.0}, {286.0 / 300, 1.0}, {-0.0, 0.0}, {1.2, 1.0}, {0.5, 136.0 / 272}}) {
        LiveDeck::scrub(*model, last, x, true);
        EXPECT_NEAR(fake->time, f * 100, 1e-9) << x;
        EXPECT_FALSE(last);
    }
    // During a drag, moves under a strip dot are not sent; the release always is.
    const int before = fake->seeks;
    LiveDeck::scrub(*model, last, 0.5, false);
    LiveDeck::scrub(*model, last, 0.5 + 0.5 / 300, false);
    EXPECT_EQ(fake->seeks, before + 1);
    LiveDeck::scrub(*model, last, 0.5 + 0.5 / 300, true);
    EXPECT_EQ(fake->seeks, before + 2);
    // A release with no touch only clears.
    LiveDeck::scrub(*model, last, 0.6, false);
    LiveDeck::scrub(*model, last, -1, true);
    EXPECT_FALSE(last);
    EXPECT_EQ(fake->seeks, before + 3);

    // Listening: the listened music is sought, and nothing while its progress is unknown.
    auto& listener = listen(std::nullopt);
    LiveDeck::scrub(*model, last, 0.5, true);
    EXPECT_EQ(fake->seeks, before + 3);
    EXPECT_TRUE(listener.seeks.empty());
    listener.progress = std::pair{30.0, 120.0};
    LiveDeck::scrub(*model, last, 0.5, true);
    EXPECT_EQ(fake->seeks, before + 3);
    EXPECT_EQ(listener.seeks.size(), 1u);
}

TEST_F(LiveDeckTest, TheNewsPrefersTheNoticeWhichAloneBringsTheHint) {
    const auto news = [&] { return recorded([&] { ScreenNews{*model}.show("##news", 400); }); };
    EXPECT_TRUE(news().empty());
    model->message.set("Saved");
    std::vector<Mark> marks = news();
    EXPECT_TRUE(hasText(marks, "Saved"));
    EXPECT_FALSE(hasText(marks, ScreenNews::kHint));
    model->notice.set("Layer removed");
    model->noticeSince.set(referenceSeconds());
    marks = news();
    EXPECT_TRUE(hasText(marks, "Layer removed"));
    EXPECT_FALSE(hasText(marks, "Saved"));
    EXPECT_TRUE(hasText(marks, ScreenNews::kHint));
    // The countdown's six dots follow the hint.
    int countdown = 0;
    for (const Mark& m : marks)
        if (m.kind == Mark::Kind::circle) ++countdown;
    EXPECT_EQ(countdown, 6);
}

TEST_F(LiveDeckTest, TheOwnScreenPictureIsCompactBelow118Points) {
    loadSong(20);
    std::vector<Mark> marks;
    std::optional<gl::Image> tall, low;
    marks = recorded([&] { tall = controllerScreenPicture(*model, 300, 170); });
    ASSERT_TRUE(tall);
    EXPECT_EQ(tall->width, 600);
    EXPECT_EQ(tall->height, 340);
    // The readout starts 14 points in when full, 9 across and 8 down when compact.
    const auto leftmost = [](const std::vector<Mark>& drawn) {
        float x = 1e9f, y = 1e9f;
        for (const Mark& m : drawn) x = std::min(x, m.min.x), y = std::min(y, m.min.y);
        return std::pair{x, y};
    };
    EXPECT_GE(leftmost(marks).first, 14 - 0.01f);
    marks = recorded([&] { low = controllerScreenPicture(*model, 300, 100); });
    ASSERT_TRUE(low);
    EXPECT_EQ(low->height, 200);
    EXPECT_LT(leftmost(marks).first, 14 - 0.5f);
    EXPECT_GE(leftmost(marks).first, 9 - 0.01f);
    EXPECT_GE(leftmost(marks).second, 8 - 0.01f);
    EXPECT_FALSE(controllerScreenPicture(*model, 0, 100));
}

// The own controller with the window's device on the harness's GL context. llvmpipe compiles the
// controller shader for minutes at the first draw of the opaque parts, so a model the tests draw is cut
// to its paper shadow: the picking, the screen and the inputs are the whole model's.
class LiveDeckModel : public LiveDeckTest {
protected:
    void SetUp() override {
        setResourceFolder(TESSARON_RESOURCE_DIR);
        h.render([] {});  // the harness's context, current from now on
        device = ModelDevice::make();
        ASSERT_TRUE(device);
        ModelDevice::setShared(device);
        ModelWindow::settle();
    }
    void TearDown() override {
        h.frame([] {});  // the deck's views go, with their renderers
        h.frame([] {});
        ModelWindow::settle();
        ModelDevice::setShared(nullptr);
        device.reset();
        setResourceFolder({});
        MainQueue::shared().drain();
    }
    ControllerProfile ownProfile() { return model->liveProfile(ControllerWatch::ownController, "Tessaron"); }
    void drawDeck(bool overStage = false) {
        LiveDeck{.model = *model, .overStage = overStage}.show("##deck", {0, 0}, kDeckSize);
    }
    // One frame of the deck with a renderer cut to its paper shadow put in its model view first.
    std::shared_ptr<ControllerRenderer> placeCutRenderer() {
        auto renderer = ControllerRenderer::create(device);
        if (!renderer) return nullptr;
        renderer->load(ownProfile());
        renderer->meshes.resize(1);
        h.frame([&] {
            ImGui::PushID("##deck");
            controllerTurnView(LiveDeck::kModelId).renderer = renderer;
            ImGui::PopID();
            drawDeck();
        });
        return renderer;
    }
    // Whether the sheet drew the own controller: its jobs' titles.
    bool sheetDrawn(const std::vector<Mark>& marks) {
        for (const ControllerPart& part : ownProfile().parts)
            if (part.role && hasText(marks, part.role->title())) return true;
        return false;
    }

    inline static const ImVec2 kDeckSize{460, 220};
    std::shared_ptr<ModelDevice> device;
};

TEST_F(LiveDeckModel, TheOwnControllerIsALitModelPlayedOnTheLiveWatch) {
    model->liveMode.set(true);
    loadSong(10);
    const std::shared_ptr<ControllerRenderer> renderer = placeCutRenderer();
    ASSERT_TRUE(renderer);
    const ControllerRenderer& r = *renderer;
    EXPECT_FALSE(sheetDrawn(recorded([&] { drawDeck(); })));

    // The model stands for the own controller on the live watch, rising as it powers on, its parts in
    // effect lit, framed by 16 points with the soft shadow and no softboxes.
    ASSERT_TRUE(r.controller);
    EXPECT_EQ(*r.controller, LiveDeck::ownController());
    ASSERT_TRUE(r.watch);
    EXPECT_EQ(r.watch->lock(), model->liveWatch.get());
    EXPECT_EQ(r.bootedFor, ControllerWatch::ownController);
    EXPECT_TRUE(r.bootRises);
    EXPECT_EQ(r.active, model->partsInEffect(ownProfile()));
    EXPECT_EQ(r.margin, 16);
    EXPECT_TRUE(r.softShadow);
    EXPECT_EQ(r.studioLights, 0);
    EXPECT_EQ(r.screenRate, model->screenFrameRate());
    ASSERT_TRUE(r.beats);
    EXPECT_FALSE(r.beats());  // nothing plays

    // Its screen shows the own controller's screen picture at its size.
    const DeckScreenSize size = *LiveDeck::own(ownProfile()).screen;
    ASSERT_TRUE(r.screenImage);
    std::optional<BytePixels> shown;
    std::optional<gl::Image> expected;
    h.frame([&] {
        drawDeck();
        shown = r.screenImage();
        expected = controllerScreenPicture(*model, size.width, size.height);
    });
    ASSERT_TRUE(shown);
    ASSERT_TRUE(expected);
    EXPECT_EQ(shown->width, expected->width);
    EXPECT_EQ(shown->height, expected->height);
    EXPECT_EQ(shown->rgba, expected->rgba);

    // Once it has landed, a press at the middle of its screen, held and let go there, seeks the song to
    // the middle of the readout's progress line.
    for (int i = 0; i < 10; ++i) h.frame([&] { drawDeck(); }, 0.1);
    std::optional<ImVec2> middle;
    for (float y = 2; y < kDeckSize.y && !middle; y += 1) {
        for (float x = 2; x < kDeckSize.x && !middle; x += 1) {
            const auto at = r.screenHit({x, y}, kDeckSize.x, kDeckSize.y);
            if (at && std::abs((*at)[0] - 0.5) < 0.01) middle = ImVec2{x, kDeckSize.y - y};
        }
    }
    ASSERT_TRUE(middle);
    const int seeks = fake->seeks;
    h.pointer(*middle, true);
    h.frame([&] { drawDeck(); });
    h.pointer(*middle, false);
    h.frame([&] { drawDeck(); });
    EXPECT_GT(fake->seeks, seeks);
    EXPECT_NEAR(fake->time, LiveDeck::scrubFraction(0.5) * 100, 1);

    // Hidden under an expanded stage beside it (not over it), and under the settings or the templates.
    struct Cover {
        bool expanded, overStage, settings, templates, hidden;
    };
    for (const Cover& c : {Cover{false, false, false, false, false}, Cover{true, false, false, false, true},
                           Cover{true, true, false, false, false}, Cover{false, true, true, false, true},
                           Cover{false, false, false, true, true}}) {
        model->expanded.set(c.expanded);
        model->settingsOpen.set(c.settings);
        model->templatesOpen.set(c.templates);
        h.frame([&] { drawDeck(c.overStage); });
        EXPECT_EQ(r.hidden(), c.hidden) << c.expanded << c.overStage << c.settings << c.templates;
    }
    model->expanded.set(false);
    model->settingsOpen.set(false);
    model->templatesOpen.set(false);

    // Leaving Live mode powers it off.
    EXPECT_FALSE(r.offStart);
    model->liveLeaving.set(true);
    h.frame([&] { drawDeck(); });
    EXPECT_TRUE(r.offStart);
    // All along the deck kept the one model view and its renderer.
    h.frame([&] {
        drawDeck();
        ImGui::PushID("##deck");
        EXPECT_EQ(controllerTurnView(LiveDeck::kModelId).renderer, renderer);
        ImGui::PopID();
    });
}

TEST_F(LiveDeckModel, WithoutAControllerRendererTheOwnControllerIsTheSheet) {
    // No window device, then a device whose controller kit cannot be made (no studio to light it).
    const std::filesystem::path empty = xdg.home() / "no resources";
    std::filesystem::create_directories(empty);
    for (const bool withDevice : {false, true}) {
        ModelDevice::setShared(withDevice ? device : nullptr);
        setResourceFolder(empty);
        h.frame([&] { drawDeck(); });
        const std::vector<Mark> marks = recorded([&] { drawDeck(); });
        EXPECT_TRUE(sheetDrawn(marks)) << withDevice;
        h.frame([] {});  // the deck goes, with its model view
    }
}

}  // namespace
}  // namespace tessaron
