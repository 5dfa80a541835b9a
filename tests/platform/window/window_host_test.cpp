// The window host on a real X display (Xvfb): opening, the frame loop, dropped files, quit requests,
// the texture view, the output display's window and a clean close.
#include "platform/window/window_host.h"

#include <SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/gl/framebuffer.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/texture.h"
#include "platform/window/imgui_renderer.h"
#include "testkit/private_display.h"

// Xlib last: its macros (None, Bool, Status) would otherwise reach the headers above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tessaron {
namespace {

class WindowHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "DISPLAY is not set: start Xvfb (scripts/test_services.sh)";
        WindowError error;
        m_host = WindowHost::open(&error);
        ASSERT_TRUE(m_host) << error.message();
    }
    std::unique_ptr<WindowHost> m_host;
};

void pushUserEvent(Uint32 type) {
    SDL_Event event{};
    event.type = type;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// A key going down or up in `window`, having come with the modifiers `mod`.
void pushKey(Uint32 window, Uint32 type, SDL_Scancode key, Uint16 mod) {
    SDL_Event event{};
    event.type = type;
    event.key.windowID = window;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = key;
    event.key.keysym.sym = SDL_GetKeyFromScancode(key);
    event.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void pushDrop(const char* path) {
    SDL_Event event{};
    event.type = SDL_DROPFILE;
    event.drop.file = SDL_strdup(path);  // freed by the host, as SDL's own drops are
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// The main window's size on the X server, which GL's back buffer takes (SDL's own idea of it can lag or,
// with no window manager, stay wrong after a full-screen change).
std::pair<int, int> windowPixels(WindowHost& host) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    XWindowAttributes attributes{};
    if (!SDL_GetWindowWMInfo(host.window(), &info) ||
        !XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes))
        return {0, 0};
    return {attributes.width, attributes.height};
}

// The window's back buffer, RGBA rows from the bottom.
std::vector<std::uint8_t> backBufferPixels(WindowHost& host) {
    const auto [width, height] = windowPixels(host);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 4));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// How many pixels of what the X server shows of the window differ from `backBuffer` (as
// backBufferPixels gives it); -1 when the window cannot be read.
int pixelsUnlikeTheWindow(WindowHost& host, const std::vector<std::uint8_t>& backBuffer) {
    const auto [width, height] = windowPixels(host);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (width <= 0 || backBuffer.size() != static_cast<std::size_t>(width * height * 4) ||
        !SDL_GetWindowWMInfo(host.window(), &info))
        return -1;
    XImage* image = XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return -1;
    int unlike = image->red_mask == 0xFF0000ul ? 0 : -1;  // Xvfb's 24-bit visual
    for (int y = 0; y < height && unlike >= 0; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned long shown = XGetPixel(image, x, height - 1 - y);
            const std::uint8_t* drawn = &backBuffer[static_cast<std::size_t>((y * width + x) * 4)];
            unlike += ((shown >> 16) & 0xFF) != drawn[0] || ((shown >> 8) & 0xFF) != drawn[1] ||
                      (shown & 0xFF) != drawn[2];
        }
    XDestroyImage(image);
    return unlike;
}

// Ends ImGui's frame and draws it with `renderer` into a framebuffer of its size cleared to black, read
// back; `clearedTo` tells the renderer the frame starts black.
gl::Image renderedFrame(ImGuiRenderer& renderer, bool clearedTo = false) {
    ImGui::Render();
    ImDrawData* data = ImGui::GetDrawData();
    const int width = static_cast<int>(data->DisplaySize.x * data->FramebufferScale.x);
    const int height = static_cast<int>(data->DisplaySize.y * data->FramebufferScale.y);
    gl::Texture target(width, height, gl::TextureFormat::rgba8);
    gl::Framebuffer framebuffer(target);
    framebuffer.bind();
    const ImVec4 black(0, 0, 0, 1);
    glClearColor(black.x, black.y, black.z, black.w);
    glClear(GL_COLOR_BUFFER_BIT);
    renderer.render(data, clearedTo ? &black : nullptr);
    gl::Image image = framebuffer.read();
    gl::Framebuffer::unbind();
    return image;
}

TEST_F(WindowHostTest, OpensTheTessaronWindowAndRunsPacedFrames) {
    EXPECT_STREQ(SDL_GetWindowTitle(m_host->window()), "Tessaron");
    int width = 0, height = 0;
    SDL_GetWindowSize(m_host->window(), &width, &height);
    EXPECT_EQ(width, 1440);
    EXPECT_EQ(height, 900);
    EXPECT_TRUE(SDL_GetWindowFlags(m_host->window()) & SDL_WINDOW_RESIZABLE);

    GLint major = 0, minor = 0, profile = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_GE(major * 10 + minor, 33);
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);

    int drawn = 0;
    m_host->onFrame([&] {
        ++drawn;
        ImGui::Begin("probe");
        ImGui::TextUnformatted("frame");
        ImGui::End();
    });
    EXPECT_EQ(m_host->framesDrawn(), 0u);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(m_host->runFrame());
    EXPECT_EQ(drawn, 3);
    EXPECT_EQ(m_host->framesDrawn(), 3u);

    m_host->setFramesPerSecond(30);
    EXPECT_EQ(m_host->framesPerSecond(), 30);
    ASSERT_TRUE(m_host->runFrame());
    EXPECT_EQ(m_host->framesDrawn(), 4u);

    m_host->close();
    EXPECT_FALSE(m_host->runFrame());
    EXPECT_EQ(drawn, 4);  // a closed host draws nothing more
}

