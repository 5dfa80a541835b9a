// The device gallery: its menu and clicks on a model of the test's own, the cards' geometry from the
// Painter's record, the menu anchors, the stills cache's queue, and the stills drawn by a real device
// renderer on EGL (small stills: the device shader is slow on a software rasteriser). Full-size pictures
// of the gallery in both studios are written when TESSARON_SHEET_PICTURES names a folder.
#include "controller_settings/device_gallery.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>

#include "app/app_model.h"
#include "controller_settings/device_stills.h"
#include "controller_settings/gallery_cards.h"
#include "controller_settings/stills_thread.h"
#include "devices/render/device_look.h"
#include "devices/render/device_renderer.h"
#include "kit/painter.h"
#include "kit_harness.h"
#include "models3d/model_device.h"
#include "platform/core/main_queue.h"
#include "platform/core/resources.h"
#include "platform/core/serial_queue.h"
#include "platform/gl/framebuffer.h"
#include "platform/store/defaults.h"
#include "testkit/app_folders.h"
#include "testkit/temp_xdg.h"

namespace tessaron {
namespace {

using testkit::KitHarness;
using Mark = Painter::Mark;

const ImVec2 kGalleryAway{-FLT_MAX, -FLT_MAX};

class DeviceGalleryTest : public ::testing::Test {
protected:
    explicit DeviceGalleryTest(ImVec2 display = {700, 620}) : h(display) {
        AppServices s = testkit::folderServices(xdg);
        model = std::make_unique<AppModel>(Defaults::standard(), std::move(s));
        model->loadMiniDevices();
        MainQueue::shared().drain();
        h.pointer(kGalleryAway);
    }
    ~DeviceGalleryTest() override {
        model.reset();
        MainQueue::shared().drain();
        Defaults::closeStandard();
    }

    DeviceGallery gallery(const DeviceStudio& studio = DeviceStudio::lightStudio()) {
        return {
            .model = *model, .open = [this] { ++opened; }, .share = [this] { ++shared; }, .studio = studio};
    }
    std::vector<Mark> recorded(const std::function<void()>& draw, double seconds = KitHarness::kFrame) {
        std::vector<Mark> marks;
        h.kit().setRecording(&marks);
        h.frame(draw, seconds);
        h.kit().setRecording(nullptr);
        return marks;
    }
    static std::vector<const Mark*> texts(const std::vector<Mark>& marks, const std::string& words) {
        std::vector<const Mark*> found;
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::text && m.text == words) found.push_back(&m);
        return found;
    }
    // A click at `at`: the button pressed in one frame and let go in the next.
    void click(const std::function<void()>& draw, ImVec2 at) {
        h.pointer(at, false);
        h.frame(draw);
        h.pointer(at, true);
        h.frame(draw);
        h.pointer(at, false);
        h.frame(draw);
        h.pointer(kGalleryAway);
        h.frame(draw);
    }
    const MenuShown& menu() {
        shownMenu = menuShown();
        EXPECT_TRUE(shownMenu);
        return *shownMenu;
    }

