// The trading card and its sharing sheet on the kit's harness with a model of the test's own and a real
// device renderer on EGL: the card's face (texts, rule and frame line, veil), its composition inside the
// rounded corners, nothing for a card without room; the sheet's opening from the stored style and shot,
// renaming on the card, another device chosen elsewhere, the framing panel's keys, switch and position
// pad, and Esc through the key dispatch. (tools/sheet_pictures draws the sheet for the eye.)
#include "device_views/card_sharing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <imgui_internal.h>

#include "app/app_model.h"
#include "device_views/card_composer.h"
#include "device_views/card_face.h"
#include "device_views/device_view.h"
#include "device_views/trading_card_view.h"
#include "devices/render/device_kit.h"
#include "kit/painter.h"
#include "kit_harness.h"
#include "mini/device_look.h"
#include "models3d/model_device.h"
#include "models3d/room_thread.h"
#include "platform/core/main_queue.h"
#include "platform/core/resources.h"
#include "platform/gl/framebuffer.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/offscreen_context.h"
#include "platform/gl/texture.h"
#include "platform/store/defaults.h"
#include "platform/store/settings_keys.h"
#include "testkit/app_folders.h"
#include "testkit/temp_xdg.h"
#include "window/key_dispatch.h"

namespace tessaron {
namespace {

using testkit::KitHarness;

const ImVec2 kCardAway{-FLT_MAX, -FLT_MAX};
// The sheet's size: a small card, since the device is drawn by a software rasteriser.
constexpr float kSheetW = 560, kSheetH = 600;

class CardSharingTest : public ::testing::Test {
protected:
    explicit CardSharingTest(ImVec2 display = {kSheetW, kSheetH}) : h(display) {
        AppServices s = testkit::folderServices(xdg);
        model = std::make_unique<AppModel>(Defaults::standard(), std::move(s));
        model->loadMiniDevices();
        MainQueue::shared().drain();
        h.pointer(kCardAway);
    }
    ~CardSharingTest() override {
        settingsEscapeHook() = nullptr;
        model.reset();
        MainQueue::shared().drain();
        Defaults::closeStandard();
    }
    void SetUp() override {
        setResourceFolder(TESSARON_RESOURCE_DIR);
        h.render([] {});  // the harness's context, current from now on
        device = ModelDevice::make();
        ASSERT_TRUE(device);
        ModelDevice::setShared(device);
        // The device's kit (its compiled program and uploaded studio) is held for the whole test, as
        // the window's is while the app runs: a sheet that closes and opens again finds it made.
        std::string failure;
        kit = DeviceKit::shared(device, &failure);
        ASSERT_TRUE(kit) << failure;
    }
    void TearDown() override {
        h.frame([] {});  // the sheet's views leave
        h.frame([] {});
        if (room) {
            RoomThread::setShared(nullptr);
            room->end();
            room.reset();
        }
        kit.reset();
        ModelDevice::setShared(nullptr);
        device.reset();
        setResourceFolder({});
    }

    // Starts the test's room thread, in a context of its own, as the application's; ended as the test
    // ends. False when it cannot be had.
    bool startRoom() {
        room = RoomThread::start(gl::OffscreenContext::createForAnotherThread());
        RoomThread::setShared(room);
        return room != nullptr;
    }

    DeviceCardSharing sheetView(const DeviceStudio& studio = DeviceStudio::lightStudio()) {
        return {.model = *model, .studio = studio, .done = [this] { ++closed; }};
    }
    std::function<void()> drawSheet() {
        return [this] { sheetView().show("sheet", {kSheetW, kSheetH}); };
    }
    CardSheet& sheet() {
        CardSheet* out = nullptr;
        h.frame([&] {
            sheetView().show("sheet", {kSheetW, kSheetH});
            out = &DeviceCardSharing::sheet("sheet");
        });
        return *out;
    }
    void click(ImVec2 at) {
        h.pointer(at, false);
        h.frame(drawSheet());
        h.pointer(at, true);
        h.frame(drawSheet());
        h.pointer(at, false);
        h.frame(drawSheet());
        h.pointer(kCardAway);
    }
    std::string stored(const StringKey& key) { return model->defaults().find(key).value_or(""); }