TEST_F(WindowHostTest, HandsOverDroppedFilesInOrder) {
    std::vector<std::string> dropped;
    m_host->onFileDropped([&](const std::string& path) { dropped.push_back(path); });
    pushDrop("/home/someone/Music/one song.flac");
    pushDrop("/tmp/ünïcode picture.png");
    ASSERT_TRUE(m_host->runFrame());
    EXPECT_EQ(dropped,
              (std::vector<std::string>{"/home/someone/Music/one song.flac", "/tmp/ünïcode picture.png"}));
}

TEST_F(WindowHostTest, QuitRequestsGoToTheAppWhichMayRefuse) {
    int asked = 0;
    bool agree = false;
    m_host->onQuitRequested([&] {
        ++asked;
        return agree;
    });
    pushUserEvent(SDL_QUIT);
    EXPECT_TRUE(m_host->runFrame());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(m_host->isOpen());

    // Closing the window itself (the title bar's close button).
    agree = true;
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = SDL_GetWindowID(m_host->window());
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    EXPECT_FALSE(m_host->runFrame());
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(m_host->isOpen());
}

TEST_F(WindowHostTest, WithoutAQuitCallbackAQuitRequestCloses) {
    pushUserEvent(SDL_QUIT);
    EXPECT_FALSE(m_host->runFrame());
}

// A 1 × 2 texture whose GL rows are green (bottom) and red (top) must show red above green. The
// ImGui frame is rendered by hand into an offscreen target of the window's size and read back.
TEST_F(WindowHostTest, ShowTextureIsUpright) {
    const std::uint8_t rows[] = {0,   255, 0, 255,   // GL row 0: bottom
                                 255, 0,   0, 255};  // GL row 1: top
    gl::Texture picture(1, 2, gl::TextureFormat::rgba8);
    picture.upload(rows);
    ASSERT_TRUE(m_host->runFrame());  // let ImGui learn the window's size
    ImGuiRenderer renderer;
    ASSERT_TRUE(renderer.init());

    renderer.newFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(200, 200));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("picture", nullptr, ImGuiWindowFlags_NoDecoration);
    showTexture(picture.id(), 200, 200);
    ImGui::End();
    ImGui::PopStyleVar();
    ImGui::Render();

    const ImDrawData* drawData = ImGui::GetDrawData();
    const int width = static_cast<int>(drawData->DisplaySize.x * drawData->FramebufferScale.x);
    const int height = static_cast<int>(drawData->DisplaySize.y * drawData->FramebufferScale.y);
    ASSERT_GT(width, 200);
    ASSERT_GT(height, 200);
    gl::Texture target(width, height, gl::TextureFormat::rgba8);
    gl::Framebuffer framebuffer(target);
    framebuffer.bind();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    renderer.render(ImGui::GetDrawData());
    const gl::Image image = framebuffer.read();
    renderer.shutdown();
    gl::Framebuffer::unbind();

    auto at = [&](int x, int y) {
        const std::uint8_t* p = image.pixel(x, y);
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    const int scale = static_cast<int>(drawData->FramebufferScale.y);
    EXPECT_EQ(at(100 * scale, 20 * scale), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(at(100 * scale, 180 * scale), (std::array<int, 4>{0, 255, 0, 255}));
}

// The renderer puts every draw list of a frame into one pair of buffers: each list's shapes must still
// land where they were drawn, also after a premultiplied callback and when the next frame needs more
// room, and a frame like the last reuses the storage it has.
TEST_F(WindowHostTest, EveryDrawListDrawsAtItsPlaceFromOneBuffer) {
    ASSERT_TRUE(m_host->runFrame());  // let ImGui learn the window's size
    ImGuiRenderer renderer;           // the host's own kind, drawing into a target of the test's
    ASSERT_TRUE(renderer.init());
    const std::array<ImU32, 3> colours{IM_COL32(255, 0, 0, 255), IM_COL32(0, 255, 0, 255),
                                       IM_COL32(0, 0, 255, 255)};
    // Three windows (three draw lists), each a square of its colour, the middle one with `dots`
    // circles before its square and a premultiplied stretch around it.
    auto drawFrame = [&](int dots) {
        renderer.newFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        for (int i = 0; i < 3; ++i) {
            ImGui::SetNextWindowPos(ImVec2(static_cast<float>(20 + 120 * i), 20));
            ImGui::SetNextWindowSize(ImVec2(100, 100));
            ImGui::Begin(("list" + std::to_string(i)).c_str(), nullptr, ImGuiWindowFlags_NoDecoration);
            ImDrawList* list = ImGui::GetWindowDrawList();
            const ImVec2 at = ImGui::GetWindowPos();
            if (i == 1) {
                for (int d = 0; d < dots; ++d)
                    list->AddCircleFilled({at.x + 5, at.y + 95}, 2, IM_COL32_WHITE);
                beginPremultipliedBlending(list);
            }
            list->AddRectFilled({at.x + 10, at.y + 10}, {at.x + 90, at.y + 90},
                                colours[static_cast<std::size_t>(i)]);
            if (i == 1) endPremultipliedBlending(list);
            ImGui::End();
        }
        const gl::Image image = renderedFrame(renderer);
        const float scale = ImGui::GetDrawData()->FramebufferScale.x;
        for (int i = 0; i < 3; ++i) {
            const std::uint8_t* p = image.pixel(static_cast<int>(static_cast<float>(70 + 120 * i) * scale),
                                                static_cast<int>(70 * scale));
            const ImU32 c = colours[static_cast<std::size_t>(i)];
            EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}),
                      (std::array<int, 3>{static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                                          static_cast<int>((c >> 16) & 0xFF)}))
                << "list " << i << " with " << dots << " dots";
        }
    };
    drawFrame(1);
    const long long first = renderer.bufferBytes();
    EXPECT_GT(first, 0);
    drawFrame(1);
    EXPECT_EQ(renderer.bufferBytes(), first);  // the same frame again: the same storage
    drawFrame(4000);                           // more than the storage holds: it grows
    EXPECT_GT(renderer.bufferBytes(), first);
    renderer.shutdown();
}