    testkit::TempXdg xdg;  // first made, last gone: the store lives inside it
    KitHarness h;
    std::unique_ptr<AppModel> model;
    int opened = 0;
    int shared = 0;
    std::optional<MenuShown> shownMenu;
};

// The menu's items, by title, as a device card offers them.
const ActionItem& item(const std::vector<ActionItem>& items, const std::string& title) {
    for (const ActionItem& i : items)
        if (!i.isDivider && i.title == title) return i;
    ADD_FAILURE() << "no item " << title;
    static const ActionItem none;
    return none;
}

TEST_F(DeviceGalleryTest, TheMenuOpensDuplicatesSharesAndRemovesOnlyWithTwo) {
    ASSERT_EQ(model->devices.get().size(), 1u);
    const Uuid first = model->devices.get()[0].id;
    std::vector<ActionItem> items = gallery().menu(first);
    std::vector<std::string> titles;
    for (const ActionItem& i : items) titles.push_back(i.isDivider ? "-" : i.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Open", "Duplicate", "Make a Card\u2026", "-", "Remove"}));
    EXPECT_FALSE(item(items, "Remove").enabled);

    // Opening the device already in use still tells the owner.
    item(items, "Open").run();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(model->deviceID.get(), first);

    // Duplicating chooses the copy; now "Remove" is offered.
    item(items, "Duplicate").run();
    ASSERT_EQ(model->devices.get().size(), 2u);
    const Uuid second = model->devices.get()[1].id;
    items = gallery().menu(first);
    ASSERT_TRUE(item(items, "Remove").enabled);

    // Make a Card… chooses the device, then asks for the card.
    model->chooseDevice(second);
    item(items, "Make a Card\u2026").run();
    EXPECT_EQ(model->deviceID.get(), first);
    EXPECT_EQ(shared, 1);

    // Removing the device in use makes the other the mini player.
    item(items, "Remove").run();
    ASSERT_EQ(model->devices.get().size(), 1u);
    EXPECT_EQ(model->devices.get()[0].id, second);
    EXPECT_EQ(model->deviceID.get(), second);
}

TEST_F(DeviceGalleryTest, ClicksOpenACardAddADeviceAndShowTheMenu) {
    const auto draw = [this] { gallery().show("##gallery", {700, 620}); };
    std::vector<Mark> marks = recorded(draw);
    ASSERT_EQ(texts(marks, "Devices").size(), 1u);
    const std::string name = model->devices.get()[0].name;
    ASSERT_EQ(texts(marks, name).size(), 1u);
    ASSERT_EQ(texts(marks, "New device").size(), 1u);
    EXPECT_EQ(texts(marks, "In the next colour none has yet").size(), 1u);
    const ImVec2 newCard = texts(marks, "New device")[0]->centre();

    // The new card adds a device, chooses it and opens it.
    click(draw, newCard);
    ASSERT_EQ(model->devices.get().size(), 2u);
    EXPECT_EQ(model->deviceID.get(), model->devices.get()[1].id);
    EXPECT_EQ(opened, 1);

    // A click on the first card's title makes it the mini player again and opens it.
    marks = recorded(draw);
    const ImVec2 firstTitle = texts(marks, name)[0]->centre();
    click(draw, firstTitle);
    EXPECT_EQ(model->deviceID.get(), model->devices.get()[0].id);
    EXPECT_EQ(opened, 2);

    // A right click opens the card's menu at the pointer, "Remove" now offered.
    h.pointer(firstTitle);
    h.frame(draw);
    ImGuiIO& io = ImGui::GetIO();
    io.MouseDown[ImGuiMouseButton_Right] = true;
    h.frame(draw);
    io.MouseDown[ImGuiMouseButton_Right] = false;
    h.frame(draw);
    h.frame(draw);
    const MenuShown& shown = menu();
    EXPECT_EQ(shown.titles, (std::vector<std::string>{"Open", "Duplicate", "Make a Card\u2026", "Remove"}));
    EXPECT_EQ(shown.enabled, (std::vector<bool>{true, true, true, true}));
    closeMenu();
    h.frame(draw);
}

TEST_F(DeviceGalleryTest, CardsFitTheirStillRiseUnderThePointerAndMarkTheOneInUse) {
    const DeviceStudio& studio = DeviceStudio::lightStudio();
    auto still =
        std::make_shared<const gl::Image>(gl::Image{600, 520, std::vector<std::uint8_t>(600 * 520 * 4, 255)});
    const auto imageOf = [&](const std::vector<Mark>& marks) -> std::optional<Mark> {
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::image && m.image == still.get()) return m;
        return std::nullopt;
    };
    // The still at 2 pixels a point is 300 × 260 points, fitted into the 210-point frame and centred.
    struct Fit {
        float width;
        ImVec2 size;
    };
    for (const Fit& fit : {Fit{300, {300 * 210.0f / 260, 210}}, Fit{180, {180, 180 * 260.0f / 300}}}) {
        const std::vector<Mark> marks = recorded([&] {
            ImGui::SetCursorScreenPos({10, 20});
            GalleryCard{
                .title = "Dorian", .detail = "Dorian · Portrait · Meters", .still = still, .studio = studio}
                .show("##card", fit.width);
        });
        const std::optional<Mark> picture = imageOf(marks);
        ASSERT_TRUE(picture) << fit.width;
        EXPECT_NEAR(picture->max.x - picture->min.x, fit.size.x, 0.01) << fit.width;
        EXPECT_NEAR(picture->max.y - picture->min.y, fit.size.y, 0.01) << fit.width;
        EXPECT_NEAR(picture->centre().x, 10 + fit.width / 2, 0.01);
        EXPECT_NEAR(picture->centre().y, 20 + GalleryCard::kPictureHeight / 2, 0.01);
    }

    // Two cards, the second in use: "In use" and its dot on that one only.
    const auto cards = [&] {
        ImGui::SetCursorScreenPos({0, 0});
        GalleryCard{.title = "One", .detail = "d", .still = still, .studio = studio}.show("##one", 300);
        ImGui::SetCursorScreenPos({330, 0});
        GalleryCard{.title = "Two", .detail = "d", .still = still, .studio = studio, .inUse = true}.show(
            "##two", 300);
    };
    std::vector<Mark> marks = recorded(cards);
    const auto inUse = texts(marks, "In use");
    ASSERT_EQ(inUse.size(), 1u);
    EXPECT_GT(inUse[0]->min.x, 330);
    int dots = 0;
    for (const Mark& m : marks)
        if (m.kind == Mark::Kind::circle && m.colour == RGB::bytes(240, 83, 28)) {
            EXPECT_NEAR(m.max.x - m.min.x, 5, 0.01);
            EXPECT_GT(m.min.x, 330);
            ++dots;
        }
    EXPECT_EQ(dots, 1);

    // The pointer over the first card raises its picture 3 points; taken away, it settles back.
    const auto firstPicture = [&](const std::vector<Mark>& drawn) {
        for (const Mark& m : drawn)
            if (m.kind == Mark::Kind::image && m.max.x < 320) return m.min.y;
        ADD_FAILURE() << "no picture";
        return 0.0f;
    };
    const float resting = firstPicture(marks);
    h.pointer({150, 100});
    for (int i = 0; i < 60; ++i) h.frame(cards);
    EXPECT_NEAR(firstPicture(recorded(cards)), resting - GalleryCard::kRaise, 0.01);
    h.pointer(kGalleryAway);
    for (int i = 0; i < 60; ++i) h.frame(cards);
    EXPECT_NEAR(firstPicture(recorded(cards)), resting, 0.01);
}

TEST_F(DeviceGalleryTest, TheNewCardIsDashedAndDarkensUnderThePointer) {
    const DeviceStudio& studio = DeviceStudio::lightStudio();
    const auto card = [&] {
        ImGui::SetCursorScreenPos({0, 0});
        NewGalleryCard{.title = "New device", .detail = "In the next colour none has yet", .studio = studio}
            .show("##new", 260);
    };
    // The dashes' drawn length along the border (each dash may be drawn in pieces round a corner).
    const auto dashes = [](const std::vector<Mark>& marks, const RGB& colour) {
        double length = 0;
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::line && m.colour == colour)
                length += std::hypot(m.max.x - m.min.x, m.max.y - m.min.y);
        return length;
    };
    std::vector<Mark> marks = recorded(card);
    // 3 on, 4 off round the 170 × 190 rectangle of radius 14 (its line half a point in).
    const double r = 13.5, border = 2 * (169 + 189) - 8 * r + 2 * 3.14159265 * r;
    const double resting = dashes(marks, studio.outline.rgb);
    EXPECT_NEAR(resting, border * 3 / 7, border * 0.02);
    const auto title = texts(marks, "New device");
    ASSERT_EQ(title.size(), 1u);
    EXPECT_NEAR(title[0]->opacity, studio.title.opacity * 0.8, 1e-9);
    EXPECT_NEAR(title[0]->centre().x, 130, 0.5);
    EXPECT_EQ(texts(marks, "+").size(), 1u);

