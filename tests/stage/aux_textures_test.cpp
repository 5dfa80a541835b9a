// The auxiliary textures on an offscreen EGL context: the glyph atlas, histories, slit-scan slices,
// mattes and their spreading, the group input and the card previews.
#include "stage/aux_textures.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/gl/framebuffer.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/offscreen_context.h"
#include "platform/gl/pass.h"
#include "platform/gl/render_target.h"
#include "platform/gl/texture.h"
#include "stage/pipeline_cache.h"

namespace tessaron {
namespace {

// Draws with real GL on an offscreen context and reads the textures back to check their sizes,
// contents and lifetime. One object owns the helper textures; it draws through an encoder it is
// handed and gets its pipelines by name from a cache. Scans, histories and previews are kept per
// card, while mattes and the group input follow the stage or frame size. Much of the checking is
// about identity: the same request must return the same texture, and a new size must start afresh.
class AuxTexturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        gl::ContextError error;
        // The context comes first because the objects below need a current one. A fatal failure
        // here also keeps the test body from running without it.
        context = gl::OffscreenContext::create(&error);
        ASSERT_TRUE(context) << error.message();
        encoder = std::make_unique<gl::PassEncoder>();
        cache = std::make_unique<PipelineCache>(true, PipelineCache::Library::standard());
        aux = std::make_unique<AuxTextures>(true, encoder.get(),
                                            [this](std::string_view name) { return cache->pipeline(name); });
    }
    void TearDown() override {
        // Taken down in reverse order: the textures hold a raw pointer to the encoder and a
        // callback into the cache. The context is a member declared before them and goes last, so
        // GL objects are released while it still exists.
        aux.reset();
        cache.reset();
        encoder.reset();
    }

    std::unique_ptr<gl::OffscreenContext> context;
    std::unique_ptr<gl::PassEncoder> encoder;
    std::unique_ptr<PipelineCache> cache;
    std::unique_ptr<AuxTextures> aux;
};

TEST_F(AuxTexturesTest, GlyphAtlasHasTenCellsWhiteOnBlackCentredByInk) {
    const gl::Texture* atlas = aux->glyphs();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->width(), 640);
    EXPECT_EQ(atlas->height(), 64);

    const gl::Image image = gl::Framebuffer(*atlas).read();
    for (int cell = 0; cell < 10; ++cell) {
        // The bounds start inside out, so a cell without ink keeps maxX at −1. The check for the
        // blank cell relies on this.
        int minX = 64, maxX = -1, minY = 64, maxY = -1;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const std::uint8_t* p = image.pixel(cell * 64 + x, y);
                ASSERT_EQ(p[3], 255);
                ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << "grey only";
                // Only pixels brighter than half count as ink, so faint edge pixels do not widen
                // the box.
                if (p[0] > 127) {
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
                    minY = std::min(minY, y), maxY = std::max(maxY, y);
                }
            }
        }
        SCOPED_TRACE(testing::Message() << "cell " << cell);
        if (cell == 0) {
            EXPECT_EQ(maxX, -1) << "the space stays black";
            continue;
        }
        ASSERT_GE(maxX, 0) << "a glyph is drawn";
        // The middle of pixels 0 to 63 is 31.5; the ink's box may sit up to 2 pixels off it.
        EXPECT_NEAR((minX + maxX) / 2.0, 31.5, 2.0);
        EXPECT_NEAR((minY + maxY) / 2.0, 31.5, 2.0);
    }
    // Upright: the full stop's ink sits low in its cell, as the picture's bottom.
    int lowest = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 64; x < 128; ++x)
            if (image.pixel(x, y)[0] > 127) lowest = std::max(lowest, y);
    EXPECT_GT(lowest, 32);
}

