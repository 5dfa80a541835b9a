// What finding a frame's damage costs the main thread: DrawDamage::measure and damageSince(1) on a
// 1440 × 900 ImGui frame built like the window's side panels (many windows of text, buttons, sliders,
// plots, rounded boxes, circles and lines: tens of thousands of triangles), no GL needed. Two cases: the
// same frame again and again (nothing changed), and frames in which a number's text and a small circle
// change each frame (a little damage). The frames are built once and copied, so only the damage is timed.
//
// Prints the build line, then one JSON line per case: nanoseconds a frame (median of blocks), and a
// triangle, with the frame's triangles and the damaged pixels of the last frame.
//   draw_damage_bench [--frames N]   (default 4000 frames a case)
#include <imgui.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_kit.h"
#include "build_line.h"
#include "platform/gl/texture.h"
#include "platform/window/draw_damage.h"

namespace {

using namespace tessaron;
using Clock = std::chrono::steady_clock;

constexpr float kWidth = 1440, kHeight = 900;
constexpr unsigned kFontTexture = 7;  // any id: marked steady like the renderer's font atlas

// A frame's draw lists, copied out of ImGui so they outlive the next frame.
struct KeptFrame {
    std::vector<std::unique_ptr<ImDrawList>> lists;
    std::vector<ImDrawList*> pointers;
    ImDrawData data;
    long long triangles = 0, vertices = 0;

    explicit KeptFrame(const ImDrawData& from) {
        for (int n = 0; n < from.CmdListsCount; ++n) {
            lists.emplace_back(from.CmdLists[n]->CloneOutput());
            pointers.push_back(lists.back().get());
            triangles += from.CmdLists[n]->IdxBuffer.Size / 3;
            vertices += from.CmdLists[n]->VtxBuffer.Size;
        }
        data = from;
        data.CmdLists = pointers.data();
    }
};

// The panel: a grid of windows, each rows of text, widgets and shapes. `step` moves the changing number
// and the circle.
std::unique_ptr<KeptFrame> buildFrame(int step) {
    ImGui::NewFrame();
    constexpr int kColumns = 4, kRows = 2;
    const float w = kWidth / kColumns, h = kHeight / kRows;
    static float sliders[kColumns * kRows] = {};
    static bool checks[kColumns * kRows] = {};
    float plot[64];
    for (int i = 0; i < 64; ++i) plot[i] = static_cast<float>((i * 37) % 23) / 23.0f;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            const int k = r * kColumns + c;
            ImGui::SetNextWindowPos({c * w, r * h});
            ImGui::SetNextWindowSize({w, h});
            const std::string title = "Panel " + std::to_string(k);
            ImGui::Begin(title.c_str(), nullptr, ImGuiWindowFlags_NoSavedSettings);
            ImGui::Text("Layer %d: blend screen, opacity 0.%02d, hue shift %d", k, k * 7 % 100, k * 13);
            if (k == 6) ImGui::Text("frame %d  %.3f ms", 10000 + step, 16.6 + step * 0.001);
            ImGui::SliderFloat("amount", &sliders[k], 0, 1);
            ImGui::Checkbox("follow the beat", &checks[k]);
            ImGui::SameLine();
            ImGui::Button("Reset");
            ImGui::PlotLines("##level", plot, 64, 0, nullptr, 0, 1, {w - 20, 40});
            // A row of swatches, knobs and strokes, then lines of text to the window's foot.
            {
                ImDrawList* list = ImGui::GetWindowDrawList();
                const ImVec2 o = ImGui::GetCursorScreenPos();
                for (int i = 0; i < 16; ++i) {
                    const float x = o.x + i * 21.0f;
                    list->AddRectFilled({x, o.y}, {x + 17, o.y + 20}, IM_COL32(40 + i * 10, 60, 120, 255),
                                        5.0f);
                    list->AddRect({x, o.y}, {x + 17, o.y + 20}, IM_COL32(220, 220, 240, 255), 5.0f);
                    list->AddCircleFilled({x + 8.5f, o.y + 34}, 8, IM_COL32(200, 120 + i * 5, 60, 255));
                    list->AddLine({x, o.y + 46}, {x + 18, o.y + 56}, IM_COL32(255, 255, 255, 180), 1.5f);
                }
                ImGui::Dummy({w - 20, 58});
            }
            for (int line = 0; line < 16; ++line)
                ImGui::Text("%02d  parameter %-10s %6.3f  bpm %5.1f  lfo %d", line,
                            line % 2 ? "bloom" : "warp", line * 0.137 + k, 120.0 + line, line * k);
            ImDrawList* list = ImGui::GetWindowDrawList();
            if (k == 5) {
                const float x = ImGui::GetWindowPos().x + 20 + static_cast<float>(step % 40) * 3.5f;
                list->AddCircleFilled({x, ImGui::GetWindowPos().y + 30}, 6, IM_COL32(255, 60, 60, 255));
            }
            ImGui::End();
        }
    ImGui::Render();
    return std::make_unique<KeptFrame>(*ImGui::GetDrawData());
}

