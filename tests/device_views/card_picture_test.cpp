// The card picture: its art area and cameras in the 1080-wide card, the stills joined in strips, the
// proposed file name, the picture itself composed on EGL (1080 × 1512, clear outside the corners) from a
// still the test gives, the front alone when the second still fails, nothing without a still; Copy and
// Save Image… through a fake copier and a fake save panel, with the status line's timing, a failed write
// that leaves the file there as it was, and a cancel; and xclip taking the PNG under Xvfb when it is
// installed and a display is there.
#include "device_views/card_picture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cfloat>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/app_model.h"
#include "device_views/card_output.h"
#include "device_views/card_sharing.h"
#include "kit_harness.h"
#include "platform/core/main_queue.h"
#include "platform/media/png_file.h"
#include "platform/store/defaults.h"
#include "sources/open_panel.h"
#include "testkit/temp_xdg.h"

namespace tessaron {
namespace {

namespace fs = std::filesystem;
using testkit::KitHarness;

TEST(CardPicturePlain, PlaceFileNamesAndStrips) {
    EXPECT_EQ(card_picture::picturePlace({32, 90, 476, 500}, {540, 756}), (CardRect{64, 180, 952, 1000}));
    EXPECT_EQ(card_picture::picturePlace({32, 90, 476, 500}, {}), (CardRect{32, 90, 476, 500}));

    for (const auto& [name, file] : std::vector<std::pair<std::string, std::string>>{
             {"Rock/Pop", "Rock-Pop.png"}, {"a:b", "a:b.png"}, {"/x//", "-x--.png"}})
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
        AppServices s;
        const fs::path work = xdg.cache() / "tessaron" / "work";
        const fs::path videos = xdg.home() / "Videos";
        s.workFolder = [work] { return work; };
        s.moviesFolder = [videos] { return videos; };
        model = std::make_unique<AppModel>(Defaults::standard(), std::move(s));
        model->loadMiniDevices();
        MainQueue::shared().drain();
        model->savePanel = [this](const SavePanelRequest& request,
                                  std::function<void(std::optional<fs::path>)> done) {
            asked = request;
            answer = std::move(done);
        };
        card_picture::hooks().still = [this](std::size_t i) -> std::optional<gl::Image> {
            if (i >= stills.size() || !stills[i]) return std::nullopt;
            return gl::Image{2160, 3024, std::vector<std::uint8_t>(2160u * 3024u * 4u, *stills[i])};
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

    testkit::TempXdg xdg;
    KitHarness h;
    std::unique_ptr<AppModel> model;
    std::vector<std::optional<std::uint8_t>> stills{std::uint8_t{120}};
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
    card_output::saveCard(*model, sheet);
    EXPECT_TRUE(copied.empty());
    EXPECT_FALSE(asked);
    EXPECT_FALSE(sheet->saved);
}

TEST_F(CardPictureTest, SaveCopyAndTheStatusLine) {
    auto sheet = std::make_shared<CardSheet>();
    sheet->name = "Rock/Pop";  // typed on the card, not yet submitted
    card_output::copyCard(*model, sheet);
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
    answer(xdg.home() / "Gone" / "Rock-Pop.png");
    EXPECT_EQ(sheet->saved, "It couldn't be saved there");
    // Cancel: no status.
    h.frame([] {}, 3);
    card_output::saveCard(*model, sheet);
    answer(std::nullopt);
    EXPECT_FALSE(sheet->saved);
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
    FILE* pipe = ::popen("xclip -o -selection clipboard -t image/png", "r");
    ASSERT_TRUE(pipe);
    std::vector<std::uint8_t> back;
    for (int c; (c = std::fgetc(pipe)) != EOF;) back.push_back(static_cast<std::uint8_t>(c));
    ::pclose(pipe);
    EXPECT_EQ(back, png);
    // With neither program on the path, the status says so.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", "/nonexistent", 1);
    EXPECT_EQ(card_picture::copyPng(png), std::optional<std::string>(card_picture::kNoCopier));
    ::setenv("PATH", path.c_str(), 1);
}

}  // namespace
}  // namespace tessaron
