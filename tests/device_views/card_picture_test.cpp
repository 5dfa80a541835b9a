// The card picture: its art area and cameras in the 1080-wide card, the stills joined in strips, the
// proposed file name, the picture itself composed on EGL (1080 × 1512, clear outside the corners) from a
// still the test gives, the front alone when the second still fails, nothing without a still; a small
// still from the real device renderer whose readout shows the device's own face; Copy and Save Image…
// through a fake copier and a fake save panel, the picture drawn on the stills' thread, with the busy
// cursor up from the press until the picture is back, the status line's timing and its fade, a failed write
// that leaves the file there as it was, and a cancel; and xclip taking the PNG under Xvfb when it is
// installed and a display is there.
#include "device_views/card_picture.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/app_model.h"
#include "controller_settings/device_stills.h"
#include "controller_settings/stills_thread.h"
#include "device_views/card_output.h"
#include "device_views/card_sharing.h"
#include "devices/trading_card.h"
#include "kit_harness.h"
#include "models3d/model_device.h"
#include "models3d_views/model_window.h"
#include "platform/core/main_queue.h"
#include "platform/core/resources.h"
#include "platform/core/serial_queue.h"
#include "platform/media/png_file.h"
#include "platform/store/defaults.h"
#include "platform/window/window_host.h"
#include "sources/open_panel.h"
#include "testkit/app_folders.h"
#include "testkit/temp_xdg.h"

namespace tessaron {
namespace {

namespace fs = std::filesystem;
using testkit::KitHarness;

TEST(CardPicturePlain, PlaceFileNamesAndStrips) {
    EXPECT_EQ(card_picture::picturePlace({32, 90, 476, 500}, {540, 756}), (CardRect{64, 180, 952, 1000}));
    EXPECT_EQ(card_picture::picturePlace({32, 90, 476, 500}, {}), (CardRect{32, 90, 476, 500}));

    for (const auto& [name, file] : std::vector<std::pair<std::string, std::string>>{
             {"Rock/Pop", "Rock-Pop.png"},
             {"a:b", "a:b.png"},
             {"/x//", "-x--.png"},
             {std::string("Line1\nLine2\a\0zero", 17), "Line1Line2zero.png"}})
        EXPECT_EQ(card_picture::fileName(name), file);

    // Two stills of 8 × 2: the left half from the first, the right half from the second.
    gl::Image a{8, 2, std::vector<std::uint8_t>(8 * 2 * 4, 10)},
        b{8, 2, std::vector<std::uint8_t>(8 * 2 * 4, 200)};
    const gl::Image joined = card_picture::joinedStills({a, b});
    EXPECT_EQ(joined.pixel(3, 1)[0], 10);
    EXPECT_EQ(joined.pixel(4, 0)[0], 200);
    EXPECT_EQ(joined.pixel(7, 1)[0], 200);

    // The picture's cameras on Both are framed for the picture's own art area, split at its middle.
    CardSheet sheet;
    sheet.shot = CardShot::pair;
    sheet.place = {32, 90, 476, 500};
    sheet.cardSize = {540, 756};
    const DeviceGeometry g(MiniLayout::portrait, StageShape::window);
    const std::vector<CardCamera> cameras = card_picture::pictureCameras(sheet, g);
    ASSERT_EQ(cameras.size(), 2u);
    EXPECT_EQ(cameras[0], framedCamera(g, CardShot::front, {1080, 1512}, {64, 180, 476, 1000}));
    EXPECT_EQ(cameras[1], framedCamera(g, CardShot::back, {1080, 1512}, {540, 180, 476, 1000}));
}

class CardPictureTest : public ::testing::Test {
protected:
    CardPictureTest() : h({320, 200}) {
        AppServices s = testkit::folderServices(xdg);
        model = std::make_unique<AppModel>(Defaults::standard(), std::move(s));
        model->loadMiniDevices();
        MainQueue::shared().drain();
        model->savePanel = [this](const SavePanelRequest& request,
                                  std::function<void(std::optional<fs::path>)> done) {
            asked = request;
            answer = std::move(done);
        };
        card_picture::hooks().still = [this](std::size_t i) -> std::optional<gl::Image> {
            drawnOn = std::this_thread::get_id();
            if (i >= stills.size() || !stills[i]) return std::nullopt;
            gl::Image still{2160, 3024, std::vector<std::uint8_t>(2160u * 3024u * 4u, *stills[i])};
            // A marked top: its first 600 rows pure red, the top of the device's picture.
            if (markTop)
                for (std::size_t p = 0; p < 2160u * 600u; ++p) {
                    still.rgba[p * 4] = 255;
                    still.rgba[p * 4 + 1] = 0;
                    still.rgba[p * 4 + 2] = 0;
                }
            return still;
        };
        card_picture::hooks().copy =
            [this](const std::vector<std::uint8_t>& png) -> std::optional<std::string> {
            copied = png;
            return std::string("Copied");
        };
    }
    ~CardPictureTest() override {
        card_picture::hooks() = {};
        model.reset();
        MainQueue::shared().drain();
        Defaults::closeStandard();
    }
    void SetUp() override {
        h.render([] {});
    }  // the harness's context, current from now on
    // Lets a picture drawn on the stills' thread come back: waits for that thread's queue to run dry, then
    // runs the main queue's turns, where the picture is copied or the save panel asked.
    static void settle() {
        stillsQueue().sync([] {});
        MainQueue::shared().drain();
    }