double nowNs() { return std::chrono::duration<double, std::nano>(Clock::now().time_since_epoch()).count(); }

}  // namespace

int main(int argc, char** argv) {
    printBuildLine();
    int frames = 4000;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--frames") == 0) frames = std::max(100, std::atoi(argv[i + 1]));

    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = {kWidth, kHeight};
    io.DeltaTime = 1.0f / 60;
    io.Fonts->AddFontDefault();
    ImGui::GetStyle().ItemSpacing = {6, 2};
    unsigned char* atlas = nullptr;
    int atlasWidth = 0, atlasHeight = 0;
    io.Fonts->GetTexDataAsRGBA32(&atlas, &atlasWidth, &atlasHeight);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(kFontTexture)));
    gl::markSteady(kFontTexture);

    // A few frames first, so the windows settle where they are put.
    for (int i = 0; i < 4; ++i) buildFrame(0);
    constexpr int kVariants = 16;
    std::vector<std::unique_ptr<KeptFrame>> variants;
    for (int i = 0; i < kVariants; ++i) variants.push_back(buildFrame(i));
    const long long triangles = variants[0]->triangles, vertices = variants[0]->vertices;

    // Blocks of frames in alternation, the median block's time a frame.
    DrawDamage unchanged, changing;
    long long damaged[2] = {0, 0};
    int variant = 0;  // the changing case's next frame
    constexpr int kBlock = 50;
    const auto block = [&](int which) {
        DrawDamage& damage = which == 0 ? unchanged : changing;
        const double start = nowNs();
        long long pixels = 0;
        for (int i = 0; i < kBlock; ++i) {
            const KeptFrame& frame =
                *variants[which == 0 ? 0 : static_cast<std::size_t>(variant++ % kVariants)];
            damage.measure(frame.data);
            pixels = damage.damageSince(1).pixels();
        }
        damaged[which] = pixels;
        return (nowNs() - start) / 1e6;  // milliseconds
    };
    const auto medians = bench::alternatingMedians(4, frames / kBlock, 1, block);
    if (!medians) return 1;
    const char* names[2] = {"unchanged", "changed"};
    for (int which = 0; which < 2; ++which) {
        const double ns = (*medians)[static_cast<std::size_t>(which)] * 1e6 / kBlock;
        std::printf(
            "{\"case\":\"%s\",\"triangles\":%lld,\"vertices\":%lld,\"ns_per_frame\":%.0f,\"ns_per_triangle\":"
            "%.2f,"
            "\"damaged_pixels\":%lld}\n",
            names[which], triangles, vertices, ns, ns / static_cast<double>(triangles), damaged[which]);
    }
    ImGui::DestroyContext();
    return 0;
}