    h.pointer({130, 100});
    for (int i = 0; i < 60; ++i) h.frame(card);
    marks = recorded(card);
    EXPECT_EQ(dashes(marks, studio.outline.rgb), 0);
    EXPECT_NEAR(dashes(marks, studio.outlineHover.rgb), resting, 1);
}

// A card whose still is on its way holds the empty card's dashed outline in its picture area, centred
// in the frame; one with its still, or given up on, holds none.
TEST_F(DeviceGalleryTest, ACardWaitingForItsStillShowsTheEmptyCardsOutline) {
    const DeviceStudio& studio = DeviceStudio::darkStudio();
    auto still = std::make_shared<const gl::Image>(gl::Image{4, 4, std::vector<std::uint8_t>(64, 255)});
    const auto dashed = [&](std::shared_ptr<const gl::Image> shown, bool waiting) {
        const std::vector<Mark> marks = recorded([&] {
            ImGui::SetCursorScreenPos({10, 20});
            GalleryCard{
                .title = "Dorian", .detail = "d", .still = shown, .studio = studio, .waiting = waiting}
                .show("##card", 300);
        });
        double length = 0;
        ImVec2 min{FLT_MAX, FLT_MAX}, max{-FLT_MAX, -FLT_MAX};
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::line && m.colour == studio.outline.rgb) {
                length += std::hypot(m.max.x - m.min.x, m.max.y - m.min.y);
                min = {std::min(min.x, m.min.x), std::min(min.y, m.min.y)};
                max = {std::max(max.x, m.max.x), std::max(max.y, m.max.y)};
            }
        return std::tuple{length, min, max};
    };
    const auto [length, min, max] = dashed(nullptr, true);
    const double r = 13.5, border = 2 * (169 + 189) - 8 * r + 2 * 3.14159265 * r;
    EXPECT_NEAR(length, border * 3 / 7, border * 0.02);
    EXPECT_NEAR((min.x + max.x) / 2, 10 + 150, 0.5);
    EXPECT_NEAR((min.y + max.y) / 2, 20 + GalleryCard::kPictureHeight / 2, 0.5);
    EXPECT_EQ(std::get<0>(dashed(still, true)), 0);
    EXPECT_EQ(std::get<0>(dashed(nullptr, false)), 0);
}

