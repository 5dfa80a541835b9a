// The pad-set gallery and the Controllers pane on the kit's harness, with a model whose song player is a
// fake: the stills' keys and queue, how a pad-set picture is set up, the gallery's chips and cards, and
// the pane's pages (the gallery, the editor page with its header and foot bar, the flat sheet where no
// controller renderer can be made).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "chrome/menu_anchor.h"
#include "controller_settings/controller_settings.h"
#include "controller_settings/pad_set_gallery.h"
#include "controller_settings/pad_set_stills.h"
#include "controller_settings/stills_thread.h"
#include "devices/render/device_look.h"
#include "kit/dropdown.h"
#include "mini/mini_fixture.h"
#include "models3d/controller_renderer.h"
#include "models3d/model_device.h"
#include "models3d/pad_set_picture.h"
#include "models3d_views/controller_model_view.h"
#include "models3d_views/model_window.h"
#include "platform/core/main_queue.h"
#include "platform/core/resources.h"
#include "platform/core/serial_queue.h"

namespace tessaron {
namespace {

using Mark = Painter::Mark;
using GalleryPartCase = ControllerPart::Kind::Case;
using testkit::hasText;

const MIDIController kGalleryPads{20, "LPD8 mk2", "Akai"};
const MIDIController kGallerySynth{28, "Synth", ""};

// Where the text `text` was drawn among `marks`, its centre; none when it was not.
std::optional<ImVec2> galleryTextAt(const std::vector<Mark>& marks, const std::string& text) {
    for (const Mark& m : marks)
        if (m.kind == Mark::Kind::text && m.text == text) return m.centre();
    return std::nullopt;
}

class PadSetGalleryTest : public testkit::MiniFixture {
protected:
    PadSetGalleryTest() : MiniFixture({900, 700}) { MainQueue::shared().drain(); }