    testkit::TempXdg xdg;
    KitHarness h;
    std::unique_ptr<AppModel> model;
    std::vector<std::optional<std::uint8_t>> stills{std::uint8_t{120}};
    bool markTop = false;
    std::thread::id drawnOn;  // the thread the last still was asked on
    std::optional<SavePanelRequest> asked;
    std::function<void(std::optional<fs::path>)> answer;
    std::vector<std::uint8_t> copied;
};

TEST_F(CardPictureTest, PictureIsTheCardWithClearCorners) {
    auto sheet = std::make_shared<CardSheet>();
    sheet->name = model->device().name;
    const std::optional<gl::Image> image = card_picture::cardImage(*model, *sheet);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 1080);
    EXPECT_EQ(image->height, 1512);
    EXPECT_EQ(image->pixel(0, 0)[3], 0);
    EXPECT_EQ(image->pixel(1079, 1511)[3], 0);
    EXPECT_EQ(image->pixel(540, 300)[3], 255);
    EXPECT_NEAR(image->pixel(540, 300)[0], 120, 2);  // the still, under no text there

    // Both with the second still failing: the front alone fills the art.
    sheet->shot = CardShot::pair;
    stills = {std::uint8_t{60}, std::nullopt};
    const std::optional<gl::Image> front = card_picture::cardImage(*model, *sheet);
    ASSERT_TRUE(front);
    EXPECT_NEAR(front->pixel(800, 300)[0], 60, 2);
    // No still at all: no picture, and neither key does anything.
    stills = {};
    EXPECT_FALSE(card_picture::cardImage(*model, *sheet));
    card_output::copyCard(*model, sheet);
    settle();
    card_output::saveCard(*model, sheet);
    settle();
    EXPECT_TRUE(copied.empty());
    EXPECT_FALSE(asked);
    EXPECT_FALSE(sheet->saved);
}

// The still from the device renderer itself, drawn small (an eighth of the picture's pixels a point):
// the readout on it is the device's own face, not the one the mini player shows now.
TEST_F(CardPictureTest, TheRenderersStillReadsTheDevicesOwnFace) {
    struct RealRenderer {
        RealRenderer() {
            setResourceFolder(TESSARON_RESOURCE_DIR);
            ModelDevice::setShared(ModelDevice::make());
        }
        ~RealRenderer() {
            ModelDevice::setShared(nullptr);
            setResourceFolder({});
        }
    } real;
    ASSERT_TRUE(ModelDevice::shared());
    card_picture::hooks().still = nullptr;
    card_picture::hooks().stillScale = 0.25;
    std::vector<MiniDevice> list = model->devices.get();
    ASSERT_FALSE(list.empty());
    list.front().face = MiniFace::tape;
    model->devices.set(list);
    model->deviceID.set(list.front().id);
    model->miniFace.set(MiniFace::meters);
    const MiniDevice device = model->device();
    ASSERT_EQ(device.face, MiniFace::tape);

    // What each face's readout draws, by kind and text.
    const auto signature = [](const std::vector<Painter::Mark>& marks) {
        std::vector<std::pair<Painter::Mark::Kind, std::string>> out;
        for (const Painter::Mark& m : marks) out.emplace_back(m.kind, m.text);
        return out;
    };
    const DeviceGeometry geometry(device.layout, model->stageShape.get());
    const auto readoutMarks = [&](MiniFace face) {
        MiniDevice d = device;
        d.face = face;
        std::vector<Painter::Mark> marks;
        h.kit().setRecording(&marks);
        EXPECT_TRUE(DeviceStills::readoutPicture(geometry, d, *model, d.theme()));
        h.kit().setRecording(nullptr);
        return signature(marks);
    };
    const auto own = readoutMarks(MiniFace::tape), shown = readoutMarks(MiniFace::meters);
    ASSERT_NE(own, shown);

    auto sheet = std::make_shared<CardSheet>();
    sheet->name = device.name;
    sheet->place = {32, 90, 476, 500};
    sheet->cardSize = {540, 756};
    std::vector<Painter::Mark> drawn;
    h.kit().setRecording(&drawn);
    const std::optional<gl::Image> image = card_picture::cardImage(*model, *sheet);
    h.kit().setRecording(nullptr);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 1080);
    EXPECT_EQ(image->height, 1512);
    EXPECT_EQ(signature(drawn), own);
    // The device sits in the middle of the art area, unlike the studio's backdrop.
    const std::array<float, 3> ground = cardStudio(sheet->style, device.theme()).backdrop;
    const std::uint8_t* middle = image->pixel(540, 680);
    int apart = 0;
    for (int c = 0; c < 3; ++c)
        apart = std::max(apart, std::abs(middle[c] - int(std::lround(ground[c] * 255))));
    EXPECT_GT(apart, 12);
}