// A premultiplied picture laid over an opaque one in one pass gives, to the last bit, what drawing the
// two one over the other gives: every alpha over many colours, the pictures at different places, only
// the pixels both cover drawn, and ImGui's own drawing after it as before. A picture stretched over its
// place (not one texel a pixel) is laid by another program, within a level of the two drawn apart.
TEST_F(WindowHostTest, ALayeredPictureIsTheTwoDrawnOneOverTheOther) {
    ASSERT_TRUE(m_host->runFrame());  // let ImGui learn the window's size
    ImGuiRenderer renderer;
    ASSERT_TRUE(renderer.init());
    constexpr int kSide = 256;
    std::vector<std::uint8_t> base(kSide * kSide * 4), over(kSide * kSide * 4);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            std::uint8_t* b = &base[static_cast<std::size_t>((y * kSide + x) * 4)];
            b[0] = static_cast<std::uint8_t>(x);
            b[1] = static_cast<std::uint8_t>(y);
            b[2] = static_cast<std::uint8_t>((x * 7 + y * 3) & 0xFF);
            b[3] = 255;
            // Each row one alpha, its colours at most the alpha (premultiplied).
            std::uint8_t* o = &over[static_cast<std::size_t>((y * kSide + x) * 4)];
            o[3] = static_cast<std::uint8_t>(y);
            o[0] = static_cast<std::uint8_t>(y * x / 255);
            o[1] = static_cast<std::uint8_t>(y * ((x * 5) & 0xFF) / 255);
            o[2] = static_cast<std::uint8_t>(y * (255 - x) / 255);
        }
    gl::Texture basePicture(kSide, kSide, gl::TextureFormat::rgba8);
    basePicture.upload(base.data());
    gl::Texture overPicture(kSide, kSide, gl::TextureFormat::rgba8);
    overPicture.upload(over.data());
    const auto id = [](const gl::Texture& t) {
        return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(t.id()));
    };

    // The pictures in framebuffer pixels: the glass 7 right of and 5 above the opaque one.
    const ImGuiRenderer::Scissor baseAt{40, 30, 40 + kSide, 30 + kSide};
    const ImGuiRenderer::Scissor overAt{47, 25, 47 + kSide, 25 + kSide};
    const ImGuiRenderer::Scissor both{47, 30, 40 + kSide, 25 + kSide};
    ImGuiRenderer::Layered layered{basePicture.id(), overPicture.id(), baseAt, overAt};
    // Every other texel of the opaque picture, to be stretched over the same place.
    std::vector<std::uint8_t> half(kSide * kSide);
    for (int y = 0; y < kSide / 2; ++y)
        for (int x = 0; x < kSide / 2; ++x)
            std::copy_n(&base[static_cast<std::size_t>((2 * y * kSide + 2 * x) * 4)], 4,
                        &half[static_cast<std::size_t>((y * kSide / 2 + x) * 4)]);
    gl::Texture halfPicture(kSide / 2, kSide / 2, gl::TextureFormat::rgba8);
    halfPicture.upload(half.data());
    ImGuiRenderer::Layered stretched{halfPicture.id(), overPicture.id(), baseAt, overAt};
    auto drawFrame = [&](bool inOnePass, const gl::Texture& under, ImGuiRenderer::Layered& laid) {
        renderer.newFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        const float scale = ImGui::GetIO().DisplayFramebufferScale.x;
        const auto points = [scale](const ImGuiRenderer::Scissor& s) {
            return std::pair<ImVec2, ImVec2>{
                {static_cast<float>(s.x0) / scale, static_cast<float>(s.y0) / scale},
                {static_cast<float>(s.x1) / scale, static_cast<float>(s.y1) / scale}};
        };
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("layers", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        ImDrawList* list = ImGui::GetWindowDrawList();
        const auto [baseMin, baseMax] = points(baseAt);
        const auto [overMin, overMax] = points(overAt);
        const auto [bothMin, bothMax] = points(both);
        if (inOnePass) {
            ImGuiRenderer::drawLayered(list, &laid);  // the whole window: cut to what both cover
        } else {
            list->PushClipRect(bothMin, bothMax);
            list->AddImage(id(under), baseMin, baseMax, {0, 1}, {1, 0});  // rows from the bottom
            beginPremultipliedBlending(list);
            list->AddImage(id(overPicture), overMin, overMax);
            endPremultipliedBlending(list);
            list->PopClipRect();
        }
        // ImGui's own blending afterwards, across the pictures' edge.
        list->AddRectFilled({bothMax.x - 20, bothMax.y - 20}, {bothMax.x + 20, bothMax.y + 20},
                            IM_COL32(255, 255, 255, 100));
        ImGui::End();
        return renderedFrame(renderer);
    };
    const gl::Image twoPasses = drawFrame(false, basePicture, layered);
    const gl::Image onePass = drawFrame(true, basePicture, layered);
    const gl::Image stretchedTwoPasses = drawFrame(false, halfPicture, stretched);
    const gl::Image stretchedOnePass = drawFrame(true, halfPicture, stretched);
    renderer.shutdown();
    ASSERT_EQ(onePass.width, twoPasses.width);
    ASSERT_EQ(onePass.height, twoPasses.height);
    int differing = 0;
    std::string first;
    for (int y = 0; y < onePass.height; ++y)
        for (int x = 0; x < onePass.width; ++x)
            if (!std::equal(onePass.pixel(x, y), onePass.pixel(x, y) + 4, twoPasses.pixel(x, y)) &&
                differing++ == 0)
                first = std::to_string(x) + ", " + std::to_string(y);
    EXPECT_EQ(differing, 0) << "first at " << first;
    // The glass's opaque row shows only the glass.
    const std::uint8_t* opaqueRow = onePass.pixel(100, overAt.y0 + 255);
    const std::uint8_t* glassTexel = &over[static_cast<std::size_t>((255 * kSide + 100 - overAt.x0) * 4)];
    EXPECT_EQ((std::array<int, 3>{opaqueRow[0], opaqueRow[1], opaqueRow[2]}),
              (std::array<int, 3>{glassTexel[0], glassTexel[1], glassTexel[2]}));
    EXPECT_EQ(onePass.pixel(20, 20)[0], 0) << "outside the pictures: left alone";

    int apart = 0, stretchedChanged = 0;
    for (int y = 0; y < onePass.height; ++y)
        for (int x = 0; x < onePass.width; ++x)
            for (int c = 0; c < 4; ++c) {
                const int one = stretchedOnePass.pixel(x, y)[c];
                if (std::abs(one - stretchedTwoPasses.pixel(x, y)[c]) > 1) ++apart;
                if (one != onePass.pixel(x, y)[c]) ++stretchedChanged;
            }
    EXPECT_EQ(apart, 0);
    EXPECT_GT(stretchedChanged, 1000) << "the stretched picture is the one drawn";
}