    testkit::TempXdg xdg;
    KitHarness h;
    std::unique_ptr<AppModel> model;
    std::shared_ptr<ModelDevice> device;
    std::shared_ptr<const DeviceKit> kit;
    std::shared_ptr<RoomThread> room;  // startRoom's
    int closed = 0;
};

TEST_F(CardSharingTest, FirstOpeningAndStoredShots) {
    CardSheet& first = sheet();
    EXPECT_EQ(first.style, CardStyle::spec);
    EXPECT_EQ(first.shot, CardShot::front);
    EXPECT_FALSE(first.fade);
    EXPECT_EQ(first.name, model->device().name);
    // The live card reported its art area and size.
    EXPECT_GT(first.place.height, 0);
    EXPECT_NEAR(first.cardSize.height, 1512 * cardScale(kSheetW - 330 - 1, kSheetH).value(), 0.01);

    struct Case {
        const char* stored;
        CardShot shot;
        bool fade;
    };
    for (const Case c : {Case{"crown", CardShot::crown, true}, Case{"yours", CardShot::front, false},
                         Case{"nonsense", CardShot::front, false}}) {
        SCOPED_TRACE(c.stored);
        h.frame([] {});
        h.frame([] {});  // the sheet goes, its state with it
        model->defaults().set(settings::shareCardShot, std::string(c.stored));
        model->defaults().set(settings::shareCardStyle, std::string("colour"));
        CardSheet& opened = sheet();
        EXPECT_EQ(opened.shot, c.shot);
        EXPECT_EQ(opened.fade, c.fade);
        EXPECT_EQ(opened.style, CardStyle::colour);
    }
}

TEST_F(CardSharingTest, NamesCommitTrimmedAndFollowTheDevice) {
    CardSheet& s = sheet();
    const Uuid id = model->deviceID.get();
    const std::string finishName = model->device().theme().name;
    struct Case {
        std::string typed, stored;
    };
    for (const Case& c : {Case{"  Blue  ", "Blue"}, Case{"", finishName}}) {
        s.name = c.typed;
        DeviceCardSharing::commitName(*model, s);
        EXPECT_EQ(model->device().name, c.stored);
        EXPECT_EQ(s.name, c.stored);
    }
    // Another device chosen elsewhere: the field follows it and drops what was typed.
    model->addDevice();
    ASSERT_NE(model->deviceID.get(), id);
    s.name = "typed, not kept";
    h.frame(drawSheet());
    EXPECT_EQ(s.name, model->device().name);
}

TEST_F(CardSharingTest, EscapeCommitsThenCloses) {
    CardSheet& s = sheet();
    const std::string before = model->device().name;
    s.name = "Typed";
    model->openSettings();
    KeyFacts esc;
    esc.code = keycode::escape;
    const KeyOutcome outcome = dispatchKey(esc, *model);
    EXPECT_EQ(outcome.action, KeyAction::sheetBack);
    EXPECT_EQ(model->device().name, "Typed");
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(model->settingsOpen.get());
    // Once the sheet is gone, Esc closes the settings again.
    h.frame([] {});
    h.frame([] {});
    EXPECT_EQ(dispatchKey(esc, *model).action, KeyAction::settingsClosed);
    EXPECT_NE(before, "Typed");
}

TEST_F(CardSharingTest, PanelPadSwitchAndKeys) {
    CardSheet& s = sheet();
    // The pad, found by its size among the marks drawn; the back key's title shows the stored name.
    std::vector<Painter::Mark> marks;
    s.name = "typed";
    h.kit().setRecording(&marks);
    h.frame(drawSheet());
    h.kit().setRecording(nullptr);
    const Painter::Mark* pad = nullptr;
    bool backTitle = false;
    for (const Painter::Mark& m : marks) {
        if (m.kind == Painter::Mark::Kind::rect && std::abs(m.max.x - m.min.x - 86) < 0.01f &&
            std::abs(m.max.y - m.min.y - 120.4f) < 0.01f)
            pad = &m;
        if (m.kind == Painter::Mark::Kind::text && m.text == "\u2039 " + model->device().name)
            backTitle = true;
    }
    EXPECT_TRUE(backTitle);
    ASSERT_TRUE(pad) << "no position pad drawn";
    const ImVec2 corner = pad->min;
    struct Press {
        ImVec2 at;
        std::array<float, 2> shift;
    };
    for (const Press p : {Press{{0, 0}, {-1, 1}}, Press{{43, 60.2f}, {0, 0}}}) {
        s.backToFraming();
        click({corner.x + p.at.x, corner.y + p.at.y});
        ASSERT_EQ(s.shot, CardShot::yours);
        ASSERT_TRUE(s.yours);
        EXPECT_NEAR(s.yours->shift[0], p.shift[0], 0.02) << p.at.x;
        EXPECT_NEAR(s.yours->shift[1], p.shift[1], 0.02) << p.at.y;
    }
    // A drag past the right edge stops the shift at +1.
    h.pointer({corner.x + 43, corner.y + 60.2f}, false);
    h.frame(drawSheet());
    h.pointer({corner.x + 43, corner.y + 60.2f}, true);
    h.frame(drawSheet());
    h.pointer({corner.x + 300, corner.y + 60.2f}, true);
    h.frame(drawSheet());
    h.pointer(kCardAway, false);
    h.frame(drawSheet());
    EXPECT_NEAR(s.yours->shift[0], 1, 1e-6);
    EXPECT_EQ(stored(settings::shareCardShot), "yours");
    EXPECT_EQ(s.name, "typed");  // the panel never commits by itself
}

TEST_F(CardSharingTest, CardFaceAndComposition) {
    MiniDevice d = model->device();
    d.name = "Dorian";
    d.finish = "device.pool";
    d.layout = MiniLayout::stage;
    DeviceTradingCard card;
    card.device = d;
    card.k = 0.2;
    card.art = nullptr;
    const auto draw = [&] {
        ImGui::SetCursorScreenPos({10, 10});
        card.show("card");
    };
    const gl::Image image = h.render(draw);
    const DeviceTradingCard::Drawn* drawn = nullptr;
    DeviceTradingCard::Drawn copy;
    h.frame([&] {
        draw();
        copy = DeviceTradingCard::drawn("card");
    });
    drawn = &copy;
    h.frame([&] {
        draw();
        const CardComposer* composer = cardComposer("card");
        ASSERT_TRUE(composer);
        EXPECT_EQ(composer->failure(), "");
    });
    const auto has = [&](const std::string& text) {
        return std::find(drawn->texts.begin(), drawn->texts.end(), text) != drawn->texts.end();
    };
    EXPECT_TRUE(has("No. 07 / 10"));
    EXPECT_TRUE(has("Dorian"));
    EXPECT_TRUE(has("Cool and jazzy"));
    EXPECT_TRUE(has("READOUT"));
    EXPECT_TRUE(has("None"));
    EXPECT_TRUE(has("Anodised"));
    EXPECT_TRUE(has("Tessaron"));
    EXPECT_FALSE(drawn->veil);
    EXPECT_EQ(drawn->faceDraws, 1);  // two frames, one face
    // At k 0.2 the rule and frame line stay a point on screen.
    EXPECT_NEAR(drawn->ruleHeight * 0.2, 1, 1e-9);
    EXPECT_NEAR(drawn->frameLine * 0.2, 1, 1e-9);
    // The ground inside, the window's dusk outside the rounded corner.
    const testkit::Rgb8 ground = testkit::colourAt(image, 10 + 108, 10 + 80);
    EXPECT_TRUE(testkit::near(ground, {245, 245, 247}, 3)) << ground.r << " " << ground.g << " " << ground.b;
    // Outside the rounded corner the card is clear: the harness's black shows.
    EXPECT_TRUE(testkit::near(testkit::colourAt(image, 10, 10), {0, 0, 0}, 3));
    EXPECT_TRUE(testkit::near(testkit::colourAt(image, 10 + 2, 10 + 40), {245, 245, 247}, 3));

    // Fading: the veil, and the colour card's own texts.
    card.fades = true;
    card.style = CardStyle::colour;
    h.frame([&] {
        draw();
        copy = DeviceTradingCard::drawn("card");
    });
    EXPECT_TRUE(copy.veil);
    EXPECT_EQ(copy.faceDraws, 2);
    EXPECT_NE(std::find(copy.texts.begin(), copy.texts.end(), "Stage Only \u00B7 None"), copy.texts.end());

    // A still art under the face: its colour in the art area; with Fade, a sharp edge in the art comes
    // out blurred near the top of the card, and the ground covers it below the name.
    std::vector<std::uint8_t> stripes(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            std::uint8_t* p = &stripes[static_cast<std::size_t>(y * 64 + x) * 4];
            p[0] = x < 32 ? 220 : 20, p[1] = 40, p[2] = x < 32 ? 20 : 220, p[3] = 255;
        }
    gl::Texture still(64, 64, gl::TextureFormat::rgba8);
    still.upload(stripes.data());
    card.art = [&](CardRect, CardSize) { return CardArt{still.id(), 0, {}, nullptr, nullptr}; };
    card.style = CardStyle::spec;
    card.fades = false;
    const gl::Image sharp = h.render(draw);
    EXPECT_TRUE(testkit::near(testkit::colourAt(sharp, 10 + 54, 10 + 120), {220, 40, 20}, 6));
    EXPECT_TRUE(testkit::near(testkit::colourAt(sharp, 10 + 162, 10 + 120), {20, 40, 220}, 6));
    card.fades = true;
    const gl::Image faded = h.render(draw);
    const testkit::Rgb8 edge =
        testkit::colourAt(faded, 10 + 106, 10 + 8);  // by the stripes' edge, at the top
    EXPECT_GT(edge.r, 40);
    EXPECT_GT(edge.b, 40);
    EXPECT_TRUE(testkit::near(testkit::colourAt(faded, 10 + 54, 10 + 295), {245, 245, 247}, 3));

    // No room for a card: nothing at all.
    card.k = 0;
    const gl::Image none = h.render(draw);
    EXPECT_EQ(testkit::inkBounds(none, RGB{0, 0, 0}), (std::array<int, 4>{}));
}

// With a room thread the face is laid out and painted on the card faces' worker. Until it comes back the
// card keeps its place and shows nothing of its own: no name field, no art asked for. Then the field lies
// on its line (the pointer over it finds it) and the art is asked for its area. A changed face leaves the
// one before showing until it comes back, and a card that goes while its face is being painted leaves the
// worker's task nothing of its own to write into.
TEST_F(CardSharingTest, WithARoomThreadTheFaceComesFromTheWorker) {
    MiniDevice d = model->device();
    d.name = "Dorian";
    d.finish = "device.pool";
    d.layout = MiniLayout::stage;
    std::string naming = "Dorian";
    DeviceTradingCard card;
    card.device = d;
    card.k = 0.2;
    card.naming = &naming;
    int artAsked = 0;
    CardRect artPlace;
    card.art = [&](CardRect place, CardSize) {
        ++artAsked;
        artPlace = place;
        return CardArt{};
    };
    // The marks as the card lays them out without a room thread, at once; the pointer on the name line
    // from the room's card's first frame.
    CardMarks marks;
    h.frame([&] {
        card.show("plain");
        marks = DeviceTradingCard::drawn("plain").marks;
    });
    ASSERT_TRUE(startRoom());
    artAsked = 0;
    h.pointer({10 + static_cast<float>((marks.name.x + marks.name.width / 2) * card.k),
               10 + static_cast<float>((marks.name.y + marks.name.height / 2) * card.k)});
    bool field = false;
    ImVec2 kept;
    DeviceTradingCard::Drawn drawn;
    const auto draw = [&] {
        ImGui::SetCursorScreenPos({10, 10});
        card.show("card");
        kept = ImGui::GetItemRectSize();
        ImGui::PushID("card");
        field = ImGui::GetHoveredID() == ImGui::GetID("##name");
        ImGui::PopID();
        drawn = DeviceTradingCard::drawn("card");
    };
    const auto has = [&](const std::string& text) {
        return std::find(drawn.texts.begin(), drawn.texts.end(), text) != drawn.texts.end();
    };

    h.frame(draw);
    EXPECT_FALSE(field);
    EXPECT_EQ(artAsked, 0);
    EXPECT_EQ(drawn.faceDraws, 0);
    EXPECT_TRUE(drawn.texts.empty());
    EXPECT_EQ(kept.x, card.size().x);
    EXPECT_EQ(kept.y, card.size().y);

    waitForCardFaces();
    h.frame(draw);
    EXPECT_TRUE(field);
    EXPECT_EQ(artAsked, 1);
    // Within a hundredth of a point: each thread measures with a Pango context of its own.
    EXPECT_NEAR(artPlace.y, marks.place.y * card.k, 0.01);
    EXPECT_NEAR(artPlace.height, marks.place.height * card.k, 0.01);
    EXPECT_EQ(drawn.faceDraws, 1);
    EXPECT_NEAR(drawn.marks.name.y, marks.name.y, 0.05);
    EXPECT_TRUE(has("No. 07 / 10"));
    EXPECT_TRUE(has("Cool and jazzy"));
    EXPECT_FALSE(has("Dorian"));  // the field draws the name

    // Renaming ends: the face before, field and all, until the face with the name line comes back.
    card.naming = nullptr;
    h.frame(draw);
    EXPECT_EQ(drawn.faceDraws, 1);
    EXPECT_FALSE(has("Dorian"));
    EXPECT_EQ(artAsked, 2);
    waitForCardFaces();
    h.frame(draw);
    EXPECT_EQ(drawn.faceDraws, 2);
    EXPECT_TRUE(has("Dorian"));
    EXPECT_FALSE(field);

    // The card goes while its new face is painted.
    card.style = CardStyle::colour;
    h.frame(draw);
    h.frame([] {});
    h.frame([] {});
    waitForCardFaces();
    h.frame([] {});
}

// With a room thread the card is composed there from the view's picture as the room last drew it: a
// new picture of the view makes a new card, and the card stays as it is while nothing changes.
TEST_F(CardSharingTest, WithARoomThreadTheCardIsComposedFromTheViewsNewestPicture) {
    ASSERT_TRUE(startRoom());
    DeviceTradingCard card;
    card.device = model->device();
    card.k = 0.2;
    const auto art = std::make_shared<RoomPicture>();
    const auto paint = [&](float r, float b) {
        room->post([art, r, b] {
            art->draw(216, 302, [&](const gl::Framebuffer&) {
                glClearColor(r, 0.15f, b, 1);
                glClear(GL_COLOR_BUFFER_BIT);
            });
        });
        room->finishJobs();
    };
    card.art = [&](CardRect, CardSize) {
        CardArt out;
        out.picture = art;
        return out;
    };
    const auto draw = [&] {
        ImGui::SetCursorScreenPos({10, 10});
        card.show("card");
    };
    // The face first, then a card composed in the room, shown at the frame after.
    const auto shown = [&] {
        h.frame(draw);
        room->finishJobs();
        return testkit::colourAt(h.render(draw), 10 + 108, 10 + 120);
    };
    paint(0.9f, 0.1f);
    h.frame(draw);
    waitForCardFaces();
    testkit::Rgb8 seen = shown();
    EXPECT_TRUE(testkit::near(seen, {230, 38, 26}, 6)) << seen.r << " " << seen.g << " " << seen.b;
    paint(0.1f, 0.9f);
    seen = shown();
    EXPECT_TRUE(testkit::near(seen, {26, 38, 230}, 6)) << seen.r << " " << seen.g << " " << seen.b;
    seen = shown();
    EXPECT_TRUE(testkit::near(seen, {26, 38, 230}, 6)) << seen.r << " " << seen.g << " " << seen.b;
}

// With a room thread a device's live screen is drawn from the stage on the window's thread, and its
// pixels go to the room with the view's next frame: the device's first picture has the screen black, and
// a later one shows the stage's colours there.
TEST_F(CardSharingTest, WithARoomThreadTheLiveScreenShowsTheStage) {
    ASSERT_TRUE(startRoom());
    DeviceView view;
    view.look = deviceLook(*model);
    view.studio = DeviceStudio::lightStudio();
    view.liveFrom = model.get();
    unsigned shown = 0;
    view.present = [&](unsigned texture, ImVec2, ImVec2) { shown = texture; };
    // The pixels of the picture shown with clearly more of one colour than another: the stage's, not the
    // device's greys or the black of a screen not yet drawn.
    const auto coloured = [&] {
        GLint width = 0, height = 0;
        glBindTexture(GL_TEXTURE_2D, shown);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                       4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        int count = 0;
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            const auto [low, high] = std::minmax({rgba[i], rgba[i + 1], rgba[i + 2]});
            if (high - low > 40) ++count;
        }
        return count;
    };
    const auto frame = [&] {
        h.frame([&] { view.show("##live", {200, 220}); });
        room->finishJobs();
    };
    for (int i = 0; i < 400 && !shown; ++i) frame();
    ASSERT_NE(shown, 0u);
    EXPECT_LT(coloured(), 50) << "the screen black in the first picture";
    int most = 0;
    for (int i = 0; i < 6; ++i) {
        frame();
        most = std::max(most, coloured());
    }
    EXPECT_GT(most, 500) << "the stage on the screen";
}

}  // namespace
}  // namespace tessaron
