/*
 * Runs kit views without a window and measures the pictures they make. Each frame takes one path
 * through runFrame, which steps a fake clock, drains the main queue and runs the view between
 * ImGui's NewFrame and Render; render() wraps that path with an offscreen GL context, a fresh
 * target texture and a read back. Input setters only write into ImGui's IO, so a change takes
 * effect at the next frame. The free functions below know nothing of the harness: they work on a
 * returned image, mostly by placing each pixel on the line between a ground colour and an ink
 * colour.
 */
#include "kit_harness.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "platform/core/clock.h"
#include "platform/core/main_queue.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/offscreen_context.h"
#include "platform/gl/texture.h"
#include "platform/window/imgui_renderer.h"

namespace tessaron::testkit {

// Members are destroyed in reverse order, so the window's renderer goes before the context its GL
// objects live in. The backend flag records a successful start, so that the destructor shuts down
// only what was started.
struct KitHarness::Gl {
    std::unique_ptr<gl::OffscreenContext> context;
    bool backend = false;
    std::unique_ptr<ImGuiRenderer> windowRenderer;  // made when first asked for
};

KitHarness::KitHarness(ImVec2 display, const FontFiles& files) {
    MainQueue::adoptMainThread();
    // The lambda reads m_now through this, so the harness must stay at one address and the clock
    // must be unhooked before it dies.
    setHostClockForTesting([this] { return m_now; });
    m_imgui = ImGui::CreateContext();
    ImGui::SetCurrentContext(m_imgui);  // CreateContext keeps an older harness's context current
    ImGuiIO& io = ImGui::GetIO();
    // With null names ImGui neither loads nor saves settings and log files, so one run cannot
    // shape the next.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = display;
    io.DisplayFramebufferScale = {1, 1};
    // The SDL back end's key map: keys are SDL scancodes.
    io.KeyMap[ImGuiKey_Tab] = SDL_SCANCODE_TAB;
    io.KeyMap[ImGuiKey_LeftArrow] = SDL_SCANCODE_LEFT;
    io.KeyMap[ImGuiKey_RightArrow] = SDL_SCANCODE_RIGHT;
    io.KeyMap[ImGuiKey_UpArrow] = SDL_SCANCODE_UP;
    io.KeyMap[ImGuiKey_DownArrow] = SDL_SCANCODE_DOWN;
    io.KeyMap[ImGuiKey_PageUp] = SDL_SCANCODE_PAGEUP;
    io.KeyMap[ImGuiKey_PageDown] = SDL_SCANCODE_PAGEDOWN;
    io.KeyMap[ImGuiKey_Home] = SDL_SCANCODE_HOME;
    io.KeyMap[ImGuiKey_End] = SDL_SCANCODE_END;
    io.KeyMap[ImGuiKey_Insert] = SDL_SCANCODE_INSERT;
    io.KeyMap[ImGuiKey_Delete] = SDL_SCANCODE_DELETE;
    io.KeyMap[ImGuiKey_Backspace] = SDL_SCANCODE_BACKSPACE;
    io.KeyMap[ImGuiKey_Space] = SDL_SCANCODE_SPACE;
    io.KeyMap[ImGuiKey_Enter] = SDL_SCANCODE_RETURN;
    io.KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
    io.KeyMap[ImGuiKey_KeyPadEnter] = SDL_SCANCODE_KP_ENTER;
    io.KeyMap[ImGuiKey_A] = SDL_SCANCODE_A;
    io.KeyMap[ImGuiKey_C] = SDL_SCANCODE_C;
    io.KeyMap[ImGuiKey_V] = SDL_SCANCODE_V;
    io.KeyMap[ImGuiKey_X] = SDL_SCANCODE_X;
    io.KeyMap[ImGuiKey_Y] = SDL_SCANCODE_Y;
    io.KeyMap[ImGuiKey_Z] = SDL_SCANCODE_Z;
    m_displayFace = loadFonts(*io.Fonts, files);
    m_kit = std::make_unique<KitContext>();
    m_kit->setHaptics(haptics);
}

// Order matters: whatever owns GL objects goes while the GL context still exists, and the ImGui
// context outlives both renderers.
KitHarness::~KitHarness() {
    if (m_gl && m_gl->context) m_gl->context->makeCurrent();  // the kit's textures go with it
    m_kit.reset();                                            // cancels the views' tasks
    if (m_gl && m_gl->windowRenderer) {
        m_gl->context->makeCurrent();
        m_gl->windowRenderer->shutdown();
    }
    // Comes before DestroyContext because the back end finds its own state through the ImGui
    // context.
    if (m_gl && m_gl->backend) {
        m_gl->context->makeCurrent();
        ImGui_ImplOpenGL3_Shutdown();
    }
    ImGui::DestroyContext(m_imgui);
    m_gl.reset();
    setHostClockForTesting({});
}

void KitHarness::pointer(ImVec2 at, bool down) {
    ImGui::SetCurrentContext(m_imgui);
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = at;
    io.MouseDown[0] = down;
}

// The scancode indexes KeysDown directly, matching the key map filled in the constructor.
void KitHarness::holdKey(int scancode, bool down) {
    ImGui::SetCurrentContext(m_imgui);
    ImGui::GetIO().KeysDown[scancode] = down;
}

void KitHarness::holdModifiers(bool ctrl, bool shift, bool alt) {
    ImGui::SetCurrentContext(m_imgui);
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = ctrl;
    io.KeyShift = shift;
    io.KeyAlt = alt;
}

void KitHarness::runFrame(const std::function<void()>& draw, double seconds, const Theme& theme) {
    ImGui::SetCurrentContext(m_imgui);
    // The clock moves before the queue is drained, so a timer due by the new time fires in this
    // frame, ahead of the drawing.
    m_now += seconds;
    ImGuiIO& io = ImGui::GetIO();
    // ImGui wants a positive delta time. A frame of 0 seconds therefore tells ImGui 0.0001 while
    // m_now stands still.
    io.DeltaTime = static_cast<float>(seconds > 0 ? seconds : 1e-4);
    MainQueue::shared().drain();
    if (!io.Fonts->IsBuilt()) io.Fonts->Build();
    if (!io.Fonts->TexID) {
        // Without the renderer the atlas needs some id to start a frame.
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        // Any nonzero id will do, as frame() draws nothing with it. render() clears it before the
        // back end starts, or the real texture's id would be missed.
        io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(1)));
    }
    ImGui::NewFrame();
    m_kit->beginFrame(theme, reduceMotion);
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(io.DisplaySize);
    // Without padding, border and spacing the window's content begins at (0, 0), so view
    // coordinates equal display points. The three pushes match PopStyleVar(3) below.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0, 0});
    // A transparent background leaves whatever the view does not paint at the black that render()
    // clears to.
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 0));
    ImGui::Begin("##kit", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                     (windowTakesInput ? 0 : ImGuiWindowFlags_NoInputs));
    draw();
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
    m_kit->endFrame();
    // Only ends the frame and gathers the draw data; no GL call is made here, which lets frame()
    // work without a GL context.
    ImGui::Render();
}

