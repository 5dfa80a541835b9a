// Redrawing only what changed: for pairs of frames, the second drawn with its damage over the first
// gives the same pixels as the second drawn whole, and the damage is as small as the change. Drawn
// offscreen with EGL, ImGui's context without a window.
#include "platform/window/draw_damage.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gl/framebuffer.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/offscreen_context.h"
#include "platform/gl/texture.h"
#include "platform/window/imgui_renderer.h"
#include "platform/window/window_host.h"

namespace tessaron {
namespace {

// Builds pairs of ImGui frames that differ in one respect, asks DrawDamage which rectangles
// changed, and compares a patched framebuffer with one drawn from scratch. The order within a pair
// matters: a frame is built, its textures are repainted, then it is measured and rendered, all
// before the next frame replaces ImGui's draw data. The other tests look at the clear alone, by
// reading single pixels, and at the damage kept over several frames, which are measured but not
// drawn.
constexpr int kWidth = 320, kHeight = 240;

// A picture of kDamagePictureSide² texels whose colours follow `seed`.
constexpr int kDamagePictureSide = 32;
// The casts wrap each channel at 256: with seed 1, texel 40 has a red of 280 + 40 = 320, stored as
// 64.
void paintPicture(gl::Texture& texture, int seed) {
    std::vector<std::uint8_t> rgba(kDamagePictureSide * kDamagePictureSide * 4);
    for (int i = 0; i < kDamagePictureSide * kDamagePictureSide; ++i) {
        rgba[static_cast<std::size_t>(i * 4)] = static_cast<std::uint8_t>(i * 7 + seed * 40);
        rgba[static_cast<std::size_t>(i * 4 + 1)] =
            static_cast<std::uint8_t>(i / kDamagePictureSide * 8 + seed * 90);
        // Blue depends on the seed alone, so a repaint changes every texel: seed 2 gives 120, seed
        // 5 gives 300, stored as 44.
        rgba[static_cast<std::size_t>(i * 4 + 2)] = static_cast<std::uint8_t>(seed * 60);
        rgba[static_cast<std::size_t>(i * 4 + 3)] = 200;
    }
    texture.upload(rgba.data());
}

// Holds what a frame needs: a GL context, an ImGui context, the renderer and three small textures.
// The GL context is made first and, as a member, outlives TearDown, because the textures and the
// renderer need it both to start and to be released.
class DrawDamageTest : public ::testing::Test {
protected:
    void SetUp() override {
        gl::ContextError error;
        m_context = gl::OffscreenContext::create(&error);
        // A machine without a usable context skips the test instead of failing it. TearDown still
        // runs after a skip and knows it by the null m_context.
        if (!m_context) GTEST_SKIP() << error.message();
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // Keeps ImGui from loading or saving window settings, which would carry state from one run
        // to the next.
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(kWidth, kHeight);
        io.DeltaTime = 1.0f / 60;
        io.Fonts->AddFontDefault();
        m_renderer = std::make_unique<ImGuiRenderer>();
        ASSERT_TRUE(m_renderer->init());
        m_renderer->newFrame();
        m_steady =
            std::make_unique<gl::Texture>(kDamagePictureSide, kDamagePictureSide, gl::TextureFormat::rgba8);
        m_changing =
            std::make_unique<gl::Texture>(kDamagePictureSide, kDamagePictureSide, gl::TextureFormat::rgba8);
        m_opaque =
            std::make_unique<gl::Texture>(kDamagePictureSide, kDamagePictureSide, gl::TextureFormat::rgba8);
        paintPicture(*m_steady, 1);
        paintPicture(*m_changing, 2);
        paintPicture(*m_opaque, 3);
        // The cases count on this mark: no damage while the content stays the same, damage once it
        // is uploaded again.
        gl::markSteady(m_steady->id());
    }
    void TearDown() override {
        if (!m_context) return;
        // GL objects go before the renderer, and the renderer before the ImGui context it was set
        // up with.
        m_steady.reset();
        m_changing.reset();
        m_opaque.reset();
        m_renderer->shutdown();
        m_renderer.reset();
        ImGui::DestroyContext();
    }

