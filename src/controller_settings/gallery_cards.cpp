// The cards are immediate views: their hover, the spring it moves on and the still's texture are kept
// in the kit's state under the card's id, so a card that leaves the screen lets its texture go.
#include "controller_settings/gallery_cards.h"

#include <imgui_internal.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "devices/render/device_look.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/spring.h"
#include "platform/gl/framebuffer.h"
#include "platform/gl/texture.h"

namespace tessaron {

namespace {

constexpr double kGalleryHelpDelay = 0.5;  // seconds of hovering before the help shows
constexpr float kGalleryTextInset = 8;     // points left and right of the card's texts
constexpr float kGalleryColumnGap = 10;    // points between the picture and the texts
const RGB kGalleryInUseDot = RGB::bytes(240, 83, 28);

// The state of one card: the hover on its spring, and the texture of the still it shows.
struct GalleryCardState {
    Animated hover;
    // Held for its address alone: comparing it with the current still tells whether the texture is
    // out of date. It does not keep the image alive.
    const gl::Image* shown = nullptr;  // the still the texture was made from
    std::string textureKey;
    // Set by GalleryCard::show; the new card has no texture and leaves it null, which dropTexture
    // allows for.
    KitContext* kit = nullptr;

    GalleryCardState() = default;
    // A copy would hold the same texture key, and whichever of the two went first would drop the
    // texture the other still shows.
    GalleryCardState(const GalleryCardState&) = delete;
    GalleryCardState& operator=(const GalleryCardState&) = delete;
    ~GalleryCardState() { dropTexture(); }