TEST_F(DeviceGalleryTest, AnchorsAreMadeOnceForEachCard) {
    CardAnchors anchors;
    const Uuid a = Uuid::random(), b = Uuid::random();
    MenuAnchor& first = anchors.anchor(a);
    EXPECT_EQ(&anchors.anchor(a), &first);
    EXPECT_NE(&anchors.anchor(b), &first);
    EXPECT_FALSE(first.view());
}

// Drains the main queue until `done` holds (or a generous while passes, for a failing test).
bool galleryWaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 60000 && !done(); ++i) {
        MainQueue::shared().drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

TEST_F(DeviceGalleryTest, StillsAreDrawnOffTheMainThreadOnceAndWithoutAGlDeviceNotAskedFor) {
    const MiniDevice device = model->devices.get()[0];
    const DeviceStudio& light = DeviceStudio::lightStudio();
    const DeviceStudio& dark = DeviceStudio::darkStudio();
    ModelDevice::setShared(nullptr);
    auto stills = std::make_shared<DeviceStills>();
    EXPECT_FALSE(stills->still(device, *model, light));
    EXPECT_FALSE(stills->isQueued(device.id));

    h.render([] {});  // the harness's context, which the window's device names
    const std::shared_ptr<ModelDevice> gpu = ModelDevice::make();
    ASSERT_TRUE(gpu);
    ModelDevice::setShared(gpu);
    // The drawing stands in for the renderer; the dark studio's still fails.
    std::mutex lock;
    std::vector<std::thread::id> drawnOn;
    std::vector<std::string> stamps;
    DeviceStills::hooks().draw = [&](const DeviceLook& look, const DeviceStudio& studio) {
        const std::lock_guard held(lock);
        drawnOn.push_back(std::this_thread::get_id());
        stamps.push_back(look.readoutStamp);
        if (studio.dark) return std::optional<gl::Image>();
        return std::optional<gl::Image>(gl::Image{2, 1, std::vector<std::uint8_t>(8, 200)});
    };
    // A cache gone before its render's turn draws nothing (the queue is held busy until it has gone);
    // two asks queue one render.
    std::promise<void> gate;
    stillsQueue().async([opened = gate.get_future().share()] { opened.wait(); });
    auto gone = std::make_shared<DeviceStills>();
    h.frame([&] { EXPECT_FALSE(gone->still(device, *model, light)); });
    gone.reset();
    gate.set_value();
    h.frame([&] {
        EXPECT_FALSE(stills->still(device, *model, light));
        EXPECT_FALSE(stills->still(device, *model, light));
    });
    EXPECT_TRUE(stills->isQueued(device.id));
    ASSERT_TRUE(galleryWaitFor([&] { return !stills->isQueued(device.id); }));
    const std::shared_ptr<const gl::Image> first = stills->still(device, *model, light);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width, 2);
    {
        const std::lock_guard held(lock);
        ASSERT_EQ(drawnOn.size(), 1u);
        EXPECT_NE(drawnOn[0], std::this_thread::get_id());
        EXPECT_EQ(stamps[0], device.id.text() + " " + std::string(enumName(device.face)));
    }
    // A still that fails keeps the older picture showing, is tried once more the next time the gallery
    // asks, and after a second failure is not asked for again.
    h.frame([&] { EXPECT_EQ(stills->still(device, *model, dark), first); });
    EXPECT_TRUE(stills->waiting(device, dark));
    ASSERT_TRUE(galleryWaitFor([&] { return !stills->isQueued(device.id); }));
    EXPECT_TRUE(stills->waiting(device, dark));
    h.frame([&] { EXPECT_EQ(stills->still(device, *model, dark), first); });
    EXPECT_TRUE(stills->isQueued(device.id));
    ASSERT_TRUE(galleryWaitFor([&] { return !stills->isQueued(device.id); }));
    EXPECT_EQ(stills->still(device, *model, dark), first);
    EXPECT_FALSE(stills->isQueued(device.id));
    EXPECT_FALSE(stills->waiting(device, dark));
    {
        const std::lock_guard held(lock);
        EXPECT_EQ(drawnOn.size(), 3u);
    }
    DeviceStills::hooks() = {};
    ModelDevice::setShared(nullptr);
}

