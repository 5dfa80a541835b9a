// effect_sheets <folder> [width]: draws a contact sheet of the shader library's image effects on EGL and
// writes it into <folder> as PNG files, to be looked at while working on them: sheet-<n>.png shows six
// effects a sheet, each row the test picture, the effect at its initial values and at a second setting;
// flower.png shows the flower's three styles shut, half open and open. `width` is a tile's width in
// pixels (64 to 1920, 384 by default; tiles are 16:9), e.g. 1280 to see the effects at stage size. The
// effect shaders' tests check what these effects do; nothing here checks anything.
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gl/offscreen_context.h"
#include "stage/effect_shader_harness.h"

namespace tessaron {
namespace {

using namespace shadertest;

bool writePng(const Image& image, const std::filesystem::path& path) {
    return stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4) !=
           0;
}

// Places `tile` into `sheet` at (x, y), top-left.
void paste(Image& sheet, const Image& tile, int x0, int y0) {
    for (int y = 0; y < tile.height; ++y)
        std::copy_n(&tile.rgba[static_cast<std::size_t>(y) * tile.width * 4], tile.width * 4,
                    &sheet.rgba[(static_cast<std::size_t>(y + y0) * sheet.width + x0) * 4]);
}

Image blankSheet(int width, int height) {
    Image sheet;
    sheet.width = width;
    sheet.height = height;
    sheet.rgba.assign(static_cast<std::size_t>(width) * height * 4, 40);
    for (std::size_t i = 3; i < sheet.rgba.size(); i += 4) sheet.rgba[i] = 255;
    return sheet;
}

int drawSheets(const std::filesystem::path& folder, int width) {
    const int height = width * 9 / 16;
    bool failed = false;
    EffectHarness harness(width, height, [&failed](std::string_view name, const std::string& error) {
        std::fprintf(stderr, "effect_sheets: %.*s does not build: %s\n", static_cast<int>(name.size()),
                     name.data(), error.c_str());
        failed = true;
    });

    // The second setting of each kind: values that show another side of it.
    std::map<EffectKind, std::array<float, 5>> second{
        {EffectKind::lumaBars, {0.05f, 0.1f, 0.1f, 1.0f, 0}},
        {EffectKind::tileEcho, {0.1f, 0.15f, 0.9f, 0.8f, 0}},
        {EffectKind::mirror, {1.0f, 0.25f, 0.5f, 0.5f, 0}},
        {EffectKind::halftone, {0.5f, 0.2f, 0.8f, 1.0f, 0}},
        {EffectKind::ascii, {0.1f, 1.0f, 0.8f, 0.6f, 0}},
        {EffectKind::grain, {0.9f, 0.9f, 1.0f, 0, 0}},
        {EffectKind::dither, {0.0f, 0.5f, 0.6f, 1.0f, 0}},
        {EffectKind::riso, {1.0f, 1.0f, 0.2f, 1.0f, 0}},
        {EffectKind::crt, {1.0f, 1.0f, 1.0f, 1.0f, 0}},
        {EffectKind::bloom, {1.0f, 1.0f, 0.3f, 1.0f, 0}},
        {EffectKind::flow, {1.0f, 0.8f, 0.3f, 1.0f, 0}},
        {EffectKind::swirl, {0.0f, 1.0f, 0.3f, 1.0f, 0}},
        {EffectKind::ripple, {0.8f, 0.8f, 1.0f, 1.0f, 0}},
        {EffectKind::gradientMap, {1.0f, 0.8f, 0.5f, 1.0f, 0}},
        {EffectKind::trails, {1.0f, 1.0f, 0, 0, 0}},
        {EffectKind::stutter, {1.0f, 1.0f, 0, 0, 0}},
        {EffectKind::slitscan, {1.0f, 0.67f, 0.9f, 0.5f, 0}},
        {EffectKind::flower, {0.2f, 1.0f, 0.8f, 1.0f, 0.0f}},
    };
    const std::vector<EffectKind> kinds = imageEffects();
    const std::size_t perSheet = 6;
    int written = 0;
    for (std::size_t s = 0; s * perSheet < kinds.size(); ++s) {
        Image sheet = blankSheet(width * 3 + 8, (height + 4) * static_cast<int>(perSheet));
        for (std::size_t row = 0; row < perSheet && s * perSheet + row < kinds.size(); ++row) {
            const EffectKind kind = kinds[s * perSheet + row];
            CardState a = initialCard(kind);
            CardState b = a;
            if (const auto values = second.find(kind); values != second.end()) b.values = values->second;
            b.clock = a.clock = 2.3;
            b.elapsed = a.elapsed = 2.3;
            b.levels = {0.9f, 0.5f, 0.4f, 0.8f};
            b.printColour = 1;
            b.stones = {{0.3f, 1.0f}, {0.9f, 0.8f}, {1.6f, 0.6f}};
            Image imageA, imageB;
            if (kind == EffectKind::trails) {
                // The wake over frames of the sun crossing the sky, each frame's output the next history.
                const auto run = [&](const CardState& card) {
                    harness.setHistory(makePicture(width, height, 0.2, 0.4));
                    Image out;
                    for (int f = 0; f < 16; ++f) {
                        harness.setInput(makePicture(width, height, 0.2 + 0.03 * f, 0.4 + 0.015 * f));
                        out = harness.draw(kind, card);
                        harness.setHistory(out);
                    }
                    return out;
                };
                imageA = run(a);
                imageB = run(b);
                harness.setInput(makePicture(width, height));
                harness.setHistory(makePicture(width, height, 0.3, 0.45));
            } else {
                imageA = harness.draw(kind, a);
                imageB = harness.draw(kind, b);
            }
            const int y = static_cast<int>(row) * (height + 4);
            paste(sheet, harness.input(), 0, y);
            paste(sheet, imageA, width + 4, y);
            paste(sheet, imageB, 2 * width + 8, y);
        }
        written += writePng(sheet, folder / ("sheet-" + std::to_string(s) + ".png"));
    }

    // The flower on its own: each style shut, half open and open, over two moments of its motion.
    Image flowers = blankSheet((width + 4) * 3, (height + 4) * 3);
    for (int style = 0; style < 3; ++style) {
        for (int open = 0; open < 3; ++open) {
            CardState card = initialCard(EffectKind::flower);
            card.values[0] = 0.5f * static_cast<float>(open);
            card.values[4] = 0.5f * static_cast<float>(style);
            card.clock = 1.0 + 2.0 * open;
            paste(flowers, harness.draw(EffectKind::flower, card), open * (width + 4), style * (height + 4));
        }
    }
    written += writePng(flowers, folder / "flower.png");
    std::printf("effect_sheets: %d pictures in %s\n", written, folder.c_str());
    const int expected = static_cast<int>((kinds.size() + perSheet - 1) / perSheet) + 1;
    return failed || written != expected ? 1 : 0;
}

}  // namespace
}  // namespace tessaron

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: effect_sheets <folder> [width]\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "effect_sheets: cannot make %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }
    const int width = argc == 3 ? std::clamp(std::atoi(argv[2]), 64, 1920) : 384;
    tessaron::gl::ContextError failure;
    const auto context = tessaron::gl::OffscreenContext::create(&failure);
    if (!context) {
        std::fprintf(stderr, "effect_sheets: no offscreen GL context: %s\n", failure.message().c_str());
        return 1;
    }
    return tessaron::drawSheets(folder, width);
}
