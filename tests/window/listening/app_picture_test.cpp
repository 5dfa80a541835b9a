// App pictures: icons trimmed to their visible part and read as 7 × 7 dots, the drawn input pictures,
// and the process-wide table that looks icons up once per app on its worker.
#include "window/listening/app_picture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

#include "platform/core/clock.h"
#include "testkit/waits.h"
#include "window/listening/input_menu_items.h"

namespace tessaron {
namespace {

using Paint = std::function<void(PremultipliedImage&)>;

PremultipliedImage blank(int side = AppPicture::kIconPixels) {
    PremultipliedImage image;
    image.width = side;
    image.height = side;
    image.rgba.assign(static_cast<std::size_t>(side) * side * 4, 0);
    return image;
}

void put(PremultipliedImage& image, int x, int y, std::array<std::uint8_t, 4> rgba) {
    const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 4;
    for (std::size_t k = 0; k < 4; ++k) image.rgba[at + k] = rgba[k];
}

void fill(PremultipliedImage& image, int x0, int y0, int x1, int y1, std::array<std::uint8_t, 4> rgba) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) put(image, x, y, rgba);
}

PremultipliedImage painted(const Paint& paint, int side = AppPicture::kIconPixels) {
    PremultipliedImage image = blank(side);
    paint(image);
    return image;
}

bool nearColour(const std::optional<RGB>& a, const RGB& b, double tolerance = 1.5 / 255) {
    return a && std::abs(a->r - b.r) <= tolerance && std::abs(a->g - b.g) <= tolerance &&
           std::abs(a->b - b.b) <= tolerance;
}

int litDots(const AppPicture& picture) {
    int lit = 0;
    for (const auto& row : picture.dots)
        for (const auto& dot : row) lit += dot.has_value();
    return lit;
}