// A press shows the busy cursor in its own frame; the picture is made at the queue's next turn, and the
// cursor comes down then. The status that follows fades in and out on the 0.14 s spring, in faint ink.
TEST_F(CardPictureTest, APressShowsTheBusyCursorUntilThePictureIsMade) {
    std::vector<WindowCursor> pushed;
    int popped = 0;
    ModelWindow::hooks().pushCursor = [&](WindowCursor c) { pushed.push_back(c); };
    ModelWindow::hooks().popCursor = [&] { ++popped; };
    struct CardHooksGone {
        ~CardHooksGone() { ModelWindow::hooks() = {}; }
    } gone;
    auto sheet = std::make_shared<CardSheet>();
    sheet->name = model->device().name;
    const auto draw = [&] {
        ImGui::SetCursorScreenPos({10, 10});
        card_output::show(*model, sheet, 280);
    };
    const auto press = [&](ImVec2 at) {
        h.pointer(at);
        h.frame(draw);
        h.pointer(at, true);
        h.frame(draw);
        h.pointer(at);
        h.frame(draw);  // released over the key: pressed
    };
    press({22, 20});  // on Copy
    EXPECT_EQ(pushed, std::vector<WindowCursor>{WindowCursor::wait});
    EXPECT_EQ(popped, 0);
    EXPECT_TRUE(copied.empty());
    // The queue's next turn asks the stills' thread for the picture; the cursor stays up until it is back.
    h.frame(draw);
    settle();
    // One frame after `seconds`: the status's opacity, none when it is not drawn; always in faint ink.
    const RGB faint = Theme::dusk().ink.movedTowards(Theme::dusk().bg, 0.66);
    const auto statusOpacity = [&](double seconds) -> std::optional<double> {
        std::vector<Painter::Mark> marks;
        h.kit().setRecording(&marks);
        h.frame(draw, seconds);
        h.kit().setRecording(nullptr);
        for (const Painter::Mark& m : marks)
            if (m.kind == Painter::Mark::Kind::text && m.text == "Copied") {
                EXPECT_EQ(m.colour, faint);
                return m.opacity;
            }
        return std::nullopt;
    };
    const std::optional<double> entering = statusOpacity(KitHarness::kFrame);
    EXPECT_FALSE(copied.empty());
    EXPECT_EQ(popped, 1);
    EXPECT_EQ(sheet->saved, "Copied");
    ASSERT_TRUE(entering);
    EXPECT_GT(*entering, 0.05);
    EXPECT_LT(*entering, 0.5);  // one frame into its fade
    h.frame(draw, 0.3);
    EXPECT_GT(statusOpacity(KitHarness::kFrame).value_or(0), 0.99);
    // Gone after 2.5 seconds: still drawn on its way out, then not at all.
    h.frame(draw, 2.1);
    EXPECT_EQ(sheet->saved, "Copied");
    const std::optional<double> leaving = statusOpacity(0.1);  // 2.5 seconds are over
    EXPECT_FALSE(sheet->saved);
    ASSERT_TRUE(leaving);
    EXPECT_LT(*leaving, 0.5);
    h.frame(draw, 0.3);
    EXPECT_FALSE(statusOpacity(KitHarness::kFrame));

    // Ctrl+S: the same cursor, the save panel asked at the next turn.
    h.holdModifiers(true, false, false);
    h.holdKey(SDL_SCANCODE_S);
    h.frame(draw);
    h.holdKey(SDL_SCANCODE_S, false);
    h.holdModifiers(false, false, false);
    EXPECT_EQ(pushed.size(), 2u);
    EXPECT_FALSE(asked);
    h.frame(draw);
    settle();
    EXPECT_TRUE(asked);
    EXPECT_EQ(popped, 2);

    // A sheet gone before the turn: no picture, and the cursor still comes down.
    copied.clear();
    press({22, 20});
    sheet.reset();
    h.frame([] {});
    settle();
    EXPECT_TRUE(copied.empty());
    EXPECT_EQ(pushed.size(), 3u);
    EXPECT_EQ(popped, 3);
}