    // One frame: a backdrop, rows of text and dots in one window (one draw command), then `extra`.
    ImDrawData* frame(const std::function<void(ImDrawList*)>& extra) {
        m_renderer->newFrame();
        ImGui::NewFrame();
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("scene", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        ImDrawList* list = ImGui::GetWindowDrawList();
        // The gradient gives neighbouring pixels different colours under everything else, so a
        // pixel that was cleared but not redrawn shows up in the comparison.
        list->AddRectFilledMultiColor({0, 0}, {kWidth, kHeight}, IM_COL32(30, 40, 90, 255),
                                      IM_COL32(90, 30, 40, 255), IM_COL32(20, 120, 60, 255),
                                      IM_COL32(200, 200, 30, 255));
        // Alpha runs from 120 to 235, so a dot blended a second time over its old pixels would
        // come out different.
        for (int i = 0; i < 24; ++i)
            list->AddCircleFilled({12.0f + 13 * i, 200}, 5, IM_COL32(255, 255, 255, 120 + i * 5));
        list->AddText({10, 150}, IM_COL32_WHITE, "the same line every frame");
        extra(list);
        ImGui::End();
        ImGui::Render();
        // ImGui owns this data and reuses it at the next NewFrame, so a caller must finish with
        // one frame before building another.
        return ImGui::GetDrawData();
    }

    ImVec4 black{0, 0, 0, 1};
    std::unique_ptr<gl::OffscreenContext> m_context;
    std::unique_ptr<ImGuiRenderer> m_renderer;
    std::unique_ptr<gl::Texture> m_steady, m_changing, m_opaque;
};

ImTextureID idOf(const gl::Texture& t) {
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(t.id()));
}

// Compares all four channels row by row and expects both images to be the same size. The counter
// is raised only on a mismatch, so `first` takes the position of the first one and stays untouched
// when the images are equal.
int differingPixels(const gl::Image& a, const gl::Image& b, std::string* first) {
    int differing = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (!std::equal(a.pixel(x, y), a.pixel(x, y) + 4, b.pixel(x, y)) && differing++ == 0)
                *first = std::to_string(x) + ", " + std::to_string(y);
    return differing;
}

TEST_F(DrawDamageTest, TheSecondFrameDrawnWithItsDamageIsTheSecondFrameDrawnWhole) {
    const ImU32 fill = IM_COL32(40, 90, 160, 255);
    static ImGuiRenderer::Layered layered;
    // Assigned apart from the declaration because a static is initialised only once, while the
    // texture ids belong to the current fixture.
    layered = {m_opaque->id(),
               m_changing->id(),
               {200, 20, 200 + kDamagePictureSide, 20 + kDamagePictureSide},
               {200, 20, 200 + kDamagePictureSide, 20 + kDamagePictureSide}};
    // The upper bound catches damage that is correct but wasteful, the lower one a change that
    // went unnoticed.
    struct Case {
        const char* what;
        std::function<void(ImDrawList*, bool second)> draw;
        std::function<void(bool second)> before;  // between the frames' building and drawing
        long long mostDamage;                     // pixels, at most
        long long leastDamage = 0;                // pixels, at least
    };
    const auto none = [](bool) {};
    const long long whole = static_cast<long long>(kWidth) * kHeight;
    const Case cases[] = {
        {"nothing changed", [](ImDrawList*, bool) {}, none, 0},
        {"a meter moving",
         [](ImDrawList* l, bool b) {
             // The bar's end moves from x = 60 to 70 and its rows run from 60 to 70, so it reaches
             // over the 32-pixel grid lines at x = 64 and y = 64: four blocks at most.
             l->AddRectFilled({40, 60}, {b ? 70.0f : 60.0f, 70}, IM_COL32(255, 80, 80, 160));
         },
         none, 4 * 32 * 32, 1},
        {"a text changing",
         [](ImDrawList* l, bool b) {
             l->AddText({100, 100}, IM_COL32_WHITE, b ? "12:31" : "12:30");
         },
         none, 4 * 32 * 32, 1},
        {"a clear fill changing colour",
         [&](ImDrawList* l, bool b) {
             // The clip's sides lie on multiples of 32, so the damage can be held to exactly 64 *
             // 64 = 4096 pixels.
             l->PushClipRect({64, 32}, {128, 96});
             ImGuiRenderer::fillClip(l, b ? IM_COL32(200, 10, 10, 255) : fill);
             l->PopClipRect();
             l->AddRect({70, 40}, {90, 60}, IM_COL32(0, 0, 0, 140));
         },
         none, 64 * 64, 64 * 64},
        {"a cover mark changing colour",
         [&](ImDrawList* l, bool b) {
             const ImU32 colour = b ? IM_COL32(10, 160, 10, 255) : fill;
             // The fill leaves the top 20 rows alone, yet a new colour in the cover mark must
             // damage the whole frame, 320 * 240 = 76800 pixels.
             l->PushClipRect({0, 20}, {kWidth, kHeight});
             ImGuiRenderer::fillsCoverClip(l, colour);
             ImGuiRenderer::fillClip(l, colour);
             l->PopClipRect();
         },
         none, whole, whole},
        {"a changing texture",
         [&](ImDrawList* l, bool) {
             // Both frames issue the same image call, so the geometry gives no hint; the damage
             // has to come from the texture's new content.
             l->AddImage(idOf(*m_changing), {100, 20}, {132, 52});
         },
         [&](bool b) { paintPicture(*m_changing, b ? 5 : 2); }, 4 * 32 * 32, 32 * 32},
        {"a steady texture, unchanged",
         [&](ImDrawList* l, bool) {
             l->AddImage(idOf(*m_steady), {100, 20}, {132, 52});
         },
         none, 0},
        {"a steady texture written again",
         [&](ImDrawList* l, bool) {
             l->AddImage(idOf(*m_steady), {100, 20}, {132, 52});
         },
         [&](bool b) { paintPicture(*m_steady, b ? 6 : 1); }, 4 * 32 * 32, 32 * 32},
        {"premultiplied blending toggled",
         [&](ImDrawList* l, bool b) {
             // Position and texture are the same in both frames; only the blending around the
             // image differs.
             if (b) beginPremultipliedBlending(l);
             l->AddImage(idOf(*m_steady), {150, 60}, {182, 92});
             if (b) endPremultipliedBlending(l);
         },
         none, 4 * 32 * 32, 32 * 32},
        {"the layered pass",
         [&](ImDrawList* l, bool) {
             ImGuiRenderer::drawLayered(l, &layered);
             // Overlaps the pass's corner from (200, 20) to (210, 30), so a translucent shape is
             // also blended over freshly written pixels.
             l->AddRectFilled({190, 10}, {210, 30}, IM_COL32(255, 255, 255, 100));
         },
         [&](bool b) { paintPicture(*m_changing, b ? 7 : 2); }, 4 * 32 * 32, 32 * 32},
        {"a shape moving over the frame's edge, another reaching far past it",
         [](ImDrawList* l, bool b) {
             // The right edge moves from 9.75 to 10.25, inside the first 32-pixel block. The
             // second shape is the same in both frames, so its far end must add nothing.
             const float x = b ? -20.25f : -20.75f;
             l->AddRectFilled({x, -7.5f}, {x + 30.5f, 12.5f}, IM_COL32(255, 0, 255, 200));
             l->AddRectFilled({kWidth - 3.5f, 100}, {1e9f, 120}, IM_COL32(0, 255, 255, 200));
         },
         none, 32 * 32, 1},
        {"two overlapping shapes trading places in the drawing order",
         [](ImDrawList* l, bool b) {
             for (int i = 0; i < 2; ++i)
                 if ((i == 0) == b)
                     l->AddCircleFilled({82, 82}, 8, IM_COL32(40, 40, 255, 160));
                 else
                     l->AddRectFilled({70, 70}, {84, 84}, IM_COL32(255, 40, 40, 160));
         },
         none, 32 * 32, 1},
        {"a translucent shape drawn twice, then once",
         [](ImDrawList* l, bool b) {
             // A comparison that only asked whether each shape was there before would miss the
             // lost copy.
             for (int i = 0; i < (b ? 1 : 2); ++i)
                 l->AddRectFilled({70, 70}, {80, 80}, IM_COL32(255, 255, 255, 90));
         },
         none, 32 * 32, 1},
        {"a shape's edge a fraction of a pixel over a tile's edge",
         [](ImDrawList* l, bool b) {
             // The right edge crosses the grid line at x = 64, and the next shape's top crosses y
             // = 128, each by a quarter pixel.
             l->AddRectFilled({40, 100}, {b ? 64.25f : 63.75f, 110}, IM_COL32(255, 200, 0, 255));
             l->AddRectFilled({100, b ? 127.75f : 128.25f}, {110, 140}, IM_COL32(0, 200, 255, 255));
         },
         none, 4 * 32 * 32, 1},
        {"a clip rectangle moving",
         [](ImDrawList* l, bool b) {
             l->PushClipRect({b ? 40.0f : 36.0f, 100}, {140, 140});
             l->AddText({30, 110}, IM_COL32(255, 255, 0, 255), "clipped text, clipped text");
             l->PopClipRect();
         },
         none, 5 * 2 * 32 * 32, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new tracker for each case has no earlier frame to compare with, so its first
        // measurement must be whole.
        DrawDamage damage;
        gl::Texture kept(kWidth, kHeight, gl::TextureFormat::rgba8);
        gl::Framebuffer keptTarget(kept);
        gl::Texture fresh(kWidth, kHeight, gl::TextureFormat::rgba8);
        gl::Framebuffer freshTarget(fresh);

        // The first frame, whole.
        ImDrawData* first = frame([&](ImDrawList* l) { c.draw(l, false); });
        // Repainting comes before measure, so that the measurement and the drawing see the same
        // texture content.
        c.before(false);
        damage.measure(*first);
        EXPECT_EQ(damage.damageSince(1).pixels(), whole) << "the first frame is whole";
        keptTarget.bind();
        glClearColor(black.x, black.y, black.z, black.w);
        glClear(GL_COLOR_BUFFER_BIT);
        m_renderer->render(first, &black);

        // The second with its damage over it, and whole on a fresh framebuffer.
        ImDrawData* second = frame([&](ImDrawList* l) { c.draw(l, true); });
        c.before(true);
        damage.measure(*second);
        const ImGuiRenderer::Damage changed = damage.damageSince(1);
        EXPECT_LE(changed.pixels(), c.mostDamage);
        EXPECT_GE(changed.pixels(), c.leastDamage);
        EXPECT_LE(changed.rects.size(), static_cast<std::size_t>(DrawDamage::kMostRects));
        for (std::size_t i = 0; i < changed.rects.size(); ++i)
            for (std::size_t j = i + 1; j < changed.rects.size(); ++j) {
                const ImGuiRenderer::Scissor& a = changed.rects[i];
                const ImGuiRenderer::Scissor& b = changed.rects[j];
                // The comparisons are strict because the far sides are exclusive: rectangles that
                // merely share an edge pass. An overlap would let a translucent shape blend twice
                // on the shared pixels if the rectangles are drawn in turn.
                EXPECT_FALSE(a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1)
                    << "rectangles overlap";
            }
        // Relies on keptTarget still being bound from the first frame, whose pixels outside the
        // damage must survive.
        ImGuiRenderer::clear(changed, kHeight, black);
        m_renderer->render(second, &black, &changed);
        const gl::Image redrawn = keptTarget.read();
        freshTarget.bind();
        glClear(GL_COLOR_BUFFER_BIT);
        m_renderer->render(second, &black);
        const gl::Image drawnWhole = freshTarget.read();
        gl::Framebuffer::unbind();
        std::string at;
        EXPECT_EQ(differingPixels(redrawn, drawnWhole, &at), 0) << "first at " << at;
    }
}

// The damage's clear clears its rectangles but for the pixels a layered pass writes whole, which keep
// what they held; nothing outside the rectangles is touched.
TEST_F(DrawDamageTest, TheClearLeavesWhatALayeredPassWritesWhole) {
    gl::Texture target(kWidth, kHeight, gl::TextureFormat::rgba8);
    gl::Framebuffer into(target);
    into.bind();
    // Red marks untouched pixels: the red channel reads 255 where nothing was cleared and 0 where
    // black was written.
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGuiRenderer::Damage damage;
    damage.rects = {{10, 10, 100, 60}, {150, 20, 250, 120}};
    damage.written = {{40, 0, 70, 200}, {200, 50, 230, 80}};  // across the first, inside the second
    ImGuiRenderer::clear(damage, kHeight, black);
    const gl::Image image = into.read();
    gl::Framebuffer::unbind();
    struct Point {
        int x, y;
        bool cleared;
    };
    // The points sit on both sides of each border, whose far sides are exclusive: in the first
    // rectangle x = 39 is cleared, 40 and 69 are kept and 70 is cleared again. (50, 5) lies in a
    // written area but above the rectangle, so it stays red.
    for (const Point& p :
         {Point{10, 10, true}, Point{39, 59, true}, Point{40, 30, false}, Point{69, 30, false},
          Point{70, 30, true}, Point{99, 59, true}, Point{5, 30, false}, Point{50, 5, false},
          Point{150, 20, true}, Point{199, 60, true}, Point{200, 50, false}, Point{229, 79, false},
          Point{230, 60, true}, Point{215, 80, true}, Point{215, 49, true}, Point{249, 119, true},
          Point{250, 119, false}, Point{300, 200, false}}) {
        SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
        EXPECT_EQ(image.pixel(p.x, p.y)[0], p.cleared ? 0 : 255);
    }
}

// A back buffer two frames old is drawn with the damage of both frames since; an unknown callback, or
// a buffer older than what is kept, draws whole.
TEST_F(DrawDamageTest, AnOlderBackBufferTakesTheDamageOfEveryFrameSince) {
    DrawDamage damage;
    const auto meterAt = [](float x) {
        // Captures x by value, as the returned lambda outlives the call that made it.
        return [x](ImDrawList* l) { l->AddRectFilled({x, 40}, {x + 10, 50}, IM_COL32_WHITE); };
    };
    damage.measure(*frame(meterAt(20)));
    damage.measure(*frame(meterAt(120)));
    damage.measure(*frame(meterAt(220)));
    const long long whole = static_cast<long long>(kWidth) * kHeight;
    const long long last = damage.damageSince(1).pixels(), both = damage.damageSince(2).pixels();
    EXPECT_GT(last, 0);
    EXPECT_GT(both, last) << "the meter was somewhere else two frames ago";
    EXPECT_LT(both, whole / 4);
    EXPECT_EQ(damage.damageSince(3).pixels(), whole) << "the first frame was whole";
    EXPECT_EQ(damage.damageSince(DrawDamage::kHistory + 1).pixels(), whole);

    damage.measure(
        *frame([](ImDrawList* l) { l->AddCallback([](const ImDrawList*, const ImDrawCmd*) {}, nullptr); }));
    EXPECT_EQ(damage.damageSince(1).pixels(), whole) << "a callback nobody registered may draw anything";
    damage.measure(*frame([](ImDrawList*) {}));
    // The frames before and after this call are alike, so without it the last one would show no
    // damage.
    damage.invalidate();
    damage.measure(*frame([](ImDrawList*) {}));
    EXPECT_EQ(damage.damageSince(1).pixels(), whole) << "after invalidate";
}

}  // namespace
}  // namespace tessaron