    ControllerProfile lpd() { return *ControllerProfile::matching(kGalleryPads.name); }
    // A click at `at`: pressed in one frame, released in the next.
    void click(ImVec2 at, const std::function<void()>& draw) {
        h.pointer(at, true);
        h.frame(draw);
        h.pointer(at, false);
        h.frame(draw);
        h.pointer({-100, -100});
        h.frame(draw);
    }
    void drawPane() { ControllerSettings::show(*model, "##pane", {0, 0}, {900, 700}); }
    ControllerSettings::State& paneState() {
        ControllerSettings::State* s = nullptr;
        h.frame([&] {
            drawPane();
            ImGui::PushID("##pane");
            s = &ControllerSettings::paneState(*model, "##pane");
            ImGui::PopID();
        });
        return *s;
    }
};

TEST_F(PadSetGalleryTest, StillsShareOneRenderByKeyAndSetUpThePicture) {
    const ControllerProfile standard = lpd();
    // A set without jobs is the default's picture; a job makes another; a label alone does not.
    ControllerProfile relabelled = standard;
    relabelled.parts.front().label = "Other";
    ControllerProfile played = standard;
    played.parts.front().role = ControllerJob(ControllerJob::Kind::play);
    EXPECT_EQ(PadSetStills::key(standard.applying({})), PadSetStills::key(standard));
    EXPECT_EQ(PadSetStills::key(relabelled), PadSetStills::key(standard));
    EXPECT_NE(PadSetStills::key(played), PadSetStills::key(standard));

    // Without the application's GL device no picture is asked for.
    ModelDevice::setShared(nullptr);
    auto stills = std::make_shared<PadSetStills>();
    EXPECT_FALSE(stills->still(standard));
    EXPECT_FALSE(stills->isQueued(PadSetStills::key(standard)));
    EXPECT_TRUE(stills->drawn().empty());

    // The picture's set-up: parts with a job lit, knobs and faders aside; its turn, margin and lights.
    ControllerProfile knobsOnly = standard;
    for (ControllerPart& part : knobsOnly.parts)
        if (!part.kind.continuous()) part.role.reset();
    const auto renderer = ControllerRenderer::withoutDevice();
    EXPECT_FALSE(padSetPicture(*renderer, 320, 240, knobsOnly));
    EXPECT_TRUE(renderer->active.empty());
    EXPECT_FLOAT_EQ(renderer->yaw, -12);
    EXPECT_FLOAT_EQ(renderer->tilt, 10);
    EXPECT_FLOAT_EQ(renderer->margin, 16);
    EXPECT_TRUE(renderer->softShadow);
    EXPECT_FLOAT_EQ(renderer->studioLights, 1);
    padSetPicture(*renderer, 320, 240, played);
    std::set<int> lit;
    for (int i = 0; i < static_cast<int>(played.parts.size()); ++i) {
        const ControllerPart& part = played.parts[static_cast<std::size_t>(i)];
        if (part.role && !part.kind.continuous()) lit.insert(i);
    }
    EXPECT_TRUE(lit.count(0));
    EXPECT_EQ(renderer->active, lit);
    for (const auto& [width, scale] : {std::pair{499.0, PadSetPictureScale{4, true}},
                                       {500.0, PadSetPictureScale{2, false}},
                                       {320.0, PadSetPictureScale{4, true}}})
        EXPECT_EQ(padSetPictureScale(width), scale) << width;
}

// The stills' drawing thread with the window's device named and a drawing that stands in for the
// renderer: it runs off the main thread, held shut until the test lets it go.
class PadSetStillsQueue : public PadSetGalleryTest {
protected:
    void SetUp() override {
        h.render([] {});
        device = ModelDevice::make();
        ASSERT_TRUE(device);
        ModelDevice::setShared(device);
        PadSetStills::hooks().draw = [this](const ControllerProfile& withJobs, double width, double height) {
            std::unique_lock lock(m_lock);
            m_wake.wait(lock, [&] { return open; });
            drawnOn.push_back(std::this_thread::get_id());
            sizes.emplace_back(width, height);
            if (withJobs.parts.front().role) return std::optional<gl::Image>();  // a picture that fails
            return std::optional<gl::Image>(gl::Image{2, 1, std::vector<std::uint8_t>(8, 200)});
        };
    }
    void TearDown() override {
        letGo();
        PadSetStills::drawNow(lpd(), 1, 1);  // the queue has run all it held
        PadSetStills::hooks() = {};
        MainQueue::shared().drain();
        ModelDevice::setShared(nullptr);
        device.reset();
    }
    void letGo() {
        {
            const std::lock_guard lock(m_lock);
            open = true;
        }
        m_wake.notify_all();
    }
    // Drains the main queue until `done` holds (or a generous while passes, for a failing test).
    static bool waitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 20000 && !done(); ++i) {
            MainQueue::shared().drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    int draws() {
        const std::lock_guard lock(m_lock);
        return static_cast<int>(drawnOn.size());
    }

    std::shared_ptr<ModelDevice> device;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool open = false;
    std::vector<std::thread::id> drawnOn;
    std::vector<std::pair<double, double>> sizes;
};

TEST_F(PadSetStillsQueue, OneRenderOffTheMainThreadAndAFailedPictureIsAskedOnceMore) {
    const ControllerProfile standard = lpd();
    ControllerProfile played = standard;
    played.parts.front().role = ControllerJob(ControllerJob::Kind::play);
    // A cache gone before its render's turn draws nothing (the queue is held busy until the test lets
    // go, so the turn comes after).
    stillsQueue().async([this] {
        std::unique_lock lock(m_lock);
        m_wake.wait(lock, [&] { return open; });
    });
    auto gone = std::make_shared<PadSetStills>();
    EXPECT_FALSE(gone->still(standard));
    gone.reset();
    // Two asks before the render: one render queued; the window is not held meanwhile.
    auto stills = std::make_shared<PadSetStills>();
    EXPECT_FALSE(stills->still(standard));
    EXPECT_FALSE(stills->still(standard.applying({})));
    EXPECT_FALSE(stills->still(played));
    EXPECT_TRUE(stills->isQueued(PadSetStills::key(standard)));
    letGo();

    ASSERT_TRUE(waitFor([&] {
        return !stills->isQueued(PadSetStills::key(standard)) && !stills->isQueued(PadSetStills::key(played));
    }));
    const std::shared_ptr<const gl::Image> picture = stills->still(standard);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 2);
    EXPECT_EQ(draws(), 2);
    for (std::thread::id on : drawnOn) EXPECT_NE(on, std::this_thread::get_id());
    EXPECT_EQ(sizes.front(), (std::pair{PadSetStills::kWidth, PadSetStills::kHeight}));
    // The picture that could not be drawn is queued once more at the next asking (the gallery's next
    // drawing), and after a second failure stays without one and is not queued again.
    EXPECT_TRUE(stills->failed(PadSetStills::key(played)));
    EXPECT_TRUE(stills->waiting(played));
    EXPECT_FALSE(stills->still(played));
    EXPECT_TRUE(stills->isQueued(PadSetStills::key(played)));
    ASSERT_TRUE(waitFor([&] { return !stills->isQueued(PadSetStills::key(played)); }));
    EXPECT_TRUE(stills->givenUp(PadSetStills::key(played)));
    EXPECT_FALSE(stills->waiting(played));
    EXPECT_FALSE(stills->still(played));
    EXPECT_FALSE(stills->isQueued(PadSetStills::key(played)));
    EXPECT_EQ(draws(), 3);
}

TEST_F(PadSetGalleryTest, ChipsShowForTwoControllersAndOnlyTheOtherChooses) {
    auto stills = std::make_shared<PadSetStills>();
    CardAnchors anchors;
    std::vector<std::int32_t> chosen;
    std::vector<MIDIController> controllers{kGalleryPads};
    const auto draw = [&] {
        PadSetGallery{.model = *model,
                      .standard = lpd(),
                      .title = kGalleryPads.name,
                      .controllers = controllers,
                      .shownID = kGalleryPads.id,
                      .choose = [&](std::int32_t id) { chosen.push_back(id); },
                      .open = nullptr,
                      .studio = DeviceStudio::lightStudio(),
                      .stills = *stills,
                      .anchors = anchors}
            .show("##gallery", {900, 700});
    };
    std::vector<Mark> marks = recorded(draw);
    EXPECT_TRUE(hasText(marks, kGalleryPads.name));  // the title
    EXPECT_FALSE(hasText(marks, "Tessaron's own"));
    EXPECT_TRUE(hasText(marks, "Default"));
    EXPECT_TRUE(hasText(marks, "New pad set"));

    controllers = {ControllerSettings::ownEntry(), kGalleryPads};
    marks = recorded(draw);
    const std::optional<ImVec2> own = galleryTextAt(marks, "Tessaron's own");
    ASSERT_TRUE(own);
    // The selected chip's label is in full ink, the other's muted.
    const Theme& chrome = DeviceStudio::lightStudio().chrome;
    for (const Mark& m : marks) {
        if (m.kind != Mark::Kind::text) continue;
        if (m.text == "Tessaron's own") {
            EXPECT_EQ(m.colour, chrome.ink.movedTowards(chrome.bg, 0.38));
        }
        if (m.text == kGalleryPads.name && m.min.y > own->y - 10) {
            EXPECT_EQ(m.colour, chrome.ink);
        }
    }
    // The selected chip calls nothing; the other chooses once, with a tick.
    std::optional<ImVec2> selected;
    for (const Mark& m : marks)
        if (m.kind == Mark::Kind::text && m.text == kGalleryPads.name && m.min.y > own->y - 10)
            selected = m.centre();
    ASSERT_TRUE(selected);
    click(*selected, draw);
    EXPECT_TRUE(chosen.empty());
    const std::size_t ticks = h.haptics.performed.size();
    click(*own, draw);
    EXPECT_EQ(chosen, std::vector<std::int32_t>{ControllerSettings::kOwnID});
    EXPECT_EQ(h.haptics.performed.size(), ticks + 1);
}

TEST_F(PadSetGalleryTest, ThePaneOpensOnTheGalleryAndACardOpensTheEditorPage) {
    ModelDevice::setShared(nullptr);
    const auto draw = [&] { drawPane(); };
    h.frame(draw);
    std::vector<Mark> marks = recorded(draw);
    EXPECT_TRUE(hasText(marks, "Tessaron"));
    const std::optional<ImVec2> defaultCard = galleryTextAt(marks, "Default");
    ASSERT_TRUE(defaultCard);
    EXPECT_TRUE(hasText(marks, "New pad set"));

    // The default card opens the editor page: the back key over "Default", the default blurb's start,
    // the summary, only "Open live mode", and the part editor beside.
    click(*defaultCard, draw);
    for (int i = 0; i < 30; ++i) h.frame(draw);
    marks = recorded(draw);
    EXPECT_TRUE(hasText(marks, "\u2039 Tessaron pad sets"));
    EXPECT_TRUE(hasText(marks, "Default"));
    EXPECT_TRUE(hasText(marks, "Open live mode"));
    EXPECT_FALSE(hasText(marks, "Share\u2026"));
    const ControllerProfile own = ControllerProfile::own(model->ownControllerFinish());
    EXPECT_TRUE(hasText(marks, "Tessaron \u00b7 " + own.summary));
    EXPECT_TRUE(paneState().editing);

    // "Open live mode" closes the settings and enters Live mode.
    model->settingsOpen.set(true);
    const std::optional<ImVec2> live = galleryTextAt(marks, "Open live mode");
    ASSERT_TRUE(live);
    click(*live, draw);
    EXPECT_FALSE(model->settingsOpen.get());
    EXPECT_TRUE(model->liveMode.get());

    // The back key returns to the gallery.
    const std::optional<ImVec2> back = galleryTextAt(recorded(draw), "\u2039 Tessaron pad sets");
    ASSERT_TRUE(back);
    click(*back, draw);
    EXPECT_FALSE(paneState().editing);

    // The new card makes a set, chosen, and opens it: its name in the field, "Share…" beside the keys.
    const std::optional<ImVec2> add = galleryTextAt(recorded(draw), "New pad set");
    ASSERT_TRUE(add);
    click(*add, draw);
    ASSERT_EQ(model->padSets("Tessaron").size(), 1u);
    EXPECT_TRUE(paneState().editing);
    EXPECT_EQ(paneState().draftName, model->padSets("Tessaron").front().name);
    const std::optional<ImVec2> shareKey = galleryTextAt(recorded(draw), "Share\u2026");
    ASSERT_TRUE(shareKey);

    // "Share…" writes the set's file and offers it in the share menu under the key.
    click(*shareKey, draw);
    h.frame(draw, 0.2);
    const std::optional<MenuShown> menu = menuShown();
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu->titles.empty());
    Dropdown::shared().drop();