TEST_F(CardPictureTest, SaveCopyAndTheStatusLine) {
    auto sheet = std::make_shared<CardSheet>();
    sheet->name = "Rock/Pop";  // typed on the card, not yet submitted
    card_output::copyCard(*model, sheet);
    settle();
    // Drawn on the stills' thread: the window goes on meanwhile.
    EXPECT_NE(drawnOn, std::this_thread::get_id());
    EXPECT_EQ(model->device().name, "Rock/Pop");
    EXPECT_EQ(sheet->saved, "Copied");
    ASSERT_FALSE(copied.empty());
    const std::optional<StraightPicture> read =
        decodePng(std::string_view(reinterpret_cast<const char*>(copied.data()), copied.size()));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->width, 1080);
    EXPECT_EQ(read->height, 1512);

    // A second later, Save Image… into "Cards": its status keeps its own 2.5 seconds.
    h.frame([] {}, 1.0);
    card_output::saveCard(*model, sheet);
    settle();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->name, "Rock-Pop.png");
    const fs::path cards = xdg.home() / "Cards";
    fs::create_directories(cards);
    answer(cards / "Rock-Pop.png");
    EXPECT_EQ(sheet->saved, "Saved to Cards");
    EXPECT_TRUE(fs::exists(cards / "Rock-Pop.png"));
    h.frame([] {}, 1.6);  // the copy's 2.5 seconds are over
    EXPECT_EQ(sheet->saved, "Saved to Cards");
    h.frame([] {}, 1.0);
    EXPECT_FALSE(sheet->saved);

    // A folder that takes no writing: the file there stays as it was.
    const fs::path locked = xdg.home() / "Locked";
    fs::create_directories(locked);
    { std::ofstream(locked / "Rock-Pop.png") << "old"; }
    ::chmod(locked.c_str(), 0555);
    card_output::saveCard(*model, sheet);
    settle();
    answer(locked / "Rock-Pop.png");
    ::chmod(locked.c_str(), 0755);
    if (::geteuid() != 0) {
        EXPECT_EQ(sheet->saved, "It couldn't be saved there");
        std::ifstream in(locked / "Rock-Pop.png");
        std::string text;
        in >> text;
        EXPECT_EQ(text, "old");
    }
    // A folder that vanished: the same status, whoever runs the test.
    h.frame([] {}, 3);
    card_output::saveCard(*model, sheet);
    settle();
    answer(xdg.home() / "Gone" / "Rock-Pop.png");
    EXPECT_EQ(sheet->saved, "It couldn't be saved there");
    // Cancel: no status.
    h.frame([] {}, 3);
    card_output::saveCard(*model, sheet);
    settle();
    answer(std::nullopt);
    EXPECT_FALSE(sheet->saved);
}