// Mattes are half the stage and scans a quarter, rounded down but at least 1. For 7 × 3 that gives
// 3 × 1 and 1 × 1, since 3 / 4 would otherwise be 0.
TEST_F(AuxTexturesTest, SizesFollowTheStage) {
    struct Case {
        int width, height, matteW, matteH, scanW, scanH;
    };
    for (const Case& c :
         {Case{1, 1, 1, 1, 1, 1}, Case{1920, 1080, 960, 540, 480, 270}, Case{7, 3, 3, 1, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        ASSERT_TRUE(aux->ensureMattes(c.width, c.height));
        ASSERT_EQ(aux->mattes().size(), 3u);
        for (const auto& matte : aux->mattes()) {
            EXPECT_EQ(matte->width(), c.matteW);
            EXPECT_EQ(matte->height(), c.matteH);
        }
        // A new card each time, so the scan is made for this size and not one kept from the case
        // before.
        const Uuid card = Uuid::random();
        const AuxTextures::Scan* scan = aux->scan(card, c.width, c.height);
        ASSERT_NE(scan, nullptr);
        EXPECT_EQ(scan->texture->width(), c.scanW);
        EXPECT_EQ(scan->texture->height(), c.scanH);
        EXPECT_EQ(scan->texture->layers(), 32);
        EXPECT_EQ(scan->head, 0);
        EXPECT_EQ(scan->count, 0);
        EXPECT_EQ(scan->last, -1.0);
    }
}

TEST_F(AuxTexturesTest, ScanIsKeptAtOneSizeAndStartsAgainAtAnother) {
    const Uuid card = Uuid::random();
    AuxTextures::Scan* scan = aux->scan(card, 64, 32);
    ASSERT_NE(scan, nullptr);
    // Values a fresh scan does not have, so that one made again would show.
    scan->head = 5, scan->count = 6, scan->last = 2.5;
    const gl::TextureArray* texture = scan->texture.get();
    AuxTextures::Scan* again = aux->scan(card, 64, 32);
    EXPECT_EQ(again->texture.get(), texture);
    EXPECT_EQ(again->head, 5);
    EXPECT_EQ(again->count, 6);
    EXPECT_EQ(again->last, 2.5);
    // Every slice starts opaque black.
    const gl::Image slice = again->slices[31].read();
    EXPECT_EQ(std::vector<std::uint8_t>(slice.pixel(3, 3), slice.pixel(3, 3) + 4),
              (std::vector<std::uint8_t>{0, 0, 0, 255}));
    // A quarter of 128 is 32. The new size replaces the texture and puts the count and last time
    // back to their starting values.
    AuxTextures::Scan* resized = aux->scan(card, 128, 32);
    EXPECT_EQ(resized->texture->width(), 32);
    EXPECT_EQ(resized->count, 0);
    EXPECT_EQ(resized->last, -1.0);
}

TEST_F(AuxTexturesTest, HistoryStartsOpaqueBlackAndIsKeptWhileTheTargetsKeepTheirSize) {
    auto frame = gl::RenderTarget::make(1920, 1080);
    const Uuid card = Uuid::random();
    gl::RenderTarget* history = aux->history(card, frame.get());
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->width(), 1920);
    EXPECT_EQ(history->height(), 1080);
    const gl::Image image = history->framebuffer().read();
    // The counter walks through the bytes in fours: every fourth is alpha and must be 255, the
    // colours 0.
    EXPECT_TRUE(std::all_of(image.rgba.begin(), image.rgba.end(),
                            [n = 0](std::uint8_t v) mutable { return (n++ % 4 == 3) ? v == 255 : v == 0; }));
    EXPECT_EQ(aux->history(card, frame.get()), history);
    EXPECT_EQ(aux->history(card, nullptr), nullptr);

    auto smaller = gl::RenderTarget::make(64, 36);
    const Uuid other = Uuid::random();
    // Asking at 64 × 36 throws away the first card's 1920 × 1080 history, so only this card's
    // remains and the earlier pointer must not be used any more.
    ASSERT_NE(aux->history(other, smaller.get()), nullptr);
    EXPECT_EQ(aux->histories().size(), 1u) << "a new size drops every history";
}

TEST_F(AuxTexturesTest, MatteSpreadRadiusAndPasses) {
    // The radius is amount × height / 12: 0.5 × 540 / 12 = 22.5. The amount counts as at most 1,
    // so 3 at height 120 gives 10 and not 30.
    EXPECT_FLOAT_EQ(AuxTextures::spreadRadius(0.5, 540), 22.5f);
    EXPECT_FLOAT_EQ(AuxTextures::spreadRadius(0.02, 540), 0.9f);
    EXPECT_FLOAT_EQ(AuxTextures::spreadRadius(3, 120), 10.0f);
    EXPECT_EQ(aux->matte(0.5), nullptr) << "no mattes yet";

    ASSERT_TRUE(aux->ensureMattes(240, 240));  // 120 × 120 mattes
    const auto& mattes = aux->mattes();
    gl::PassEncoder::clear(mattes[0]->framebuffer(), {0, 0, 0, 0});
    // One opaque dot in the middle of the matte.
    glEnable(GL_SCISSOR_TEST);
    mattes[0]->framebuffer().bind();
    glScissor(60, 60, 1, 1);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    // 0.05 × 120 / 12 = 0.5 is too little to spread, so the first matte itself comes back without
    // any drawing into another.
    EXPECT_EQ(aux->matte(0.05), mattes[0].get()) << "a radius of 0.5 leaves the matte as it is";
    const gl::RenderTarget* spread = aux->matte(0.5);  // 5 pixels
    ASSERT_EQ(spread, mattes[2].get());
    const gl::Image image = spread->framebuffer().read();
    // Rows count from the top in the image: matte row 60 from the bottom is image row 59.
    EXPECT_GT(image.pixel(60 + 4, 59)[3], 100) << "widened along x";
    EXPECT_GT(image.pixel(60, 59 - 4)[3], 100) << "and along y";
    // 3 across and 3 up is about 4.2 pixels away, still inside the radius of 5. Widening only
    // along the two axes would leave this pixel empty.
    EXPECT_GT(image.pixel(60 + 3, 59 + 3)[3], 100) << "and into the corners";
    EXPECT_EQ(image.pixel(60 + 12, 59)[3], 0) << "but no further than the radius";
}

TEST_F(AuxTexturesTest, GroupInputFollowsTheFrameSize) {
    auto frame = gl::RenderTarget::make(32, 16);
    // Without a frame there is no size to follow, so nothing is made.
    EXPECT_EQ(aux->ensureGroupInput(nullptr), nullptr);
    gl::RenderTarget* input = aux->ensureGroupInput(frame.get());
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->width(), 32);
    EXPECT_EQ(aux->ensureGroupInput(frame.get()), input);
    auto bigger = gl::RenderTarget::make(64, 16);
    // Only the width differs, and that is enough to replace the texture.
    EXPECT_EQ(aux->ensureGroupInput(bigger.get())->width(), 64);
}

TEST_F(AuxTexturesTest, PreviewScalesTheWholePictureInto128By72) {
    auto picture = gl::RenderTarget::make(256, 144);
    gl::PassEncoder::clear(picture->framebuffer(), {1, 0, 0, 1});
    const Uuid card = Uuid::random();
    aux->capturePreview(card, picture->texture());
    // Checked fatally because at() below throws when the card has no preview.
    ASSERT_EQ(aux->previews().count(card), 1u);
    const gl::RenderTarget& preview = *aux->previews().at(card);
    EXPECT_EQ(preview.width(), 128);
    EXPECT_EQ(preview.height(), 72);
    const gl::Image image = preview.framebuffer().read();
    EXPECT_EQ(image.pixel(0, 0)[0], 255);
    EXPECT_EQ(image.pixel(127, 71)[1], 0);
    // The argument names the cards to keep, so an empty one drops every preview.
    aux->prunePreviews({});
    EXPECT_TRUE(aux->previews().empty());
}

}  // namespace
}  // namespace tessaron