// Fills that cover their window but for what is covered later are, as the frame's first drawing on a
// cleared framebuffer, one clear of the whole framebuffer with the rest put back: the same frame as the
// fills one by one, also with a fill of the same colour after other drawing.
TEST_F(WindowHostTest, FillsThatCoverTheirClipAreOneClearWithTheSamePicture) {
    ASSERT_TRUE(m_host->runFrame());  // let ImGui learn the window's size
    ImGuiRenderer renderer;
    ASSERT_TRUE(renderer.init());
    const ImU32 bg = IM_COL32(40, 90, 160, 255);
    auto drawFrame = [&](bool cleared) {
        renderer.newFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        const ImVec2 display = ImGui::GetIO().DisplaySize;
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize(display);
        ImGui::Begin("fills", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        ImDrawList* list = ImGui::GetWindowDrawList();
        // The fills below a strip of 30 points, around a hole that an opaque square covers.
        list->PushClipRect({0, 30}, display);
        ImGuiRenderer::fillsCoverClip(list, bg);
        const ImVec2 hole[2] = {{100, 100}, {300, 250}};
        const ImVec4 bands[] = {{0, 30, display.x, hole[0].y},
                                {0, hole[1].y, display.x, display.y},
                                {0, hole[0].y, hole[0].x, hole[1].y},
                                {hole[1].x, hole[0].y, display.x, hole[1].y}};
        for (const ImVec4& band : bands) {
            list->PushClipRect({band.x, band.y}, {band.z, band.w});
            ImGuiRenderer::fillClip(list, bg);
            list->PopClipRect();
        }
        list->PopClipRect();
        list->AddRectFilled(hole[0], hole[1], IM_COL32(200, 30, 30, 255));
        list->AddRectFilled({400, 60}, {500, 160}, IM_COL32(255, 255, 255, 128));
        // A fill of the same colour after other drawing is done as it asks.
        list->PushClipRect({420, 80}, {440, 100});
        ImGuiRenderer::fillClip(list, bg);
        list->PopClipRect();
        ImGui::End();
        return renderedFrame(renderer, cleared);
    };
    const gl::Image oneByOne = drawFrame(false);
    const gl::Image whole = drawFrame(true);
    renderer.shutdown();
    ASSERT_EQ(whole.width, oneByOne.width);
    ASSERT_EQ(whole.height, oneByOne.height);
    int differing = 0;
    for (int y = 0; y < whole.height; ++y)
        for (int x = 0; x < whole.width; ++x)
            if (!std::equal(whole.pixel(x, y), whole.pixel(x, y) + 4, oneByOne.pixel(x, y))) ++differing;
    EXPECT_EQ(differing, 0);
    const float scale = ImGui::GetIO().DisplayFramebufferScale.y;
    EXPECT_EQ(whole.pixel(10, static_cast<int>(10 * scale))[2], 0) << "the strip keeps the clear colour";
    EXPECT_EQ(whole.pixel(10, static_cast<int>(50 * scale))[2], 160) << "the fills' colour";
    EXPECT_EQ(whole.pixel(static_cast<int>(430 * scale), static_cast<int>(90 * scale))[2], 160)
        << "the later fill";
}

// On Xvfb the window is made with a visual whose swap copies, so a frame redraws only what changed:
// after two frames that differ in a few places the window's back buffer holds what drawing the second
// frame whole into it gives, and a frame like the last redraws nothing. Only what was redrawn is sent
// to the X server, and the window there then shows the whole back buffer.
TEST_F(WindowHostTest, AFrameRedrawsOnlyWhatChangedAndShowsTheWholeFrame) {
    ASSERT_TRUE(m_host->keepsBackBuffer()) << "Mesa's software GLX offers a copying swap";
    bool second = false;
    m_host->onFrame([&second] {
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("scene", nullptr, ImGuiWindowFlags_NoDecoration);
        ImDrawList* list = ImGui::GetWindowDrawList();
        list->AddRectFilled({50, 50}, {400, 300}, IM_COL32(40, 90, 160, 255));
        list->AddText({60, 60}, IM_COL32_WHITE, second ? "second" : "first");
        list->AddCircleFilled({second ? 140.0f : 100.0f, 200}, 20, IM_COL32(255, 200, 0, 180));
        ImGui::End();
    });
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(m_host->runFrame());
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(m_host->window(), &width, &height);
    const long long all = static_cast<long long>(width) * height;
    const auto backBuffer = [this] { return backBufferPixels(*m_host); };
    const std::vector<std::uint8_t> first = backBuffer();
    second = true;
    ASSERT_TRUE(m_host->runFrame());
    const long long redrawn = m_host->pixelsDrawnLastFrame();
    EXPECT_GT(redrawn, 0);
    EXPECT_LT(redrawn, all / 10);
    EXPECT_EQ(m_host->pixelsPresentedLastFrame(), redrawn);
    const std::vector<std::uint8_t> withDamage = backBuffer();
    EXPECT_EQ(pixelsUnlikeTheWindow(*m_host, withDamage), 0) << "the window shows the back buffer";
    ASSERT_TRUE(m_host->runFrame());
    EXPECT_EQ(m_host->pixelsDrawnLastFrame(), 0) << "nothing changed";
    EXPECT_EQ(m_host->pixelsPresentedLastFrame(), 0);

    m_host->redrawWhole();
    ASSERT_TRUE(m_host->runFrame());
    EXPECT_EQ(m_host->pixelsDrawnLastFrame(), all);
    const std::vector<std::uint8_t> whole = backBuffer();
    EXPECT_NE(whole, first);
    int differing = 0;
    for (std::size_t i = 0; i < whole.size(); ++i) differing += whole[i] != withDamage[i];
    EXPECT_EQ(differing, 0);
}

// A frame laid out for another size than the window has on the X server, whose size GL's back buffer
// takes: as when the expanded stage goes full screen (with no window manager, as here, SDL lays frames
// out for the whole display from then on while the window keeps its size). The window shows such
// frames whole, never a part placed for the other size (which the X server refuses, ending the program).
TEST_F(WindowHostTest, AFrameOfAnotherSizeThanTheWindowIsShownWhole) {
    ASSERT_TRUE(m_host->keepsBackBuffer());
    int frame = 0;
    m_host->onFrame([this, &frame] {
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("scene", nullptr, ImGuiWindowFlags_NoDecoration);
        ImDrawList* list = ImGui::GetWindowDrawList();
        list->AddRectFilled({20, 20}, {300, 200}, IM_COL32(40, 90, 160, 255));
        list->AddCircleFilled({60.0f + 10.0f * static_cast<float>(frame), 120}, 20,
                              IM_COL32(255, 200, 0, 255));
        ImGui::End();
        if (frame == 3) m_host->setFullScreen(true);
        ++frame;
    });
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(m_host->runFrame());
    EXPECT_EQ(pixelsUnlikeTheWindow(*m_host, backBufferPixels(*m_host)), 0);
}

// A window made smaller (as for the mini player) or larger between frames shows the frames drawn
// at its new size from then on: GL's back buffer takes the new size only once it is swapped, so a
// window showing just what changed would otherwise place its parts in a buffer of the old size and
// show nothing new at all.
TEST_F(WindowHostTest, AResizedWindowShowsTheFramesOfItsNewSize) {
    ASSERT_TRUE(m_host->keepsBackBuffer());
    ImU32 colour = IM_COL32(40, 90, 160, 255);
    int frame = 0;
    m_host->onFrame([&] {
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("scene", nullptr, ImGuiWindowFlags_NoDecoration);
        ImDrawList* list = ImGui::GetWindowDrawList();
        list->AddRectFilled({10, 10}, {110, 90}, colour);
        // Something moving, so each frame redraws a part only.
        list->AddCircleFilled({150.0f + static_cast<float>(frame++ % 40), 150}, 12,
                              IM_COL32(255, 200, 0, 255));
        ImGui::End();
    });
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(m_host->runFrame());
    struct Step {
        int width, height;
        ImU32 colour;
        std::array<int, 3> rgb;
    };
    for (const Step& step : {Step{300, 240, IM_COL32(30, 200, 60, 255), {30, 200, 60}},
                             Step{520, 420, IM_COL32(220, 40, 40, 255), {220, 40, 40}}}) {
        SDL_SetWindowSize(m_host->window(), step.width, step.height);
        for (int i = 0; i < 200 && windowPixels(*m_host) != std::pair{step.width, step.height}; ++i)
            ASSERT_TRUE(m_host->runFrame());
        ASSERT_EQ(windowPixels(*m_host), (std::pair{step.width, step.height}));
        colour = step.colour;
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(m_host->runFrame());
        EXPECT_EQ(pixelsUnlikeTheWindow(*m_host, backBufferPixels(*m_host)), 0) << step.width;
        // The rectangle's middle, as the X server shows it, has the new colour.
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(m_host->window(), &info));
        XImage* image =
            XGetImage(info.info.x11.display, info.info.x11.window, 60, 50, 1, 1, AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        const unsigned long shown = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        EXPECT_EQ((std::array<int, 3>{static_cast<int>((shown >> 16) & 0xFF),
                                      static_cast<int>((shown >> 8) & 0xFF), static_cast<int>(shown & 0xFF)}),
                  step.rgb)
            << step.width << " x " << step.height;
    }
}

TEST(WindowHostFirstFrame, TheDefaultSizeCentredAndNoLargerThanTheUsableArea) {
    using Frame = WindowControl::Frame;
    struct Case {
        std::optional<Frame> usable;
        std::optional<Frame> first;
    };
    for (const Case& c : {
             Case{Frame{0, 0, 1920, 1080}, Frame{240, 90, 1440, 900}},
             Case{Frame{0, 27, 1366, 741}, Frame{0, 27, 1366, 741}},        // a small laptop's, under a bar
             Case{Frame{1920, 0, 1280, 1024}, Frame{1920, 62, 1280, 900}},  // a second display
             Case{Frame{0, 0, 0, 0}, std::nullopt},
             Case{std::nullopt, std::nullopt},
         })
        EXPECT_EQ(WindowHost::firstFrame(c.usable), c.first) << (c.usable ? c.usable->width : -1);
}

TEST(DisplayIdentities, NameAndIndexAmongDisplaysOfThatName) {
    EXPECT_EQ(displayIdentities({"HDMI-1", "DP-2", "HDMI-1", "HDMI-1", ""}),
              (std::vector<std::string>{"HDMI-1#0", "DP-2#0", "HDMI-1#1", "HDMI-1#2", "#0"}));
}

// What `command` prints.
std::string outputOf(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 256> buffer{};
        while (std::fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
        pclose(pipe);
    }
    return out;
}

using testkit::PrivateDisplay;

class OutputWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "DISPLAY is not set: start Xvfb (scripts/test_services.sh)";
        ASSERT_TRUE(m_display.ready()) << "Xvfb did not start";
        WindowError error;
        m_host = WindowHost::open(&error);
        ASSERT_TRUE(m_host) << error.message();
    }
    PrivateDisplay m_display;
    std::unique_ptr<WindowHost> m_host;  // closes before its display goes
};