TEST(AppPictureFromIcon, TrimsToTheVisiblePartAndReadsCellsMoreThanHalfCovered) {
    const RGB orange = RGB::bytes(200, 100, 20);
    // The visible bounds set the cut square; the dots read it at 70 pixels in cells of 10.
    struct Case {
        const char* name;
        Paint paint;
        bool made;
        int lit;                  // dots lit
        std::optional<RGB> each;  // the colour of every lit dot
    };
    const Case cases[] = {
        {"transparent", [](PremultipliedImage&) {}, false, 0, {}},
        {"only alpha 24",
         [](PremultipliedImage& i) {
             put(i, 10, 10, {24, 24, 24, 24});
         },
         false,
         0,
         {}},
        {"one opaque pixel",
         [](PremultipliedImage& i) {
             put(i, 100, 60, {200, 100, 20, 255});
         },
         true, 49, orange},
        {"one faint pixel",
         [](PremultipliedImage& i) {
             put(i, 100, 60, {50, 25, 5, 64});
         },
         true,
         0,
         {}},
        {"alpha 127",
         [](PremultipliedImage& i) {
             put(i, 0, 191, {127, 0, 0, 127});
         },
         true,
         0,
         {}},
        {"alpha 128",
         [](PremultipliedImage& i) {
             put(i, 191, 0, {128, 0, 0, 128});
         },
         true, 49, RGB{1, 0, 0}},
        // A 70-pixel square (its corner pixels alone set it) read pixel for pixel: a cell with exactly
        // half its pixels opaque stays dark, one pixel more lights it.
        {"half a cell",
         [](PremultipliedImage& i) {
             put(i, 40, 40, {0, 0, 255, 255});
             put(i, 109, 109, {0, 0, 255, 255});
             fill(i, 40 + 30, 40 + 30, 40 + 34, 40 + 39, {0, 255, 0, 255});  // 50 pixels of cell (3, 3)
             fill(i, 40 + 50, 40 + 30, 40 + 54, 40 + 39, {0, 255, 0, 255});  // 50 of cell (3, 5)…
             put(i, 40 + 55, 40 + 30, {0, 255, 0, 255});                     // …and one more
         },
         true, 1, RGB{0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto picture = AppPicture::fromIcon(painted(c.paint));
        ASSERT_EQ(picture.has_value(), c.made);
        if (!picture) continue;
        ASSERT_EQ(picture->dots.size(), 7u);
        for (const auto& row : picture->dots) ASSERT_EQ(row.size(), 7u);
        EXPECT_EQ(litDots(*picture), c.lit);
        for (const auto& row : picture->dots)
            for (const auto& dot : row)
                if (dot) {
                    EXPECT_TRUE(nearColour(dot, *c.each));
                }
    }
    // The lit cell of the half-cell case is the one with 51 pixels.
    const auto half = AppPicture::fromIcon(painted(cases[6].paint));
    EXPECT_TRUE(half->dots[3][5].has_value());
    EXPECT_FALSE(half->dots[3][3].has_value());
}

TEST(AppPictureFromIcon, CutsTheSquareCentredOnTheVisiblePartAndInsideTheBitmap) {
    struct Case {
        const char* name;
        int x0, y0, x1, y1;  // the visible block, inclusive
        int cutX, cutY, side;
    };
    const Case cases[] = {
        {"wide block", 20, 50, 119, 89, 20, 20, 100},
        {"at the left edge", 0, 60, 9, 149, 0, 60, 90},  // centred would start at x = −40
        {"at the bottom right", 150, 180, 191, 191, 150, 150, 42},
        {"whole bitmap", 0, 0, 191, 191, 0, 0, 192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A marker pixel at the block's top-left corner: where it lands in the image tells the cut.
        const auto icon = painted([&](PremultipliedImage& i) {
            fill(i, c.x0, c.y0, c.x1, c.y1, {0, 0, 255, 255});
            put(i, c.x0, c.y0, {255, 0, 0, 255});
        });
        const auto square =
            AppPicture::visibleSquare(*AppPicture::squareBitmap(icon, AppPicture::kIconPixels));
        ASSERT_TRUE(square.has_value());
        EXPECT_EQ(square->x, c.cutX);
        EXPECT_EQ(square->y, c.cutY);
        EXPECT_EQ(square->side, c.side);
        // The image shows the cut: the block fills it across its long side.
        const auto picture = AppPicture::fromIcon(icon);
        ASSERT_TRUE(picture.has_value());
        const int n = AppPicture::kImagePixels;
        const double scale = static_cast<double>(n) / c.side;
        const int bx = static_cast<int>((c.x0 - c.cutX + 0.5 * (c.x1 - c.x0 + 1)) * scale);
        const int by = static_cast<int>((c.y0 - c.cutY + 0.5 * (c.y1 - c.y0 + 1)) * scale);
        EXPECT_GT(picture->pixels->alpha(std::min(bx, n - 1), std::min(by, n - 1)), 200);
    }
}

TEST(AppPictureFromIcon, AnIconOfAnySizeIsDrawnAtTheSampledSideFirst) {
    // A 48-pixel icon with an opaque middle half: drawn at 192 it is cut to that half.
    const auto picture = AppPicture::fromIcon(painted(
        [](PremultipliedImage& i) {
            fill(i, 12, 12, 35, 35, {0, 128, 0, 255});
        },
        48));
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(litDots(*picture), 49);
    EXPECT_TRUE(nearColour(picture->dots[0][0], RGB::bytes(0, 128, 0), 3.0 / 255));
    EXPECT_FALSE(AppPicture::squareBitmap(blank(0), 70).has_value());
    EXPECT_FALSE(AppPicture::squareBitmap(blank(8), 0).has_value());
}

TEST(AppPictureFromRows, LightsTheTrueDotsInTheColourAndDrawsThemAsCircles) {
    const RGB ink = RGB::bytes(240, 230, 210);
    const AppPicture mic = AppPicture::fromRows(micDots(), ink);
    for (std::size_t r = 0; r < 7; ++r)
        for (std::size_t k = 0; k < 7; ++k) {
            EXPECT_EQ(mic.dots[r][k].has_value(), micDots()[r][k]);
            if (mic.dots[r][k]) {
                EXPECT_EQ(*mic.dots[r][k], ink);
            }
        }
    // Each dot's centre is painted, the gaps between them are clear.
    const double pitch = AppPicture::kImagePixels / 7.0;
    const auto centre = [&](int k) { return static_cast<int>(pitch * (k + 0.5)); };
    EXPECT_EQ(mic.pixels->alpha(centre(3), centre(0)), 255);
    EXPECT_EQ(mic.pixels->alpha(centre(0), centre(0)), 0);
    EXPECT_EQ(mic.pixels->at(centre(3), centre(6))[0], 240);
    EXPECT_EQ(mic.pixels->alpha(static_cast<int>(pitch * 3), centre(0)), 0);  // between columns 2 and 3
}

// A source of icons for the table: one app has an icon, the computer has none, the stand-by is blue.
class AppPictureTable : public ::testing::Test {
protected:
    void SetUp() override {
        auto asked = m_asked;
        AppPicture::setIconSource({
            .icon = [asked](const std::optional<std::string>& key) -> std::optional<PremultipliedImage> {
                ++*asked;
                if (key == "Player")
                    return painted([](PremultipliedImage& i) { fill(i, 0, 0, 191, 191, {255, 0, 0, 255}); });
                return std::nullopt;
            },
            .standBy =
                [] {
                    return painted([](PremultipliedImage& i) { fill(i, 0, 0, 191, 191, {0, 0, 255, 255}); });
                },
        });
    }
    void TearDown() override { AppPicture::setIconSource(AppPicture::systemIcons()); }

    static void settle() {
        ASSERT_TRUE(testkit::drainUntil([] { return !AppPicture::lookingUp(); }));
    }
    static RGB dotOf(const std::optional<AppPicture>& picture) { return picture->dots[3][3].value_or(RGB{}); }

    std::shared_ptr<std::atomic<int>> m_asked = std::make_shared<std::atomic<int>>(0);
    const RGB ink{1, 1, 1};
};

TEST_F(AppPictureTable, AnAppIsLookedUpAndSampledOnceWhateverTheColour) {
    const auto first = AppPicture::forKey(std::string("Player"), ink);
    AppPicture::forKey(std::string("Player"), ink);  // still on the worker: not asked again
    ASSERT_TRUE(first.has_value());
    EXPECT_NE(dotOf(first), (RGB{1, 0, 0}));  // the stand-by shows until the icon comes
    settle();
    const auto red = AppPicture::forKey(std::string("Player"), ink);
    const auto again = AppPicture::forKey(std::string("Player"), RGB{0, 1, 0});
    EXPECT_EQ(dotOf(red), (RGB{1, 0, 0}));
    EXPECT_EQ(red->pixels, again->pixels);
    EXPECT_EQ(AppPicture::samplesTaken(), 1);
    EXPECT_EQ(m_asked->load(), 1);
    EXPECT_TRUE(AppPicture::isCached("Player"));
}

TEST_F(AppPictureTable, AnAppWithoutAnIconGetsTheStandByNeverKept) {
    AppPicture::forKey(std::string("Quiet"), ink);
    settle();
    const auto shown = AppPicture::forKey(std::string("Quiet"), ink);
    settle();
    EXPECT_EQ(dotOf(shown), (RGB{0, 0, 1}));
    EXPECT_FALSE(AppPicture::isCached("Quiet"));
    EXPECT_EQ(m_asked->load(), 1);  // not looked up again at once…
    EXPECT_EQ(AppPicture::samplesTaken(), 0);

    // …but after a few seconds, as the app may have started since.
    const double now = hostSeconds();
    setHostClockForTesting([now] { return now + 6; });
    AppPicture::forKey(std::string("Quiet"), ink);
    settle();
    setHostClockForTesting({});
    EXPECT_EQ(m_asked->load(), 2);
}

TEST_F(AppPictureTable, InputPicturesAreKeptPerColourAndTheComputerFallsBackToADrawnScreen) {
    const auto white = AppPicture::forKey(std::string("input:mic"), RGB{1, 1, 1});
    const auto red = AppPicture::forKey(std::string("input:mic"), RGB{1, 0, 0});
    EXPECT_EQ(white->dots[0][3], (RGB{1, 1, 1}));
    EXPECT_EQ(red->dots[0][3], (RGB{1, 0, 0}));
    EXPECT_TRUE(AppPicture::isCached("input:mic#1,1,1"));
    EXPECT_TRUE(AppPicture::isCached("input:mic#1,0,0"));
    EXPECT_EQ(AppPicture::forKey(std::string("input:jack"), RGB{1, 1, 1})->dots[0][0], (RGB{1, 1, 1}));
    EXPECT_EQ(m_asked->load(), 0);

    AppPicture::forKey(std::nullopt, ink);
    settle();
    const auto computer = AppPicture::forKey(std::nullopt, ink);
    ASSERT_TRUE(computer.has_value());
    EXPECT_EQ(litDots(*computer), 26);  // the drawn screen
    EXPECT_EQ(m_asked->load(), 1);
}

TEST(AppPictureSystemIcons, TheIconThemeHasTheComputerAndTheProgramStandBy) {
    const AppPicture::IconSource system = AppPicture::systemIcons();
    for (const auto& icon : {system.icon(std::nullopt), system.standBy()}) {
        ASSERT_TRUE(icon.has_value());
        const auto picture = AppPicture::fromIcon(*icon);
        ASSERT_TRUE(picture.has_value());
        EXPECT_GT(litDots(*picture), 10);
    }
}

}  // namespace
}  // namespace tessaron