    // A name being typed is kept when the settings close under it (Esc in the field) or the section
    // changes, as when the field loses its focus.
    model->settingsOpen.set(true);
    const std::pair<const char*, std::function<void()>> leaves[] = {
        {"Typed then Esc", [&] { model->settingsOpen.set(false); }},
        {"Typed then away", [&] { model->settingsSection.set(SettingsSection::general); }},
    };
    for (const auto& [typed, leave] : leaves) {
        model->settingsSection.set(SettingsSection::controllers);
        ControllerSettings::State& state = paneState();
        state.naming = true;
        state.draftName = typed;
        leave();
        EXPECT_EQ(model->padSets("Tessaron").front().name, typed);
        EXPECT_FALSE(state.naming);
    }
}

TEST_F(PadSetGalleryTest, AnUnknownControllerOpensOnTheEditorPageWithTheSheet) {
    ModelDevice::setShared(nullptr);
    const auto draw = [&] { drawPane(); };
    ControllerSettings::State& state = paneState();
    state.watch->controllers.set({kGallerySynth});
    const std::vector<Mark> marks = recorded(draw);
    EXPECT_FALSE(hasText(marks, "New pad set"));
    EXPECT_FALSE(hasText(marks, "\u2039 Synth pad sets"));
    EXPECT_TRUE(hasText(marks, "Synth \u00b7 Press its pads and turn its knobs"));
    EXPECT_TRUE(hasText(marks, "Open live mode"));
    // The header is the name alone; the sheet lies 92 points down, under the blurb.
    float nameTop = 1e9f;
    for (const Mark& m : marks)
        if (m.kind == Mark::Kind::text && m.text == "Synth") nameTop = std::min(nameTop, m.min.y);
    EXPECT_LT(nameTop, 60);
}