// The output window covers the display's bounds without a border, is above the other windows, sticky
// and out of the taskbar (as xprop shows), shows the stage colour at once and lets a click at its centre
// through to the window below it.
TEST_F(OutputWindowTest, CoversTheDisplayAndLetsClicksThrough) {
    const std::vector<WindowControl::Display> displays = m_host->displays();
    ASSERT_EQ(displays.size(), 1u);  // Xvfb
    const WindowControl::Display& display = displays[0];
    EXPECT_EQ(display.id, display.name + "#0");
    EXPECT_FALSE(m_host->openOutputWindow(display.name + "#1", {0, 0, 1}));
    EXPECT_EQ(m_host->outputWindow(), nullptr);

    // A window of another application at the display's centre, taking clicks.
    ::Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    const int cx = display.x + display.width / 2, cy = display.y + display.height / 2;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    const ::Window below = XCreateWindow(x, DefaultRootWindow(x), cx - 40, cy - 40, 80, 80, 0, CopyFromParent,
                                         InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    XSelectInput(x, below, ButtonPressMask);
    XMapRaised(x, below);
    XSync(x, False);

    ASSERT_TRUE(m_host->openOutputWindow(display.id, {0, 0, 1}));
    SDL_Window* output = m_host->outputWindow();
    ASSERT_NE(output, nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(output) & SDL_WINDOW_BORDERLESS);
    int wx = -1, wy = -1, ww = 0, wh = 0;
    SDL_GetWindowPosition(output, &wx, &wy);
    SDL_GetWindowSize(output, &ww, &wh);
    EXPECT_EQ((std::array<int, 4>{wx, wy, ww, wh}),
              (std::array<int, 4>{display.x, display.y, display.width, display.height}));
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(output, &info));
    const ::Window xid = info.info.x11.window;

    const std::string states = outputOf("xprop -id " + std::to_string(xid) + " _NET_WM_STATE");
    for (const char* state : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR"})
        EXPECT_NE(states.find(state), std::string::npos) << state << " in " << states;

    if (XImage* image = XGetImage(x, xid, display.width / 2, display.height / 2, 1, 1, AllPlanes, ZPixmap)) {
        EXPECT_EQ(XGetPixel(image, 0, 0) & 0xFFFFFF, 0x0000FFu);  // the stage colour, before any frame
        XDestroyImage(image);
    } else {
        ADD_FAILURE() << "the output window's pixels could not be read";
    }

    ASSERT_EQ(
        std::system(
            ("xdotool mousemove " + std::to_string(cx) + " " + std::to_string(cy) + " click 1").c_str()),
        0);
    bool clicked = false;
    for (int i = 0; i < 200 && !clicked; ++i) {
        XEvent event;
        if (XCheckWindowEvent(x, below, ButtonPressMask, &event))
            clicked = true;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(clicked) << "the click did not reach the window below";

    // The picture handed over shows from the next frame, veiled halfway towards the colour.
    const std::uint8_t red[] = {255, 0, 0, 255};
    gl::Texture picture(1, 1, gl::TextureFormat::rgba8);
    picture.upload(red);
    m_host->setOutputPicture(picture.id(), 0.5);
    EXPECT_TRUE(m_host->runFrame());
    if (XImage* image = XGetImage(x, xid, display.width / 2, display.height / 2, 1, 1, AllPlanes, ZPixmap)) {
        const unsigned long pixel = XGetPixel(image, 0, 0);
        EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), 128, 2);
        EXPECT_EQ(static_cast<int>((pixel >> 8) & 0xFF), 0);
        EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 128, 2);
        XDestroyImage(image);
    }
    m_host->closeOutputWindow();
    EXPECT_EQ(m_host->outputWindow(), nullptr);
    EXPECT_TRUE(m_host->runFrame());
    XDestroyWindow(x, below);
    XCloseDisplay(x);
}