    // May be called again at no cost: the key is emptied here, and an empty key asks nothing of
    // the kit.
    void dropTexture() {
        if (kit && !textureKey.empty()) kit->dropTexture(textureKey);
        textureKey.clear();
        shown = nullptr;
    }
};

// Gives a different key at each call, so a changed still gets a texture of its own instead of the
// one made for the still before it.
std::string nextGalleryTextureKey() {
    static std::atomic<std::uint64_t> serial{0};
    return "gallery card still " + std::to_string(++serial);
}

// Follows the pointer on the tap spring (at once under Reduce Motion); 0…1.
double followHover(GalleryCardState& state, bool hovered, bool appeared) {
    KitContext& kit = KitContext::current();
    const double target = hovered ? 1 : 0;
    if (appeared || kit.reduceMotion()) {
        state.hover.jump(target);
    } else if (state.hover.target() != target) {
        // Started when the target changes and not at each frame, so a spring under way keeps its
        // motion.
        state.hover.animate(target, Animation::tapSpring);
    }
    state.hover.step(kit.deltaTime());
    // The spring may pass its ends, so the result is held to 0…1. The state keeps the raw value,
    // which is what the cards read when they draw.
    return std::clamp(state.hover.value(), 0.0, 1.0);
}

// Asks about the last item submitted, so it must follow the card's button before another item is
// added. The text goes through "%s" so that a percent sign in a title is shown as it is.
void galleryHelp(const std::string& help) {
    if (!help.empty() && ImGui::IsItemHovered() &&
        ImGui::GetCurrentContext()->HoveredIdTimer >= kGalleryHelpDelay)
        ImGui::SetTooltip("%s", help.c_str());
}

// The texts under a card: the title row (with "In use" when it is) and the detail, from `top`. Their
// height comes back.
float galleryCardTexts(Painter& painter, const DeviceStudio& studio, float left, float top, float width,
                       const std::string& title, const std::string& detail, bool inUse) {
    const FontFace titleFace = Font::ui13();
    const FontFace small = Font::ui10_5();
    const float x = left + kGalleryTextInset;
    const float room = std::max(0.0f, width - 2 * kGalleryTextInset);
    // Measured on "Hg", a capital and a descender, so the row is equally high for every title and
    // agrees with GalleryCard::height().
    const float titleHeight = titleFace.measure("Hg").y;
    float rowRight = x;
    // With "In use" to follow, the title gets 60% of the room: on a card 230 points wide the room
    // is 214, so the title is cut at about 128 and some 86 are left for the dot and the label.
    std::string shownTitle = middleTruncated(titleFace, title, inUse ? room * 0.6f : room);
    painter.text(titleFace, {x, top}, shownTitle, studio.title.rgb, studio.title.opacity);
    rowRight += titleFace.measure(shownTitle).x;
    if (inUse) {
        const float centreY = top + titleHeight / 2;
        painter.circle({rowRight + 6 + 2.5f, centreY}, 2.5f, kGalleryInUseDot);
        // A gap of 6, the dot's 5 and another gap of 6: the label starts 17 points after the
        // title.
        const float textX = rowRight + 6 + 5 + 6;
        const ImVec2 size = small.measure("In use");
        painter.text(small, {textX, centreY - size.y / 2}, "In use", studio.body.rgb, studio.body.opacity);
    }
    const float detailTop = top + titleHeight + 3;
    const std::string shownDetail = middleTruncated(small, detail, room);
    painter.text(small, {x, detailTop}, shownDetail, studio.body.rgb, studio.body.opacity);
    return detailTop + small.measure("Hg").y - top;
}

// Walks the border of a rounded rectangle and draws it in dashes of `on` points with `off` between.
void dashedRoundedRect(Painter& painter, ImVec2 min, ImVec2 max, float radius, float on, float off,
                       const RGB& colour, double opacity) {
    // The border as a closed polyline: straight sides and quarter circles of a few segments each.
    std::vector<ImVec2> path;
    // A radius over half of the shorter side would make the corners overlap.
    const float r = std::min({radius, (max.x - min.x) / 2, (max.y - min.y) / 2});
    constexpr int kSteps = 8;
    const ImVec2 centres[4] = {
        {max.x - r, min.y + r}, {max.x - r, max.y - r}, {min.x + r, max.y - r}, {min.x + r, min.y + r}};
    for (int corner = 0; corner < 4; ++corner) {
        // With y growing downwards, −90° points up, so the first corner, top right, runs from its
        // top to its right side, and the walk goes clockwise. The straight sides need no points of
        // their own: each joins the last point of one corner to the first of the next.
        const double start = -std::numbers::pi / 2 + corner * std::numbers::pi / 2;
        for (int i = 0; i <= kSteps; ++i) {
            const double a = start + (std::numbers::pi / 2) * i / kSteps;
            path.push_back({centres[corner].x + r * static_cast<float>(std::cos(a)),
                            centres[corner].y + r * static_cast<float>(std::sin(a))});
        }
    }
    // Closes the outline; this last segment is the top side.
    path.push_back(path.front());
    bool drawing = true;
    // Carried from segment to segment, so the pattern runs on round the corners instead of
    // starting anew at each point.
    float left = on;  // of the current dash or gap
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        ImVec2 from = path[i];
        const ImVec2 to = path[i + 1];
        float length = std::hypot(to.x - from.x, to.y - from.y);
        // Points that coincide give a length of 0 and are skipped, which also keeps the division
        // below from dividing by zero. With 3 on and 4 off, a first side of 10 points is drawn
        // from 0 to 3, left open to 7 and drawn to 10. At least one of `on` and `off` must be
        // positive, or the loop would not advance.
        while (length > 0) {
            const float step = std::min(left, length);
            const float t = step / length;
            const ImVec2 mid{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
            if (drawing) painter.line(from, mid, colour, 1, opacity);
            from = mid;
            length -= step;
            left -= step;
            // The tolerance ends a dash whose remainder is mere rounding, which would otherwise
            // add a tiny step.
            if (left <= 1e-4f) {
                drawing = !drawing;
                left = drawing ? on : off;
            }
        }
    }
}

}  // namespace

int AdaptiveGrid::columns(float width) const {
    // n columns take n minimums and n − 1 spacings, so adding one spacing to the width makes it a
    // plain division: with a minimum of 200 and a spacing of 20, a width of 700 gives 720 / 220,
    // so 3 columns.
    const int fit = static_cast<int>(std::floor((width + spacing) / (minimum + spacing)));
    return std::max(1, fit);
}

float AdaptiveGrid::columnWidth(float width) const {
    const int n = columns(width);
    const float share = (width - spacing * static_cast<float>(n - 1)) / static_cast<float>(n);
    // A grid narrower than the minimum gives its one card the whole width, and a negative width
    // gives 0. The minimum must not exceed the maximum, as std::clamp needs ordered bounds.
    return std::clamp(share, std::min(minimum, std::max(width, 0.0f)), maximum);
}

std::pair<ImVec2, ImVec2> GalleryCard::pictureRect(ImVec2 pixels, float left, float top, float width) {
    const ImVec2 natural{pixels.x / kPictureScale, pixels.y / kPictureScale};
    if (natural.x <= 0 || natural.y <= 0) return {{left, top}, {left, top}};
    // The smaller ratio keeps the whole picture inside the frame with its proportions: one of 300
    // × 260 points on a card 240 wide is scaled by 0.8 to 240 × 208 if the height allows it. A
    // small picture is enlarged.
    const float fit = std::min(width / natural.x, kPictureHeight / natural.y);
    const ImVec2 size{natural.x * fit, natural.y * fit};
    const ImVec2 min{left + (width - size.x) / 2, top + (kPictureHeight - size.y) / 2};
    return {min, {min.x + size.x, min.y + size.y}};
}

float GalleryCard::height() {
    // Must agree with galleryCardTexts, which uses the same gap of 3 and the same two fonts;
    // show() reserves this height before the texts are drawn.
    return kPictureHeight + kGalleryColumnGap + Font::ui13().measure("Hg").y + 3 +
           Font::ui10_5().measure("Hg").y;
}

float NewGalleryCard::height() {
    // One row of text, not two, because this card's title stands inside the outline.
    return std::max(GalleryCard::kPictureHeight, kAreaHeight) + kGalleryColumnGap +
           Font::ui10_5().measure("Hg").y;
}

float GalleryCard::show(const char* id, float width) const {
    KitContext& kit = KitContext::current();
    ImGui::PushID(id);
    bool appeared = false;
    GalleryCardState& state = kit.state<GalleryCardState>(ImGui::GetID("##card"), &appeared);
    // Needed before a texture is made, since the state's destructor gives the texture back through
    // it.
    state.kit = &kit;
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    const ImVec2 size{width, height()};

    // The hover of the last frame raises the picture; the button tells this frame's.
    const float raise = static_cast<float>(kRaise * state.hover.value());
    const bool clicked = QuietButtonStyle{}.button("##open", size, [&](ImVec2 topLeft) {
        Painter painter = Painter::window();
        if (still && still->width > 0 && still->height > 0) {
            if (state.shown != still.get()) {
                state.dropTexture();
                state.shown = still.get();
                state.textureKey = nextGalleryTextureKey();
            }
            const std::shared_ptr<const gl::Image> image = still;
            // The maker captures `image` by reference, so it must run within this call.
            const unsigned texture = kit.texture(state.textureKey, [&image] {
                auto made =
                    std::make_unique<gl::Texture>(image->width, image->height, gl::TextureFormat::rgba8);
                made->upload(image->rgba.data());  // rows from the top: texture coordinate 0 is the top
                return made;
            });
            auto [min, max] =
                pictureRect({static_cast<float>(still->width), static_cast<float>(still->height)}, topLeft.x,
                            topLeft.y - raise, width);
            painter.premultipliedPolygon(texture, {min, {max.x, min.y}, max, {min.x, max.y}},
                                         {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1, still.get());
        } else {
            // A still that has gone takes its texture with it. Without a wait for a new one, the
            // frame stays empty above the texts.
            state.dropTexture();
            if (waiting) {
                const float frameHeight = std::max(kPictureHeight, NewGalleryCard::kAreaHeight);
                const ImVec2 min{topLeft.x + (width - NewGalleryCard::kAreaWidth) / 2,
                                 topLeft.y - raise + (frameHeight - NewGalleryCard::kAreaHeight) / 2};
                const ImVec2 max{min.x + NewGalleryCard::kAreaWidth, min.y + NewGalleryCard::kAreaHeight};
                dashedRoundedRect(painter, {min.x + 0.5f, min.y + 0.5f}, {max.x - 0.5f, max.y - 0.5f},
                                  NewGalleryCard::kRadius - 0.5f, 3, 4, studio.outline.rgb,
                                  studio.outline.opacity);
            }
        }
        galleryCardTexts(painter, studio, topLeft.x, topLeft.y + kPictureHeight + kGalleryColumnGap, width,
                         title, detail, inUse);
    });
    // Read straight after the button, as ImGui answers for the last item submitted.
    const bool hovered = ImGui::IsItemHovered();
    galleryHelp("Open " + title);
    if (anchor) MenuAnchorView{*anchor}.show();
    // The menu is built at the right click and not at each frame, so its items fit the devices as
    // they are then.
    if (menu && ImGui::IsItemClicked(ImGuiMouseButton_Right)) contextMenu(menu());
    followHover(state, hovered, appeared);
    ImGui::PopID();
    ImGui::SetCursorScreenPos({corner.x, corner.y + size.y});
    // Comes last, with the ID stack and the cursor restored: the action may change what the
    // gallery shows, and the card's state is not used after it.
    if (clicked && action) action();
    return size.y;
}

float NewGalleryCard::show(const char* id, float width) const {
    KitContext& kit = KitContext::current();
    ImGui::PushID(id);
    bool appeared = false;
    GalleryCardState& state = kit.state<GalleryCardState>(ImGui::GetID("##card"), &appeared);
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    const float frameHeight = std::max(GalleryCard::kPictureHeight, kAreaHeight);
    const ImVec2 size{width, height()};
    const double hover = state.hover.value();
    const bool clicked = QuietButtonStyle{}.button("##add", size, [&](ImVec2 topLeft) {
        Painter painter = Painter::window();
        const ImVec2 min{topLeft.x + (width - kAreaWidth) / 2, topLeft.y + (frameHeight - kAreaHeight) / 2};
        const ImVec2 max{min.x + kAreaWidth, min.y + kAreaHeight};
        // The outline eases toward its hover colour, exactly either at rest.
        const RGBA& from = studio.outline;
        const RGBA& to = studio.outlineHover;
        const RGB outline = hover <= 0   ? from.rgb
                            : hover >= 1 ? to.rgb
                                         : from.rgb.movedTowards(to.rgb, hover);
        // Clamped because the spring may overshoot, which would carry the opacity beyond its two
        // ends.
        const double outlineOpacity =
            from.opacity + (to.opacity - from.opacity) * std::clamp(hover, 0.0, 1.0);
        // Stroked inside the shape: the 1-point line's centre half a point in.
        dashedRoundedRect(painter, {min.x + 0.5f, min.y + 0.5f}, {max.x - 0.5f, max.y - 0.5f}, kRadius - 0.5f,
                          3, 4, outline, outlineOpacity);
        // The light face may be missing; the 17-point face then stands in, with both set at size
        // 28.
        const std::optional<FontFace> light = Font::plus72();
        const FontFace plus = light ? FontFace{light->font, 28} : FontFace{Font::ui17().font, 28};
        const FontFace titleFace = Font::ui13();
        const ImVec2 plusSize = plus.measure("+");
        const ImVec2 titleSize = titleFace.measure(title);
        const float stack = plusSize.y + 6 + titleSize.y;
        // Centres the plus, the gap of 6 and the title as one block: a stack of 40 in an outline
        // from 0 to 100 starts at 30.
        const float top = (min.y + max.y - stack) / 2;
        const float centreX = (min.x + max.x) / 2;
        painter.text(plus, {centreX - plusSize.x / 2, top}, "+", studio.body.rgb, studio.body.opacity);
        painter.text(titleFace, {centreX - titleSize.x / 2, top + plusSize.y + 6}, title, studio.title.rgb,
                     studio.title.opacity * 0.8);
        const FontFace small = Font::ui10_5();
        painter.text(small, {topLeft.x + kGalleryTextInset, topLeft.y + frameHeight + kGalleryColumnGap},
                     middleTruncated(small, detail, std::max(0.0f, width - 2 * kGalleryTextInset)),
                     studio.body.rgb, studio.body.opacity);
    });
    // Stepped after drawing, so a change of hover shows from the next frame.
    followHover(state, ImGui::IsItemHovered(), appeared);
    ImGui::PopID();
    ImGui::SetCursorScreenPos({corner.x, corner.y + size.y});
    if (clicked && action) action();
    return size.y;
}

MenuAnchor& CardAnchors::anchor(const Uuid& id) {
    // Made at the first asking and held by pointer, so the anchor keeps its address even if its
    // slot moves.
    std::unique_ptr<MenuAnchor>& slot = m_anchors[id];
    if (!slot) slot = std::make_unique<MenuAnchor>();
    return *slot;
}

}  // namespace tessaron
