// Small anti-aliased discs baked into ImGui's font atlas, so that a dot draws as one textured quad (four
// vertices, two triangles) instead of a polygon with a fringe (8 to 40 vertices): the kit's dot drawings
// (sliders, meters, digits, glyphs) are hundreds of dots a frame, and on software OpenGL every triangle
// costs. The discs are baked in points (two texels a point), each with the fringe ImGui's own
// anti-aliasing gives a filled circle (a point wide across the edge), so on a display of more pixels a
// point the quad is magnified as ImGui's polygon would be. The quad is drawn in the atlas's texture, so
// the dots stay in the draw commands of the shapes and texts around them. Main thread.
#pragma once

#include <imgui.h>

namespace tessaron::disc_sprites {

// The largest radius baked, points; larger discs are drawn as polygons.
inline constexpr float kLargestRadius = 12;
// The step between the radii baked, points.
inline constexpr float kRadiusStep = 0.25f;

// Reserves room for the discs in `atlas`, before it is built.
void reserve(ImFontAtlas& atlas);
// Draws the discs into the pixels of `atlas`, built since reserve() and before its texture is made.
void bake(ImFontAtlas& atlas);
// Adds a disc of `radius` points around `centre` to `list` in `colour` as one quad, when the current
// ImGui context's atlas holds the discs, `list` draws with that atlas's texture and anti-aliased fills,
// and the radius is at most kLargestRadius. False, with nothing added, otherwise.
bool add(ImDrawList* list, ImVec2 centre, float radius, ImU32 colour);

}  // namespace tessaron::disc_sprites