// The host tears down SDL and ImGui completely: a second host opens in the same process.
TEST(WindowHostReopen, ClosesCleanlyAndOpensAgain) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set: start Xvfb (scripts/test_services.sh)";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        WindowError error;
        auto host = WindowHost::open(&error);
        ASSERT_TRUE(host) << error.message();
        EXPECT_TRUE(host->runFrame());
        host.reset();
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
        EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
    }
}

}  // namespace
}  // namespace tessaron

namespace tessaron {
namespace {

// Filters see events before ImGui: a consumed wheel event never reaches it; others do, and filters run
// in their order with a front place.
TEST_F(WindowHostTest, EventFiltersSeeEventsFirstAndMayConsumeThem) {
    std::vector<std::string> order;
    float wheelH = 0, wheelV = 0;
    const int last = m_host->addEventFilter([&](const SDL_Event& event) {
        if (event.type == SDL_MOUSEWHEEL) order.push_back("last");
        return false;
    });
    m_host->addEventFilter(
        [&](const SDL_Event& event) {
            if (event.type != SDL_MOUSEWHEEL) return false;
            order.push_back("first");
            return event.wheel.x != 0;  // takes horizontal scrolling only
        },
        true);
    m_host->onFrame([&] {
        wheelH += ImGui::GetIO().MouseWheelH;
        wheelV += ImGui::GetIO().MouseWheel;
    });
    for (int x : {1, 0}) {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.windowID = SDL_GetWindowID(m_host->window());
        event.wheel.x = x;
        event.wheel.y = 1 - x;
        event.wheel.preciseX = static_cast<float>(x);
        event.wheel.preciseY = static_cast<float>(1 - x);
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    ASSERT_TRUE(m_host->runFrame());
    EXPECT_EQ(wheelH, 0);
    EXPECT_EQ(wheelV, 1);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "first", "last"}));
    m_host->removeEventFilter(last);
}

