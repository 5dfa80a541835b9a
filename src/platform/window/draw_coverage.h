// The pixels a frame of ImGui's draw data asks the rasteriser to shade: each triangle clipped to its
// command's clip rectangle, in framebuffer pixels, and summed, so a pixel covered by three layers counts
// three times. What the window's frame costs a software renderer grows with it. Used by the program's
// bench mode and its tests.
#pragma once

#include <imgui.h>

#include <string>
#include <vector>

namespace tessaron {

struct DrawCoverage {
    double pixels = 0;         // every triangle's covered area, and each layered pass's pixels once
    double picturePixels = 0;  // of those drawn with a texture other than the font atlas, layered ones too
    double clearedPixels = 0;  // filled by clearing them (ImGuiRenderer::fillClip), not counted above
    struct List {
        std::string owner;  // the draw list's window, as ImGui names it
        double pixels = 0;  // its triangles' and its cleared pixels
    };
    std::vector<List> lists;  // each draw list's share, in drawing order

    // Measures `data`; `fontAtlas` is the texture of untextured fills and text.
    static DrawCoverage of(const ImDrawData& data, ImTextureID fontAtlas);
    // The area of the triangle a, b, c inside min…max (the two corners of a rectangle).
    static double clippedArea(ImVec2 a, ImVec2 b, ImVec2 c, ImVec2 min, ImVec2 max);
};

}  // namespace tessaron
