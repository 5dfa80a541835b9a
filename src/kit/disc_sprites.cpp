#include "kit/disc_sprites.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessaron::disc_sprites {

namespace {

constexpr int kDiscCount = static_cast<int>(kLargestRadius / kRadiusStep);
// Texels a point: at two, the texture's filtering between texels softens the one-point fringe by a
// quarter of a point at most, where at one it would spread it over two.
constexpr float kTexelsPerPoint = 2;

float bakedRadius(int index) { return static_cast<float>(index + 1) * kRadiusStep; }

// The side of the square a disc is baked in, texels: its fringe reaches half a point past the radius,
// and a clear texel all round keeps the texture's filtering from reading a neighbour in the atlas.
int discSide(int index) {
    return 2 * static_cast<int>(std::ceil((bakedRadius(index) + 0.5f) * kTexelsPerPoint)) + 2;
}

// The discs of one atlas: the index of the first of its custom rectangles, and what the atlas was when
// they were baked, so that an atlas made later at the same address is not mistaken for it.
struct Baked {
    const ImFontAtlas* atlas = nullptr;
    int first = -1;
    int width = 0;
    int height = 0;
    bool ready = false;
};

// One entry per atlas in use (the application's, and one per test context).
std::vector<Baked>& bakedAtlases() {
    static std::vector<Baked> atlases;
    return atlases;
}

Baked* entryFor(const ImFontAtlas* atlas) {
    for (Baked& baked : bakedAtlases())
        if (baked.atlas == atlas) return &baked;
    return nullptr;
}

}  // namespace

void reserve(ImFontAtlas& atlas) {
    Baked* baked = entryFor(&atlas);
    if (!baked) baked = &bakedAtlases().emplace_back();
    *baked = Baked{&atlas};
    for (int i = 0; i < kDiscCount; ++i) {
        const int id = atlas.AddCustomRectRegular(discSide(i), discSide(i));
        if (i == 0) baked->first = id;
    }
}

void bake(ImFontAtlas& atlas) {
    Baked* baked = entryFor(&atlas);
    if (!baked || baked->first < 0 || !atlas.IsBuilt() || atlas.CustomRects.Size < baked->first + kDiscCount)
        return;
    const int width = atlas.TexWidth;
    for (int i = 0; i < kDiscCount; ++i) {
        const ImFontAtlasCustomRect* rect = atlas.GetCustomRectByIndex(baked->first + i);
        if (!rect->IsPacked()) return;
        const int side = discSide(i);
        const float radius = bakedRadius(i);
        const float middle = static_cast<float>(side) / 2;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                // As ImGui fades a filled shape's edge: opaque to half a point inside, clear from half a
                // point outside, straight between.
                const float d =
                    std::hypot(static_cast<float>(x) + 0.5f - middle, static_cast<float>(y) + 0.5f - middle) /
                    kTexelsPerPoint;
                const float cover = std::clamp(radius + 0.5f - d, 0.0f, 1.0f);
                const auto alpha = static_cast<unsigned char>(std::lround(cover * 255));
                const std::size_t at =
                    static_cast<std::size_t>(rect->Y + y) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(rect->X + x);
                if (atlas.TexPixelsAlpha8) atlas.TexPixelsAlpha8[at] = alpha;
                if (atlas.TexPixelsRGBA32) atlas.TexPixelsRGBA32[at] = IM_COL32(255, 255, 255, alpha);
            }
    }
    baked->width = atlas.TexWidth;
    baked->height = atlas.TexHeight;
    baked->ready = true;
}

bool add(ImDrawList* list, ImVec2 centre, float radius, ImU32 colour) {
    // A list drawing without anti-aliased fills keeps its hard-edged polygons.
    if (!list || !(list->Flags & ImDrawListFlags_AntiAliasedFill) || !ImGui::GetCurrentContext() ||
        !(radius > 0))
        return false;
    const ImGuiIO& io = ImGui::GetIO();
    ImFontAtlas* atlas = io.Fonts;
    const Baked* baked = entryFor(atlas);
    if (!baked || !baked->ready || atlas->TexWidth != baked->width || atlas->TexHeight != baked->height ||
        atlas->CustomRects.Size < baked->first + kDiscCount || list->_CmdHeader.TextureId != atlas->TexID)
        return false;
    if (radius > kLargestRadius + kRadiusStep / 2) return false;
    if ((colour & IM_COL32_A_MASK) == 0) return true;  // as ImGui draws a clear circle: not at all
    const int index = std::clamp(static_cast<int>(std::lround(radius / kRadiusStep)) - 1, 0, kDiscCount - 1);
    const ImFontAtlasCustomRect* rect = atlas->GetCustomRectByIndex(baked->first + index);
    // The baked disc stretched so that its edge lies at the radius asked for.
    const float half =
        static_cast<float>(rect->Width) / 2 / kTexelsPerPoint * (radius + 0.5f) / (bakedRadius(index) + 0.5f);
    const ImVec2 uv0(static_cast<float>(rect->X) / static_cast<float>(atlas->TexWidth),
                     static_cast<float>(rect->Y) / static_cast<float>(atlas->TexHeight));
    const ImVec2 uv1(static_cast<float>(rect->X + rect->Width) / static_cast<float>(atlas->TexWidth),
                     static_cast<float>(rect->Y + rect->Height) / static_cast<float>(atlas->TexHeight));
    list->PrimReserve(6, 4);
    list->PrimRectUV({centre.x - half, centre.y - half}, {centre.x + half, centre.y + half}, uv0, uv1,
                     colour);
    return true;
}

}  // namespace tessaron::disc_sprites