// A pushed cursor shows over ImGui's until it is popped; ImGui chooses again once the stack is empty.
TEST_F(WindowHostTest, TheCursorStackHoldsItsTopOverImGui) {
    SDL_Cursor* imguis = nullptr;
    m_host->onFrame([&] { ImGui::SetMouseCursor(ImGuiMouseCursor_Hand); });
    ASSERT_TRUE(m_host->runFrame());  // ImGui shows a frame's choice at the start of the next
    ASSERT_TRUE(m_host->runFrame());
    imguis = SDL_GetCursor();

    m_host->pushCursor(WindowCursor::copy);
    m_host->pushCursor(WindowCursor::copy);
    ASSERT_TRUE(m_host->runFrame());
    SDL_Cursor* copy = SDL_GetCursor();
    EXPECT_NE(copy, imguis);
    m_host->popCursor();
    ASSERT_TRUE(m_host->runFrame());
    EXPECT_EQ(SDL_GetCursor(), copy);
    EXPECT_EQ(m_host->cursorDepth(), 1u);

    m_host->popCursor();
    m_host->popCursor();  // one too many: nothing
    ASSERT_TRUE(m_host->runFrame());
    EXPECT_EQ(m_host->cursorDepth(), 0u);
    EXPECT_EQ(SDL_GetCursor(), imguis);
}

// The crosshair and the busy cursor are cursors of their own; a cursor hidden until the pointer moves stays
// hidden through frames, and the next motion shows it again.
TEST_F(WindowHostTest, TheCrosshairAndTheCursorHiddenUntilMoved) {
    m_host->pushCursor(WindowCursor::copy);
    ASSERT_TRUE(m_host->runFrame());
    SDL_Cursor* copy = SDL_GetCursor();
    m_host->pushCursor(WindowCursor::crosshair);
    ASSERT_TRUE(m_host->runFrame());
    SDL_Cursor* crosshair = SDL_GetCursor();
    EXPECT_NE(crosshair, copy);
    // The busy cursor, the last of the kinds, is one of its own too.
    m_host->pushCursor(WindowCursor::wait);
    ASSERT_TRUE(m_host->runFrame());
    EXPECT_NE(SDL_GetCursor(), crosshair);
    EXPECT_NE(SDL_GetCursor(), copy);
    m_host->popCursor();
    m_host->hideCursorUntilMoved();
    SDL_Event still{};  // the pointer reported where it already is
    still.type = SDL_MOUSEMOTION;
    still.motion.windowID = SDL_GetWindowID(m_host->window());
    SDL_GetMouseState(&still.motion.x, &still.motion.y);
    SDL_PushEvent(&still);
    ASSERT_TRUE(m_host->runFrame());
    ASSERT_TRUE(m_host->runFrame());
    EXPECT_TRUE(m_host->cursorHidden());
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = SDL_GetWindowID(m_host->window());
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    motion.motion.x = x + 10;
    motion.motion.y = y + 10;
    SDL_PushEvent(&motion);
    ASSERT_TRUE(m_host->runFrame());
    EXPECT_FALSE(m_host->cursorHidden());
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    m_host->popCursor();
    m_host->popCursor();
}

// The desktop's pointer, wherever it goes: each move is seen, not only the first (SDL's own answer on
// X11 is a cache that only relative mouse mode renews).
TEST_F(WindowHostTest, TheGlobalPointerFollowsEveryMove) {
    ::Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    for (const std::pair<int, int>& at : {std::pair{123, 45}, std::pair{300, 200}, std::pair{301, 200}}) {
        XWarpPointer(display, 0, DefaultRootWindow(display), 0, 0, 0, 0, at.first, at.second);
        XSync(display, False);
        ASSERT_TRUE(m_host->runFrame());
        EXPECT_EQ(m_host->globalPointer(), at);
    }
    XCloseDisplay(display);
}