void KitHarness::frame(const std::function<void()>& draw, double seconds, const Theme& theme) {
    runFrame(draw, seconds, theme);
}

// GL is set up on the first call. If that setup fails, the test is marked failed and a default
// image returned before runFrame, so the clock does not move.
gl::Image KitHarness::render(const std::function<void()>& draw, float scale, double seconds,
                             const Theme& theme) {
    ImGuiIO& io = ImGui::GetIO();
    if (!m_gl) {
        m_gl = std::make_unique<Gl>();
        gl::ContextError error;
        m_gl->context = gl::OffscreenContext::create(&error);
        if (!m_gl->context) {
            ADD_FAILURE() << error.message();
            return {};
        }
        io.Fonts->SetTexID(nullptr);  // the renderer makes the real atlas texture
        m_gl->backend = ImGui_ImplOpenGL3_Init("#version 330 core");
        if (!m_gl->backend) {
            ADD_FAILURE() << "ImGui's OpenGL back end would not start";
            return {};
        }
    }
    // Another harness may have made its own context current since the last render.
    m_gl->context->makeCurrent();
    // Layout stays in points; the scale reaches the renderer through the draw data, which turns
    // points into pixels.
    io.DisplayFramebufferScale = {scale, scale};
    // The first call makes the font texture and sets its id, so runFrame finds one and skips its
    // placeholder.
    ImGui_ImplOpenGL3_NewFrame();
    if (windowRenderer && !m_gl->windowRenderer) {
        m_gl->windowRenderer = std::make_unique<ImGuiRenderer>();
        if (!m_gl->windowRenderer->init()) ADD_FAILURE() << "the window's renderer would not start";
    }
    if (windowRenderer) m_gl->windowRenderer->newFrame();
    runFrame(draw, seconds, theme);
    // A 320 × 200 display at scale 2 gives a 640 × 400 target. The target is made anew for each
    // call, so the scale may change between renders.
    const int width = static_cast<int>(std::lround(io.DisplaySize.x * scale));
    const int height = static_cast<int>(std::lround(io.DisplaySize.y * scale));
    gl::Texture target(width, height, gl::TextureFormat::rgba8);
    gl::Framebuffer framebuffer(target);
    framebuffer.bind();
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (windowRenderer) {
        m_gl->windowRenderer->render(ImGui::GetDrawData());
    } else {
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    }
    gl::Image image = framebuffer.read();
    gl::Framebuffer::unbind();
    return image;
}