// Stills from a real renderer in the harness's GL context, which the window's device names.
class DeviceStillsGl : public DeviceGalleryTest {
protected:
    DeviceStillsGl() : DeviceGalleryTest({640, 560}) {}
    void SetUp() override {
        setResourceFolder(TESSARON_RESOURCE_DIR);
        h.render([] {});  // the harness's context, current from now on
        device = ModelDevice::make();
        ASSERT_TRUE(device);
        ModelDevice::setShared(device);
    }
    void TearDown() override {
        stills.reset();
        ModelDevice::setShared(nullptr);
        device.reset();
        setResourceFolder({});
    }
    // One frame that asks for the device's still as a card would.
    std::shared_ptr<const gl::Image> show(const MiniDevice& d, const DeviceStudio& studio) {
        std::shared_ptr<const gl::Image> image;
        h.frame([&] { image = stills->still(d, *model, studio); });
        return image;
    }
    // Waits until the still asked for `d` has come back from the stills' thread.
    void drawn(const MiniDevice& d) {
        ASSERT_TRUE(galleryWaitFor([&] { return !stills->isQueued(d.id); }));
    }

    std::shared_ptr<ModelDevice> device;
    std::shared_ptr<DeviceStills> stills = std::make_shared<DeviceStills>();
};

TEST_F(DeviceStillsGl, PicturesFollowTheDeviceAndTheStudioButNotTheStageShape) {
    stills->stillWidth = 30, stills->stillHeight = 26;  // 120 × 104 pixels, halved
    const DeviceStudio& light = DeviceStudio::lightStudio();
    const DeviceStudio& dark = DeviceStudio::darkStudio();
    MiniDevice d = model->device();
    d.face = MiniFace::clock;
    model->devices.set({d});
    ASSERT_EQ(d.face, MiniFace::clock);

    EXPECT_FALSE(show(d, light));
    drawn(d);
    const std::shared_ptr<const gl::Image> first = show(d, light);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width, 60);
    EXPECT_EQ(first->height, 52);
    // The device stands on the studio's backdrop: a corner is the backdrop, the middle is not.
    const std::uint8_t* corner = first->pixel(0, 0);
    EXPECT_NEAR(corner[0], light.backdrop[0] * 255, 3);
    const std::uint8_t* middle = first->pixel(30, 26);
    EXPECT_GT(
        std::abs(middle[0] - corner[0]) + std::abs(middle[1] - corner[1]) + std::abs(middle[2] - corner[2]),
        12);

    // The same device and studio again: the same picture, nothing queued.
    EXPECT_EQ(show(d, light), first);
    EXPECT_FALSE(stills->isQueued(d.id));

    // A stage shape change alone draws nothing new.
    model->stageShape.set(model->stageShape.get() == StageShape::wide ? StageShape::window
                                                                      : StageShape::wide);
    EXPECT_EQ(show(d, light), first);
    EXPECT_FALSE(stills->isQueued(d.id));

    // A rename shows the old picture until the new one is drawn.
    model->renameDevice(d.id, "Studio B");
    d = model->device();
    EXPECT_EQ(show(d, light), first);
    EXPECT_TRUE(stills->isQueued(d.id));
    drawn(d);
    const std::shared_ptr<const gl::Image> renamed = show(d, light);
    ASSERT_TRUE(renamed);
    EXPECT_NE(renamed, first);
    EXPECT_EQ(stills->drawn().at(d.id).device.name, "Studio B");

    // The dark studio draws again, on its own backdrop; the same studio again does not.
    EXPECT_EQ(show(d, dark), renamed);
    drawn(d);
    const std::shared_ptr<const gl::Image> darker = show(d, dark);
    ASSERT_TRUE(darker && darker != renamed);
    EXPECT_NEAR(darker->pixel(0, 0)[0], dark.backdrop[0] * 255, 3);
    EXPECT_EQ(show(d, dark), darker);

    // A removed device's picture stays while the cache lives.
    model->duplicateDevice(d.id);
    model->removeDevice(d.id);
    EXPECT_TRUE(stills->drawn().count(d.id));
}