// ImGui sees the pointer wherever it moves over the window, moved by input that brings no raw motion
// events (a warp here; remote desktops and automation move it with XTest), not only where it last
// clicked, and nowhere once it has left the window.
TEST_F(WindowHostTest, ImGuiFollowsThePointerOverTheWindow) {
    ::Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    int left = 0, top = 0;
    SDL_GetWindowPosition(m_host->window(), &left, &top);
    ImVec2 seen{-1, -1};
    m_host->onFrame([&seen] { seen = ImGui::GetIO().MousePos; });
    for (const std::pair<int, int>& at : {std::pair{50, 60}, std::pair{200, 120}, std::pair{201, 120}}) {
        XWarpPointer(display, 0, DefaultRootWindow(display), 0, 0, 0, 0, left + at.first, top + at.second);
        XSync(display, False);
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(m_host->runFrame());
        EXPECT_EQ(seen.x, static_cast<float>(at.first));
        EXPECT_EQ(seen.y, static_cast<float>(at.second));
    }
    // Out of the window it is over nothing of it.
    int width = 0, height = 0;
    SDL_GetWindowSize(m_host->window(), &width, &height);
    XWarpPointer(display, 0, DefaultRootWindow(display), 0, 0, 0, 0, left + width + 40, top + height / 2);
    XSync(display, False);
    bool valid = true;
    m_host->onFrame([&valid] { valid = ImGui::IsMousePosValid(); });
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(m_host->runFrame());
    EXPECT_FALSE(valid);
    XCloseDisplay(display);
}

// ImGui sees only whether a key is down when a frame starts: a key pressed and released between two
// frames (a quick tap while frames are slow, or a key sent by automation) is seen down for one frame, and
// two taps in one frame's events are two presses. The typing after a key that waits waits with it, so
// keys and text keep their order; a key held down stays down.
TEST_F(WindowHostTest, AKeyTappedBetweenFramesIsSeenDownForAFrame) {
    std::string events;  // as the filters see them: "+" a press, "-" a release, the text typed; "|" a frame
    m_host->addEventFilter([&events](const SDL_Event& event) {
        if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP)
            events += std::string(event.type == SDL_KEYDOWN ? "+" : "-") +
                      SDL_GetScancodeName(event.key.keysym.scancode)[0];
        if (event.type == SDL_TEXTINPUT) events += event.text.text;
        return false;
    });
    std::vector<std::string> seen;  // a frame each: "E" for Escape pressed, "e" for it down; "S" for Shift
    m_host->onFrame([&seen, &events] {
        std::string frame;
        if (ImGui::IsKeyPressed(SDL_SCANCODE_ESCAPE, false)) frame += "E";
        if (ImGui::IsKeyDown(SDL_SCANCODE_ESCAPE)) frame += "e";
        if (ImGui::IsKeyDown(SDL_SCANCODE_LSHIFT)) frame += "S";
        seen.push_back(frame);
        events += "|";
    });
    const Uint32 window = SDL_GetWindowID(m_host->window());
    const auto push = [window](Uint32 type, SDL_Scancode key) { pushKey(window, type, key, KMOD_NONE); };
    push(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT);
    for (int tap = 0; tap < 2; ++tap) {
        push(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
        push(SDL_KEYUP, SDL_SCANCODE_ESCAPE);
    }
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = window;
    std::strcpy(text.text.text, "x");
    ASSERT_EQ(SDL_PushEvent(&text), 1) << SDL_GetError();

    for (int i = 0; i < 4; ++i) ASSERT_TRUE(m_host->runFrame());
    EXPECT_EQ(seen, (std::vector<std::string>{"EeS", "S", "EeS", "S"}));
    EXPECT_EQ(events, "+L+E|-E|+E|-Ex|");

    push(SDL_KEYUP, SDL_SCANCODE_LSHIFT);
    ASSERT_TRUE(m_host->runFrame());
    EXPECT_EQ(seen.back(), "");
}

// A quick Ctrl+A (Ctrl up before the frame that hands the "A" over, or in the same frame) reaches ImGui as
// Ctrl+A: each key goes with the modifiers it came with, not with those held when it is handed over, and
// a modifier let go in the frame a key went down waits for the next.
TEST_F(WindowHostTest, AQuickChordKeepsItsModifiers) {
    std::vector<std::string> seen;  // a frame each: "C" Ctrl held, "A" pressed
    m_host->onFrame([&seen] {
        std::string frame;
        if (ImGui::GetIO().KeyCtrl) frame += "C";
        if (ImGui::IsKeyPressed(SDL_SCANCODE_A, false)) frame += "A";
        seen.push_back(frame);
    });
    const Uint32 window = SDL_GetWindowID(m_host->window());
    const auto push = [window](Uint32 type, SDL_Scancode key, Uint16 mod) {
        pushKey(window, type, key, mod);
    };
    push(SDL_KEYDOWN, SDL_SCANCODE_LCTRL, KMOD_LCTRL);
    push(SDL_KEYDOWN, SDL_SCANCODE_A, KMOD_LCTRL);
    push(SDL_KEYUP, SDL_SCANCODE_A, KMOD_LCTRL);
    push(SDL_KEYUP, SDL_SCANCODE_LCTRL, KMOD_NONE);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(m_host->runFrame());
    EXPECT_EQ(seen, (std::vector<std::string>{"CA", "", ""}));

    // Ctrl down by itself in one frame, then the "A" down, Ctrl up and the "A" up in the next (as an X
    // server sends a quick chord): Ctrl is let go only after the frame that hands the "A" over.
    seen.clear();
    push(SDL_KEYDOWN, SDL_SCANCODE_LCTRL, KMOD_LCTRL);
    ASSERT_TRUE(m_host->runFrame());
    push(SDL_KEYDOWN, SDL_SCANCODE_A, KMOD_LCTRL);
    push(SDL_KEYUP, SDL_SCANCODE_LCTRL, KMOD_NONE);
    push(SDL_KEYUP, SDL_SCANCODE_A, KMOD_NONE);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(m_host->runFrame());
    EXPECT_EQ(seen, (std::vector<std::string>{"C", "CA", "", ""}));
}

}  // namespace
}  // namespace tessaron