// The editor page's model with the window's device on the harness's GL context, its renderer cut to the
// paper shadow (llvmpipe takes minutes over the opaque parts): a click on a part picks it.
class PaneModelGl : public PadSetGalleryTest {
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
        h.frame([] {});
        h.frame([] {});
        ModelWindow::settle();
        ModelDevice::setShared(nullptr);
        device.reset();
        setResourceFolder({});
        MainQueue::shared().drain();
    }
    std::shared_ptr<ModelDevice> device;
};

// A still drawn on the pictures' thread in its own context with the real renderer and resources (small:
// the controller shader is slow on a software rasteriser): opaque where the controller stands.
TEST_F(PaneModelGl, AStillIsDrawnOnThePicturesThread) {
    const std::optional<gl::Image> still = PadSetStills::drawNow(lpd(), 60, 45);
    ASSERT_TRUE(still);
    EXPECT_EQ(still->width, 120);  // drawn at 4 pixels a point, then halved
    EXPECT_EQ(still->height, 90);
    int opaque = 0;
    for (std::size_t i = 3; i < still->rgba.size(); i += 4) opaque += still->rgba[i] == 255;
    EXPECT_GT(opaque, 120 * 90 / 10);
}

TEST_F(PaneModelGl, TheOwnModelStandsInTheStudioAndAClickOnItsScreenPicksIt) {
    ControllerSettings::State& state = paneState();
    state.editing = true;
    const ControllerProfile own = ControllerProfile::own(model->ownControllerFinish());
    auto renderer = ControllerRenderer::create(device);
    ASSERT_TRUE(renderer);
    renderer->load(own);
    renderer->meshes.resize(1);
    const auto draw = [&] { drawPane(); };
    h.frame([&] {
        ImGui::PushID("##pane");
        controllerTurnView("##controller model").renderer = renderer;
        ImGui::PopID();
        drawPane();
    });
    EXPECT_EQ(renderer->studioLights, 1);
    EXPECT_EQ(renderer->margin, 16);
    EXPECT_TRUE(renderer->active.empty());
    ASSERT_TRUE(renderer->controller);
    EXPECT_EQ(renderer->controller->id, ControllerSettings::kOwnID);
    for (int i = 0; i < 10; ++i) h.frame(draw, 0.1);

    // The model's area: 24 points in at the sides, 116 down, 64 up from the bottom, left of the editor.
    const ImVec2 origin{24, 116};
    const ImVec2 size{900 - ControllerSettings::kColumnWidth - 1 - 48, 700 - 116 - 64};
    int screen = -1;
    for (int i = 0; i < static_cast<int>(own.parts.size()); ++i)
        if (own.parts[static_cast<std::size_t>(i)].kind.is == GalleryPartCase::screen) screen = i;
    ASSERT_GE(screen, 0);
    std::optional<ImVec2> onScreen;
    for (float y = 2; y < size.y && !onScreen; y += 2) {
        for (float x = 2; x < size.x && !onScreen; x += 2) {
            const auto hit = renderer->partHit({x, y}, size.x, size.y);
            if (hit && hit->index == screen) onScreen = ImVec2{origin.x + x, origin.y + size.y - y};
        }
    }
    ASSERT_TRUE(onScreen);
    click(*onScreen, draw);
    EXPECT_EQ(state.picked, screen);
}

}  // namespace
}  // namespace tessaron