// The gallery of two devices in both studios, drawn whole with stills at full size when
// TESSARON_SHEET_PICTURES names a folder, for the eye; else the studios' backdrops are checked alone.
TEST_F(DeviceStillsGl, TheGalleryInBothStudios) {
    const char* folder = std::getenv("TESSARON_SHEET_PICTURES");
    model->duplicateDevice(model->devices.get()[0].id);
    model->chooseDevice(model->devices.get()[0].id);
    for (const DeviceStudio* studio : {&DeviceStudio::lightStudio(), &DeviceStudio::darkStudio()}) {
        if (!folder) stills->stillWidth = 30, stills->stillHeight = 26;
        const auto draw = [&] {
            DeviceGallery{.model = *model,
                          .open = [] {},
                          .share = [] {},
                          .studio = *studio,
                          .scrolls = false,
                          .stills = stills}
                .show("##gallery", {640, 560});
        };
        h.frame(draw);  // asks for the stills
        for (const MiniDevice& d : model->devices.get()) drawn(d);
        EXPECT_EQ(stills->drawn().size(), 2u);
        const gl::Image image = h.render(draw);
        EXPECT_TRUE(testkit::near(testkit::colourAt(image, 4, 4),
                                  {static_cast<int>(std::lround(studio->backdrop[0] * 255)),
                                   static_cast<int>(std::lround(studio->backdrop[1] * 255)),
                                   static_cast<int>(std::lround(studio->backdrop[2] * 255))},
                                  3));
        if (folder) {
            const std::string path =
                std::string(folder) + "/device_gallery_" + (studio->dark ? "dark" : "light") + ".ppm";
            EXPECT_TRUE(testkit::writePpm(image, path)) << path;
        }
        h.frame([] {});  // the gallery goes, and the cards' textures with it
    }
}

}  // namespace
}  // namespace tessaron