// Clamps, then rounds to nearest: 0.5 gives 127.5 and so 128, while 1.7 gives 255.
Rgb8 bytesOf(const RGB& colour) {
    auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return {byte(colour.r), byte(colour.g), byte(colour.b)};
}

// Does no clipping, so the point must lie inside the picture; the box measures below clip their
// boxes first. Alpha is dropped.
Rgb8 colourAt(const gl::Image& image, int x, int y) {
    const std::uint8_t* p = image.pixel(x, y);
    return {p[0], p[1], p[2]};
}

bool near(const Rgb8& actual, const Rgb8& expected, int tolerance) {
    return std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
           std::abs(actual.b - expected.b) <= tolerance;
}

namespace {

// An all-zero box means the whole picture; another box is clipped to it. A box wholly outside
// comes back inverted, such as {400, 0, 320, 50} from {400, 0, 450, 50} on a picture 320 wide, so
// callers must treat a negative size as empty.
std::array<int, 4> wholeOr(const gl::Image& image, std::array<int, 4> box) {
    if (box == std::array<int, 4>{}) return {0, 0, image.width, image.height};
    return {std::max(box[0], 0), std::max(box[1], 0), std::min(box[2], image.width),
            std::min(box[3], image.height)};
}

}  // namespace

// Marks the inked pixels first, then flood fills from each one still marked. The row by row scan
// orders regions by their topmost row, then by the leftmost pixel in it.
std::vector<Dot> dots(const gl::Image& image, const RGB& bg, const RGB& ink, std::array<int, 4> box) {
    box = wholeOr(image, box);
    const Rgb8 b = bytesOf(bg), k = bytesOf(ink);
    const double dr = k.r - b.r, dg = k.g - b.g, db = k.b - b.b;
    const double span = dr * dr + dg * dg + db * db;
    const int w = box[2] - box[0], h = box[3] - box[1];
    // The span is zero when both colours round to the same bytes, and it is the divisor below.
    if (w <= 0 || h <= 0 || span == 0) return {};
    std::vector<char> inked(static_cast<std::size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb8 p = colourAt(image, box[0] + x, box[1] + y);
            // Projects the pixel on the line from bg (0) to ink (1). With black bg and ink at 200
            // in every channel, a grey of 101 gives 0.505 and counts, while 100 gives exactly 0.5
            // and does not.
            const double t = ((p.r - b.r) * dr + (p.g - b.g) * dg + (p.b - b.b) * db) / span;
            inked[static_cast<std::size_t>(y) * w + x] = t > 0.5;
        }
    std::vector<Dot> found;
    std::vector<int> stack;
    for (int start = 0; start < w * h; ++start) {
        if (!inked[start]) continue;
        // Marks are cleared when a pixel is pushed, not when it is popped, so none is pushed twice
        // and the area counts each once.
        inked[start] = 0;
        stack.assign(1, start);
        double sx = 0, sy = 0, sr = 0, sg = 0, sb = 0;
        int area = 0;
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            const int x = at % w, y = at / w;
            const Rgb8 p = colourAt(image, box[0] + x, box[1] + y);
            // Half a pixel is added to measure from pixel centres: a 2 × 2 dot whose corner is at
            // (10, 10) has its centre at (11, 11).
            sx += x + 0.5;
            sy += y + 0.5;
            sr += p.r;
            sg += p.g;
            sb += p.b;
            ++area;
            // Only side neighbours join, so regions touching at a corner stay separate.
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : next) {
                // Without the column test, x − 1 at the left edge would index the last pixel of
                // the row above.
                if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) continue;
                const int index = n[1] * w + n[0];
                if (inked[index]) {
                    inked[index] = 0;
                    stack.push_back(index);
                }
            }
        }
        found.push_back(
            {box[0] + sx / area,
             box[1] + sy / area,
             area,
             {static_cast<int>(sr / area), static_cast<int>(sg / area), static_cast<int>(sb / area)}});
    }
    return found;
}

std::array<int, 4> inkBounds(const gl::Image& image, const RGB& bg, int tolerance, std::array<int, 4> box) {
    box = wholeOr(image, box);
    const Rgb8 b = bytesOf(bg);
    // Starts inside out so that the first differing pixel sets all four sides: a lone one at (5,
    // 7) gives {5, 7, 6, 8}. The flag keeps this starting value from being returned.
    std::array<int, 4> bounds{box[2], box[3], box[0], box[1]};
    bool any = false;
    for (int y = box[1]; y < box[3]; ++y)
        for (int x = box[0]; x < box[2]; ++x) {
            if (near(colourAt(image, x, y), b, tolerance)) continue;
            any = true;
            bounds = {std::min(bounds[0], x), std::min(bounds[1], y), std::max(bounds[2], x + 1),
                      std::max(bounds[3], y + 1)};
        }
    return any ? bounds : std::array<int, 4>{};
}

