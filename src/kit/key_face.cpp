// Shadows are drawn as bands of vertices with their own alpha, the way ImGui draws its anti-aliased
// fringe: a drop shadow is the shape moved by its offset, solid to r inside its outline and fading to
// clear r outside; an inner shadow is a band inside the outline whose depth at each point is how far
// the offset reaches inwards there, plus r to fade over. Gradients are ImGui's vertex shading.
#include "kit/key_face.h"

#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>

#include "kit/colour.h"
#include "kit/dot_glyph_views.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/spring.h"

namespace tessaron {

namespace {

constexpr int kCornerSegments = 8;
const RGB kWhite{1, 1, 1};
const RGB kBlack{0, 0, 0};

// Which of the four tables' columns a theme reads.
enum class Finish { lightPlain, darkPlain, lightTone, darkTone };
// A theme with a key tone reads the tone columns, whatever its lightness; lightness then chooses
// within the pair.
Finish finishOf(const Theme& theme) {
    if (theme.keyTone) return theme.isLight ? Finish::lightTone : Finish::darkTone;
    return theme.isLight ? Finish::lightPlain : Finish::darkPlain;
}
double pick(Finish f, double lightPlain, double darkPlain, double lightTone, double darkTone) {
    switch (f) {
        case Finish::lightPlain:
            return lightPlain;
        case Finish::darkPlain:
            return darkPlain;
        case Finish::lightTone:
            return lightTone;
        case Finish::darkTone:
            return darkTone;
    }
    return darkPlain;
}
// The shadow colours written "ink at a" for plain light themes and "black at a" otherwise.
RGBA inkOrBlack(const Theme& theme, Finish f, double lightPlain, double darkPlain, double lightTone,
                double darkTone) {
    // Of the four finishes, the plain light one alone takes the theme's ink; a light theme with a
    // key tone already uses black.
    return {f == Finish::lightPlain ? theme.ink : kBlack,
            pick(f, lightPlain, darkPlain, lightTone, darkTone)};
}

ImU32 withAlpha(const RGB& colour, double alpha) { return toImColour(colour, alpha); }

// The outward normal at each point of a ring made by FaceShape::ring.
std::vector<ImVec2> makeNormals(int segments) {
    // Corners run top left, top right, bottom right, bottom left, clockwise on screen as y grows
    // downwards. Each has both its end points, so 8 segments give 4 × 9 = 36 normals, and the
    // straight sides are the steps from one corner's last point to the next one's first.
    std::vector<ImVec2> out;
    const float start[4] = {std::numbers::pi_v<float>, 1.5f * std::numbers::pi_v<float>, 0,
                            0.5f * std::numbers::pi_v<float>};
    for (int corner = 0; corner < 4; ++corner)
        for (int k = 0; k <= segments; ++k) {
            const float a =
                start[corner] + 0.5f * std::numbers::pi_v<float> * static_cast<float>(k) / segments;
            out.push_back({std::cos(a), std::sin(a)});
        }
    return out;
}

// The same, made once for the usual counts: every face's rings take them, every frame, and a ring's
// cosines cost more than its points. Any thread (the table is made before its first use returns); a
// count beyond the table is made anew, valid until the next such call on the same thread.
constexpr int kTabledSegments = 16;
const std::vector<ImVec2>& normals(int segments) {
    static const std::array<std::vector<ImVec2>, kTabledSegments> tables = [] {
        std::array<std::vector<ImVec2>, kTabledSegments> made;
        for (int i = 0; i < kTabledSegments; ++i) made[static_cast<std::size_t>(i)] = makeNormals(i + 1);
        return made;
    }();
    if (segments >= 1 && segments <= kTabledSegments) return tables[static_cast<std::size_t>(segments - 1)];
    thread_local std::vector<ImVec2> other;
    other = makeNormals(segments);
    return other;
}

// Triangles between two rings of the same length, each vertex with its own colour.
void band(ImDrawList* list, const std::vector<ImVec2>& a, const std::vector<ImU32>& colourA,
          const std::vector<ImVec2>& b, const std::vector<ImU32>& colourB) {
    // Both rings must have the same length and order, as points are joined by index. The white
    // pixel of the font texture leaves the vertex colours unchanged.
    const int n = static_cast<int>(a.size());
    const ImVec2 uv = list->_Data->TexUvWhitePixel;
    list->PrimReserve(n * 6, n * 2);
    // Taken between PrimReserve, which may reset the current index for a new vertex offset, and
    // the vertex writes, which advance it.
    const auto base = static_cast<ImDrawIdx>(list->_VtxCurrentIdx);
    for (int i = 0; i < n; ++i) {
        list->PrimWriteVtx(a[static_cast<std::size_t>(i)], uv, colourA[static_cast<std::size_t>(i)]);
        list->PrimWriteVtx(b[static_cast<std::size_t>(i)], uv, colourB[static_cast<std::size_t>(i)]);
    }
    for (int i = 0; i < n; ++i) {
        // The last point joins back to the first, which closes the band. Ring `a` has the even
        // indices and ring `b` the odd ones.
        const int j = (i + 1) % n;
        list->PrimWriteIdx(static_cast<ImDrawIdx>(base + 2 * i));
        list->PrimWriteIdx(static_cast<ImDrawIdx>(base + 2 * j));
        list->PrimWriteIdx(static_cast<ImDrawIdx>(base + 2 * j + 1));
        list->PrimWriteIdx(static_cast<ImDrawIdx>(base + 2 * i));
        list->PrimWriteIdx(static_cast<ImDrawIdx>(base + 2 * j + 1));
        list->PrimWriteIdx(static_cast<ImDrawIdx>(base + 2 * i + 1));
    }
}

// A convex ring filled in one colour, without a fringe.
void fan(ImDrawList* list, const std::vector<ImVec2>& ring, ImU32 colour) {
    const int n = static_cast<int>(ring.size());
    // Fewer than three points enclose nothing, and the index count below would be zero or
    // negative. A ring of 36 points makes 34 triangles, all sharing the first vertex, which covers
    // the shape correctly because it is convex.
    if (n < 3) return;
    const ImVec2 uv = list->_Data->TexUvWhitePixel;
    list->PrimReserve((n - 2) * 3, n);
    const auto base = static_cast<ImDrawIdx>(list->_VtxCurrentIdx);
    for (const ImVec2& p : ring) list->PrimWriteVtx(p, uv, colour);
    for (int i = 1; i + 1 < n; ++i) {
        list->PrimWriteIdx(base);
        list->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
        list->PrimWriteIdx(static_cast<ImDrawIdx>(base + i + 1));
    }
}

// With radius 2 the shadow is solid up to 2 points inside the moved outline and clear 2 points
// outside it, so it has half its alpha on the outline itself. The floor of 0.05 keeps the two
// rings apart when the radius is 0.
void dropShadow(ImDrawList* list, const FaceShape& shape, const FaceShadow& s, double opacity) {
    const float r = static_cast<float>(std::max(s.radius, 0.05));
    const double alpha = s.colour.opacity * opacity;
    if (alpha <= 0) return;
    const std::vector<ImVec2> inner = shape.ring(-r, s.offset, kCornerSegments);
    const std::vector<ImVec2> outer = shape.ring(r, s.offset, kCornerSegments);
    const ImU32 solid = withAlpha(s.colour.rgb, alpha);
    fan(list, inner, solid);
    // The outer ring keeps the shadow's red, green and blue and drops its alpha alone, so the fade
    // doesn't drift towards another colour.
    band(list, inner, std::vector<ImU32>(inner.size(), solid), outer,
         std::vector<ImU32>(outer.size(), withAlpha(s.colour.rgb, 0)));
}

// The offset decides which edges show. With offset (0.4, 0.9) and radius 0.4, the top edge has
// reach 0.9, depth 1.3 and full alpha, while the bottom edge has reach −0.9 and a factor of 0.5 −
// 1.125, clamped to 0. With no offset every edge gets half the alpha and depth r.
void innerShadow(ImDrawList* list, const FaceShape& shape, const FaceShadow& s, double opacity) {
    const float r = static_cast<float>(std::max(s.radius, 0.05));
    const double alpha = s.colour.opacity * opacity;
    if (alpha <= 0) return;
    const std::vector<ImVec2> edge = shape.ring(0, {0, 0}, kCornerSegments);
    // The segment count must match the ring's, so that normal i belongs to edge point i.
    const std::vector<ImVec2>& outward = normals(kCornerSegments);
    // Half the shorter side: a deeper band would cross the middle and overlap the one from the
    // opposite edge.
    const float limit = std::min(shape.max.x - shape.min.x, shape.max.y - shape.min.y) / 2;
    std::vector<ImVec2> inside(edge.size());
    std::vector<ImU32> edgeColour(edge.size());
    for (std::size_t i = 0; i < edge.size(); ++i) {
        const ImVec2 in{-outward[i].x, -outward[i].y};
        // How far the moved outline reaches in here: the offset along the inward normal.
        const float reach = s.offset.x * in.x + s.offset.y * in.y;
        const float depth = std::min(std::max(reach, 0.0f) + r, limit);
        inside[i] = {edge[i].x + in.x * depth, edge[i].y + in.y * depth};
        edgeColour[i] = withAlpha(s.colour.rgb, alpha * std::clamp(0.5 + reach / (2 * r), 0.0, 1.0));
    }
    band(list, edge, edgeColour, inside, std::vector<ImU32>(edge.size(), withAlpha(s.colour.rgb, 0)));
}

}  // namespace

void FaceShadow::cast(ImDrawList* list, const FaceShape& shape, double opacity) const {
    if (!list) return;
    if (kind == Kind::drop) {
        dropShadow(list, shape, *this, opacity);
    } else {
        innerShadow(list, shape, *this, opacity);
    }
}

// [SECTION] Shape

FaceShape FaceShape::circle(ImVec2 centre, float diameter) {
    // A radius of half the side makes the four corner centres coincide, so the rounded rectangle
    // becomes a circle.
    const float h = diameter / 2;
    return {{centre.x - h, centre.y - h}, {centre.x + h, centre.y + h}, h};
}

// The number of points depends on `segments` alone, even for a collapsed shape, so rings of
// different `grow` can be joined by `band`. The corner radius grows with the outline: radius 3
// grown by 2 becomes 5 where the size allows. The offset moves the finished ring.
std::vector<ImVec2> FaceShape::ring(float grow, ImVec2 offset, int segments) const {
    ImVec2 lo{min.x - grow, min.y - grow}, hi{max.x + grow, max.y + grow};
    // Shrunk past its middle, the shape is a point (or a line).
    if (lo.x > hi.x) lo.x = hi.x = (min.x + max.x) / 2;
    // A side from 0 to 10 shrunk by 6 would run from 6 to 4; both ends become 5 instead. This also
    // keeps the upper bound of the clamp below from going negative, which std::clamp doesn't
    // allow.
    if (lo.y > hi.y) lo.y = hi.y = (min.y + max.y) / 2;
    const float rad = std::clamp(radius + grow, 0.0f, std::min(hi.x - lo.x, hi.y - lo.y) / 2);
    const ImVec2 centres[4] = {{lo.x + rad, lo.y + rad},
                               {hi.x - rad, lo.y + rad},
                               {hi.x - rad, hi.y - rad},
                               {lo.x + rad, hi.y - rad}};
    const std::vector<ImVec2>& n = normals(segments);
    std::vector<ImVec2> out;
    out.reserve(n.size());
    for (int corner = 0; corner < 4; ++corner)
        for (int k = 0; k <= segments; ++k) {
            const ImVec2& d = n[static_cast<std::size_t>(corner * (segments + 1) + k)];
            out.push_back(
                {centres[corner].x + d.x * rad + offset.x, centres[corner].y + d.y * rad + offset.y});
        }
    return out;
}

// [SECTION] Styles

void FaceStyle::fill(ImDrawList* list, const FaceShape& shape, double opacity) const {
    if (!list || opacity <= 0) return;
    // Drops go behind, each later one behind the ones before it.
    for (auto it = shadows.rbegin(); it != shadows.rend(); ++it)
        if (it->kind == FaceShadow::Kind::drop) dropShadow(list, shape, *it, opacity);
    // Marks where the fill's vertices begin, so that the gradient leaves the drop shadows already
    // in the list alone.
    const int start = list->VtxBuffer.Size;
    // Filled in white at the wanted opacity, then recoloured from top to bottom with each vertex's
    // alpha kept. That preserves both `opacity` and the clear outer edge of ImGui's anti-aliasing.
    list->AddRectFilled(shape.min, shape.max, withAlpha(kWhite, opacity), shape.radius);
    ImGui::ShadeVertsLinearColorGradientKeepAlpha(list, start, list->VtxBuffer.Size,
                                                  {shape.min.x, shape.min.y}, {shape.min.x, shape.max.y},
                                                  toImColour(top), toImColour(bottom));
    // Inner shadows come after the fill, which would otherwise cover them; here a later one lies
    // over those before it.
    for (const FaceShadow& s : shadows)
        if (s.kind == FaceShadow::Kind::inner) innerShadow(list, shape, s, opacity);
}

// Size 40 gives 2.8; sizes below about 21.4 stay at 1.5 and those above about 42.9 at 3.
double Face::shadowScale(double size) { return std::clamp(size * 0.07, 1.5, 3.0); }

FaceStyle Face::raisedStyle(bool lifted, const RGB& base, double size, const Theme& theme) {
    const Finish f = finishOf(theme);
    // Lifting lengthens and softens the shadows beneath the key. At size 40, where s is 2.8, the
    // wide drop has radius 5.82 and offset (1.96, 4.62) at rest, and radius 6.82 and offset (1.96,
    // 5.42) when lifted.
    const double l = lifted ? 1 : 0;
    const double s = shadowScale(size);
    FaceStyle style;
    style.top =
        base.movedTowards(kWhite, lifted ? pick(f, 0.65, 0.1, 0.18, 0.18) : pick(f, 0.45, 0.06, 0.1, 0.1));
    style.bottom = base.darkened(pick(f, 0.025, 0.08, 0.06, 0.06));
    using K = FaceShadow::Kind;
    // The order matters to `fill`: drops are painted from the last to the first, so the white one
    // lies furthest back and the tight key shadow nearest the face. The inner pair lights the top
    // and left edges and darkens the bottom and right ones.
    style.shadows = {
        {K::inner, {kWhite, pick(f, 0.95, 0.16, 0.42, 0.16)}, 0.4, {0.4f, 0.9f}},
        {K::inner, inkOrBlack(theme, f, 0.07, 0.35, 0.12, 0.32), 0.6, {-0.4f, -0.9f}},
        {K::drop, theme.keyShadow(), 0.3, {0.2f, static_cast<float>(1.6 + 0.6 * l)}},
        {K::drop,
         inkOrBlack(theme, f, 0.12, 0.45, 0.16, 0.4),
         s * 2.6 * 0.8 + l,
         {static_cast<float>(0.7 * s), static_cast<float>(1.65 * s + 0.8 * l)}},
        {K::drop, {kWhite, pick(f, 0.7, 0.07, 0.2, 0.06)}, 2, {-1, -1}},
    };
    return style;
}

// Reverses the light of a raised face: dark inner shadows enter from the top left, and white
// catches the bottom right edge inside and out. At size 52, c is capped at 3, so the wide shadow
// has radius 7.8 and offset (3, 3); the top edge gets 0.5 + 3 / 15.6 = 0.69 of its alpha and the
// bottom edge 0.31.
FaceStyle Face::sunkStyle(const RGB& base, double size, const Theme& theme) {
    const Finish f = finishOf(theme);
    const double c = shadowScale(size);
    const double w = pick(f, 0.9, 0.12, 0.32, 0.12);
    FaceStyle style;
    style.top = base;
    style.bottom = base;
    using K = FaceShadow::Kind;
    style.shadows = {
        {K::inner, inkOrBlack(theme, f, 0.22, 0.6, 0.3, 0.55), 0.6, {0.6f, 1.1f}},
        {K::inner,
         inkOrBlack(theme, f, 0.08, 0.4, 0.14, 0.36),
         2.6 * c,
         {static_cast<float>(c), static_cast<float>(c)}},
        {K::inner, {kWhite, w}, 0.8, {-0.6f, -0.8f}},
        {K::drop, {kWhite, w}, 0.4, {0.4f, 0.9f}},
    };
    return style;
}

// [SECTION] Face and KeyFace

Face::Fills Face::fills(bool down, bool lifted) {
    // Down wins over lifted, and exactly one of the three fills is 1, which makes them usable as
    // spring targets.
    if (down) return {0, 0, 1};
    if (lifted) return {0, 1, 0};
    return {1, 0, 0};
}

// Paints up to three complete faces over each other, each at its own fill; `fill` skips one at 0.
// The clamps matter because a spring may run past its target. The pressed face is last and so
// covers the others as it fades in.
void Face::draw(ImDrawList* list, const FaceShape& shape, const Fills& f, double size, const Theme& theme) {
    const RGB key = theme.keyColour();
    raisedStyle(false, key, size, theme).fill(list, shape, std::clamp(f.raised, 0.0, 1.0));
    raisedStyle(true, key, size, theme).fill(list, shape, std::clamp(f.lifted, 0.0, 1.0));
    sunkStyle(theme.keyEdge(), size, theme).fill(list, shape, std::clamp(f.pressed, 0.0, 1.0));
}

void KeyFace::draw(ImDrawList* list, ImVec2 min, ImVec2 max, const Theme& theme) const {
    Face{.shape = {min, max, kRadius}, .down = down, .lifted = lifted, .size = kSize}.draw(list, theme);
}

// [SECTION] KeyStyle

namespace {

// Kept per item between frames. `offset` is in points, positive downwards; a key starts out
// raised.
struct KeyBodyState {
    Animated offset;
    Animated raised{1};
    Animated lifted;
    Animated pressed;
};

void keyFaceFollow(Animated& value, double target, bool appeared, double dt) {
    // On its first frame an item takes its target at once, so nothing animates in. After that the
    // spring gets a new target when the target changes, and otherwise just advances by `dt`.
    if (appeared) {
        value.jump(target);
    } else if (value.target() != target) {
        value.animate(target, Animation::tapSpring);
    }
    value.step(dt);
}

}  // namespace

bool KeyStyle::button(const char* id, ImVec2 labelSize,
                      const std::function<void(ImVec2 topLeft)>& label) const {
    KitContext& kit = KitContext::current();
    const ImVec2 size{labelSize.x + padding.leading + padding.trailing,
                      labelSize.y + padding.top + padding.bottom};
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    // The item queries below refer to the last item submitted, so they must all come before
    // `label` runs, which may submit items of its own.
    const bool clicked = ImGui::InvisibleButton(id, size);
    const bool hovering = ImGui::IsItemHovered();
    // A sunk key looks pressed without the mouse and never lifts, yet still reports clicks.
    const bool down = sunk || ImGui::IsItemActive();
    const bool lift = hovering && !down;

    bool appeared = false;
    KeyBodyState& state = kit.state<KeyBodyState>(ImGui::GetItemID(), &appeared);
    const Face::Fills target = Face::fills(down, lift);
    const double dt = kit.deltaTime();
    keyFaceFollow(state.offset, down ? 1 : lift ? -0.5 : 0, appeared, dt);
    keyFaceFollow(state.raised, target.raised, appeared, dt);
    keyFaceFollow(state.lifted, target.lifted, appeared, dt);
    keyFaceFollow(state.pressed, target.pressed, appeared, dt);

    const float dy = static_cast<float>(state.offset.value());
    // The face moves and the clickable area stays at `corner`, so a key that lifts or sinks
    // doesn't slide out from under the pointer at its edge.
    const ImVec2 min{corner.x, corner.y + dy}, max{corner.x + size.x, corner.y + size.y + dy};
    Face::draw(ImGui::GetWindowDrawList(), {min, max, KeyFace::kRadius},
               {state.raised.value(), state.lifted.value(), state.pressed.value()}, KeyFace::kSize,
               kit.theme());
    // Placed from the moved corner, so the label travels with the face, and called after it to lie
    // on top.
    if (label) label({min.x + padding.leading, min.y + padding.top});
    return clicked;
}

KeyStyle::Look KeyStyle::look(ImGuiID id) {
    KitContext& kit = KitContext::current();
    // An item that isn't on screen gives the default look, and its state is not asked for.
    if (!kit.onScreen(id)) return {};
    const KeyBodyState& s = kit.state<KeyBodyState>(id);
    return {s.offset.value(), {s.raised.value(), s.lifted.value(), s.pressed.value()}};
}

// [SECTION] KeyLabel

RGB KeyLabel::colour(const Theme& theme) const {
    // Lit text takes its own colour if it has one, else the theme's ink; unlit text is ink moved
    // 38% towards the background.
    if (lit) return litColour.value_or(theme.ink);
    return theme.ink.movedTowards(theme.bg, 0.38);
}

RGB KeyLabel::glyphColour(const Theme& theme) const {
    if (lit) return litColour.value_or(theme.ink);
    return theme.dimInk();
}

ImVec2 KeyLabel::size() const {
    // A glyph takes precedence over the title, here as in `draw`. Text is measured in ImGui's
    // current font, so the same font must be current when the label is drawn.
    if (glyph) return {kGlyphFrame, kGlyphFrame};
    return ImGui::CalcTextSize(title.c_str());
}

void KeyLabel::draw(Painter& painter, ImVec2 topLeft, ImGuiID id) const {
    const Theme& theme = KitContext::current().theme();
    if (glyph) {
        // Centres the glyph in the larger square that `size` reports.
        const float inset = (kGlyphFrame - kGlyph) / 2;
        KeyGlyphView{.glyph = *glyph,
                     .on = lit,
                     .colour = glyphColour(theme),
                     .dimColour = lit ? litDim : std::nullopt}
            .draw(painter, {topLeft.x + inset, topLeft.y + inset}, kGlyph, id);
        return;
    }
    painter.text(FontFace{ImGui::GetFont(), ImGui::GetFontSize()}, topLeft, title, colour(theme));
}

// [SECTION] QuietButtonStyle

namespace {
// Both rest at 1, which leaves the label as it was drawn.
struct QuietState {
    Animated opacity{1};
    Animated scale{1};
};
}  // namespace

bool QuietButtonStyle::button(const char* id, ImVec2 labelSize,
                              const std::function<void(ImVec2 topLeft)>& label) const {
    KitContext& kit = KitContext::current();
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::InvisibleButton(id, labelSize);
    const bool pressed = ImGui::IsItemActive();
    bool appeared = false;
    QuietState& state = kit.state<QuietState>(ImGui::GetItemID(), &appeared);
    keyFaceFollow(state.opacity, pressed ? 0.55 : 1, appeared, kit.deltaTime());
    keyFaceFollow(state.scale, pressed ? 0.97 : 1, appeared, kit.deltaTime());
    // Without a label there is nothing to transform, but the click still counts and the springs
    // have already advanced.
    if (!label) return clicked;

    ImDrawList* list = ImGui::GetWindowDrawList();
    // An index and not a pointer, since the label may grow the buffer and move it. What the label
    // draws into other lists is not scaled or faded.
    const int start = list->VtxBuffer.Size;
    label(corner);
    // Scales and fades what the label drew, about the label's centre.
    const ImVec2 centre{corner.x + labelSize.x / 2, corner.y + labelSize.y / 2};
    const float k = static_cast<float>(state.scale.value());
    const double fade = std::clamp(state.opacity.value(), 0.0, 1.0);
    for (int i = start; i < list->VtxBuffer.Size; ++i) {
        ImDrawVert& v = list->VtxBuffer[i];
        // At scale 0.97 the edge of a label 100 points wide moves from 50 to 48.5 points off the
        // centre.
        v.pos = {centre.x + (v.pos.x - centre.x) * k, centre.y + (v.pos.y - centre.y) * k};
        // Full alpha faded by 0.55 is 140.25, stored as 140. The clamp on `fade` keeps the result
        // within 8 bits when the spring overshoots; a larger value would be shifted out of the
        // alpha field.
        const auto alpha = static_cast<ImU32>(std::lround(((v.col >> IM_COL32_A_SHIFT) & 0xFF) * fade));
        v.col = (v.col & ~IM_COL32_A_MASK) | (alpha << IM_COL32_A_SHIFT);
    }
    return clicked;
}

QuietButtonStyle::Look QuietButtonStyle::look(ImGuiID id) {
    KitContext& kit = KitContext::current();
    if (!kit.onScreen(id)) return {};
    const QuietState& s = kit.state<QuietState>(id);
    return {s.opacity.value(), s.scale.value()};
}

}  // namespace tessaron