// The picture reads the right way up, from Copy and from Save Image… alike: the still's marked top lands
// at the card's top, in the PNG as it is stored.
TEST_F(CardPictureTest, TheSavedPictureReadsTheRightWayUp) {
    markTop = true;
    auto sheet = std::make_shared<CardSheet>();
    sheet->name = model->device().name;
    card_output::copyCard(*model, sheet);
    settle();
    card_output::saveCard(*model, sheet);
    settle();
    ASSERT_TRUE(asked);
    const fs::path file = xdg.home() / "Card.png";
    answer(file);
    std::optional<StraightPicture> saved = readPng(file);
    ASSERT_FALSE(copied.empty());
    const std::optional<StraightPicture> copiedPicture =
        decodePng(std::string_view(reinterpret_cast<const char*>(copied.data()), copied.size()));
    for (const std::optional<StraightPicture>& picture : {copiedPicture, saved}) {
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->width, 1080);
        ASSERT_EQ(picture->height, 1512);
        const auto at = [&](int x, int y) {
            return picture->samples.data() + (std::size_t(y) * 1080 + x) * 4;
        };
        // Near the top-left corner, inside the rounded edge: the marked red.
        EXPECT_EQ(at(60, 60)[3], 255);
        EXPECT_GT(at(60, 60)[0], 200);
        EXPECT_LT(at(60, 60)[1], 40);
        // The bottom-left corner: the still's grey, no red.
        EXPECT_EQ(at(60, 1450)[3], 255);
        EXPECT_LT(at(60, 1450)[0], 160);
        EXPECT_LT(std::abs(at(60, 1450)[0] - at(60, 1450)[1]), 30);
    }
}

TEST_F(CardPictureTest, XclipTakesThePng) {
    card_picture::hooks().copy = nullptr;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display";
    if (std::system("command -v xclip > /dev/null") != 0) GTEST_SKIP() << "xclip is not installed";
    std::vector<std::uint8_t> png =
        card_picture::pngOf(gl::Image{4, 6, std::vector<std::uint8_t>(4 * 6 * 4, 255)});
    ASSERT_FALSE(png.empty());
    EXPECT_EQ(card_picture::copyPng(png), std::optional<std::string>("Copied"));
    // xclip takes the clipboard in the process it leaves behind, a moment after the one we ran ends.
    std::vector<std::uint8_t> back;
    for (int tries = 0; back.empty() && tries < 100; ++tries) {
        if (tries > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        FILE* pipe = ::popen("xclip -o -selection clipboard -t image/png 2>/dev/null", "r");
        ASSERT_TRUE(pipe);
        for (int c; (c = std::fgetc(pipe)) != EOF;) back.push_back(static_cast<std::uint8_t>(c));
        ::pclose(pipe);
    }
    EXPECT_EQ(back, png);
    // With neither program on the path, the status says so.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", "/nonexistent", 1);
    EXPECT_EQ(card_picture::copyPng(png), std::optional<std::string>(card_picture::kNoCopier));
    ::setenv("PATH", path.c_str(), 1);
}

}  // namespace
}  // namespace tessaron