// Unlike dots() and inkBounds(), an all-zero box here is an empty one, not the whole picture.
int nearest(const gl::Image& image, const Rgb8& colour, std::array<int, 4> box) {
    box = {std::max(box[0], 0), std::max(box[1], 0), std::min(box[2], image.width),
           std::min(box[3], image.height)};
    // One more than the largest possible channel difference, 255.
    int best = 256;
    for (int y = box[1]; y < box[3]; ++y)
        for (int x = box[0]; x < box[2]; ++x) {
            const Rgb8 c = colourAt(image, x, y);
            best = std::min(best, std::max({std::abs(c.r - colour.r), std::abs(c.g - colour.g),
                                            std::abs(c.b - colour.b)}));
        }
    return best;
}

// Rounds outwards so that partly covered pixels are included: 10.25 to 20.5 at scale 2 becomes 20
// to 41.
std::array<int, 4> pixelsOf(ImVec2 min, ImVec2 max, float scale) {
    return {static_cast<int>(std::floor(min.x * scale)), static_cast<int>(std::floor(min.y * scale)),
            static_cast<int>(std::ceil(max.x * scale)), static_cast<int>(std::ceil(max.y * scale))};
}

// Mixes in the unrounded colours and rounds once, at the end.
Rgb8 over(const RGB& colour, double opacity, const RGB& ground) {
    return bytesOf(ground.movedTowards(colour, opacity));
}

double inkStrength(const gl::Image& image, const RGB& colour, std::array<int, 4> box) {
    box = {std::max(box[0], 0), std::max(box[1], 0), std::min(box[2], image.width),
           std::min(box[3], image.height)};
    std::map<int, int> counts;
    for (int y = box[1]; y < box[3]; ++y)
        for (int x = box[0]; x < box[2]; ++x) {
            const Rgb8 c = colourAt(image, x, y);
            // Packs the channels into one key, eight bits each, which is unpacked again below.
            ++counts[(c.r << 16) | (c.g << 8) | c.b];
        }
    if (counts.empty()) return 0;
    // On a tie the first entry wins, which is the smallest packed value. The ground must cover
    // more of the box than any single ink shade for the measure to hold.
    const int commonest = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                              return a.second < b.second;
                          })->first;
    const Rgb8 ground{commonest >> 16, (commonest >> 8) & 255, commonest & 255}, ink = bytesOf(colour);
    const double dr = ink.r - ground.r, dg = ink.g - ground.g, db = ink.b - ground.b;
    const double length = dr * dr + dg * dg + db * db;
    if (length < 1) return 0;
    double best = 0;
    for (const auto& [packed, count] : counts) {
        // The same projection as in dots(): from a black ground towards 200 in each channel, a
        // grey of 150 scores 0.75. A pixel past the colour scores above 1.
        const double along = ((packed >> 16) - ground.r) * dr + (((packed >> 8) & 255) - ground.g) * dg +
                             ((packed & 255) - ground.b) * db;
        best = std::max(best, along / length);
    }
    return best;
}

std::vector<std::string> unseenTexts(const gl::Image& image, const std::vector<Painter::Mark>& marks,
                                     float scale, double least, std::array<float, 4> box) {
    // Marks are in points, so the picture's pixel size is divided by the scale.
    if (box == std::array<float, 4>{}) box = {0, 0, image.width / scale, image.height / scale};
    std::vector<std::string> unseen;
    for (const Painter::Mark& m : marks) {
        // Faded texts would score low against their full colour, and blank ones have no ink to
        // find.
        if (m.kind != Painter::Mark::Kind::text || m.opacity < 1 ||
            m.text.find_first_not_of(' ') == std::string::npos)
            continue;
        // A text crossing the edge may be cut off, so it is not judged.
        if (m.min.x < box[0] || m.min.y < box[1] || m.max.x > box[2] || m.max.y > box[3]) continue;
        if (inkStrength(image, m.colour, pixelsOf(m.min, m.max, scale)) < least) unseen.push_back(m.text);
    }
    return unseen;
}

bool writePpm(const gl::Image& image, const std::string& path) {
    // Binary mode keeps pixel bytes equal to a newline from being translated on some platforms.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    std::fprintf(file, "P6\n%d %d\n255\n", image.width, image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) std::fwrite(image.pixel(x, y), 1, 3, file);
    // Closing flushes the buffered bytes, so a failure to write them out can first show here.
    return std::fclose(file) == 0;
}

}  // namespace tessaron::testkit
