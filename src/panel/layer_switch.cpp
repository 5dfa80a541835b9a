/*
 * Draws the row of layer segments and the small parts inside them: the thumbnail and the mix dots.
 * Each frame `LayerSwitch::show` lists the segments from the stack, finds the shown one, moves the
 * pill towards it and then draws the segments over it; a click goes through `pick` to the model.
 * What lasts between frames lives in the kit's state, keyed by ImGui ID: the pill's spring, and
 * for each thumb its last picture and texture. Thumbnails arrive by callback, so a thumb draws
 * what it has and takes up the answer on a later draw.
 */
#include "panel/layer_switch.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "kit/dot_glyph_views.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/shaped_text.h"
#include "kit/spring.h"
#include "kit/style_alpha.h"
#include "kit/with_spring.h"
#include "platform/core/haptics.h"
#include "platform/gl/current_context.h"
#include "platform/gl/texture.h"
#include "sources/thumbnails.h"
#include "stage/media_source.h"

namespace tessaron {

namespace {

// Fractions of the way from the ink to the background: 0.66 for the number and the small second
// line, 0.38 for the titles of segments that aren't chosen.
constexpr double kLayerSwitchFaint = 0.66;
constexpr double kLayerSwitchDim = 0.38;

// The pill's slide, kept per switch.
struct LayerSwitchSwitchState {
    Animated pill;
    // False until the pill has been put somewhere. The first frame then jumps to the chosen
    // segment instead of sliding in from the left edge.
    bool placed = false;
};

}  // namespace

// A mix of 0.5 gives 2.5, which rounds to three dots; 0.09 gives 0.45 and lights none, though the
// layer is on. The clamp keeps a mix outside 0…1 within the five dots.
int MixDots::lit() const {
    if (!on) return 0;
    return static_cast<int>(std::clamp(std::round(mix * 5), 0.0, 5.0));
}

std::string MixDots::accessibilityLabel() const {
    return "Mix " + std::to_string(static_cast<long long>(std::round(mix * 100))) + " percent";
}

// The dots take their x from the cursor and their y from `middle` alone, so a caller can centre
// them on a line of text. Centres lie 5.5 points apart, from 1.5 to 23.5 within the 25-point
// width.
void MixDots::show(float middle) const {
    const Theme& theme = KitContext::current().theme();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    Painter painter = Painter::window();
    const int n = lit();
    for (int k = 0; k < 5; ++k) {
        const float x = at.x + static_cast<float>(k) * (kDot + kSpacing) + kDot / 2;
        painter.circle({x, middle}, kDot / 2, k < n ? theme.ink : theme.dimInk());
    }
    ImGui::Dummy({kWidth, kDot});
}

// Compares the two aspect ratios and trims the longer side equally at both ends. A 1920 × 1080
// picture (1.78) in the 26 × 17 frame (1.53) loses about 0.07 on each side, so u runs from 0.07 to
// 0.93. Equal ratios fall to the last branch with a cut of 0.
std::array<float, 4> LayerThumb::fillUVs(double width, double height, ImVec2 size) {
    // Written as "not above 0" so that NaN is caught along with zero and negative sizes; the whole
    // picture is then used, and nothing is divided by zero.
    if (!(width > 0) || !(height > 0) || !(size.x > 0) || !(size.y > 0)) return {0, 0, 1, 1};
    const double want = static_cast<double>(size.x) / size.y;
    const double have = width / height;
    if (have > want) {
        const float cut = static_cast<float>((1 - want / have) / 2);
        return {cut, 0, 1 - cut, 1};
    }
    const float cut = static_cast<float>((1 - have / want) / 2);
    return {0, cut, 1, 1 - cut};
}

namespace {

// What a thumb keeps while it shows: the file it asked for, the last answer (kept until a new one comes)
// and the texture made from it. The texture goes when the answer is replaced or the thumb goes away.
struct LayerSwitchThumbState {
    // Held by a shared pointer so that a request under way can keep a weak one: if the thumb's
    // state goes first, the late answer finds nothing and is dropped.
    struct Answer {
        Thumbnails::Image image;
        // An answer may hold no image, so comparing images wouldn't show that a new one came; the
        // count does.
        std::uint64_t version = 0;  // counts answers
    };
    std::shared_ptr<Answer> answer = std::make_shared<Answer>();
    // The file last asked for. It is compared on every draw, so a request goes out once per change
    // and not once per frame.
    std::optional<std::string> asked;
    std::unique_ptr<gl::Texture> texture;
    std::uint64_t textureVersion = 0;  // the answer the texture was made from
};

}  // namespace

void LayerThumb::show(const char* id) const {
    KitContext& kit = KitContext::current();
    const Theme theme = kit.theme();  // a copy: the thumb's glyph pushes another theme
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 end{at.x + size.x, at.y + size.y};
    ImGui::PushID(id);
    const ImGuiID stateId = ImGui::GetID("thumb");
    LayerSwitchThumbState& st = kit.state<LayerSwitchThumbState>(stateId);

    // Only a picture source with a file asks; a new file asks again, keeping the old answer meanwhile.
    const bool picture = source.kind == SourceKind::picture;
    // An empty path counts as no file. Both this and `asked` start as none, so a thumb without a
    // picture never makes a request.
    const std::optional<std::string> wanted = picture && file && !file->empty() ? file : std::nullopt;
    if (wanted != st.asked) {
        st.asked = wanted;
        // No callback will come in this case, so the old picture is cleared at once. The version
        // still goes up, which is what releases the texture below.
        if (!wanted) {
            st.answer->image = nullptr;
            ++st.answer->version;
        } else {
            std::weak_ptr<LayerSwitchThumbState::Answer> weak = st.answer;
            const std::string path = *wanted;
            // Asks for twice the frame in each direction, 52 × 34 for the default size, so the
            // picture stays sharp on dense displays.
            Thumbnails::shared().thumbnail(path, size.x * 2.0, size.y * 2.0, [weak](Thumbnails::Image image) {
                if (auto answer = weak.lock()) {
                    answer->image = std::move(image);
                    ++answer->version;
                }
            });
        }
    }
    const Thumbnails::Image& image = st.answer->image;
    // The old texture goes as soon as a newer answer is seen, before the next block, which only
    // makes a texture when there is none.
    if (st.textureVersion != st.answer->version) {
        st.texture.reset();
        st.textureVersion = st.answer->version;
    }
    // Without a current GL context the texture is left unmade and this is tried again on the next
    // draw, so the answer isn't lost.
    if (picture && image && image->width > 0 && image->height > 0 && !st.texture && gl::hasCurrentContext()) {
        st.texture = std::make_unique<gl::Texture>(image->width, image->height, gl::TextureFormat::rgba8);
        st.texture->upload(image->rgba.data());
        gl::markSteady(st.texture->id());  // a new picture makes a new texture
    }

    // Stays in force to the end of the function, so picture and glyph fade alike when the layer is
    // off.
    StyleAlpha fade(on ? 1 : kOffOpacity);
    Painter painter = Painter::window();
    ImGui::PushClipRect(at, end, true);
    if (picture && image && image->width > 0 && image->height > 0) {
        // The rounded frame as a polygon, each corner's point taking the UV of its place in the frame.
        const std::array<float, 4> uv = fillUVs(image->width, image->height, size);
        std::vector<ImVec2> points;
        std::vector<ImVec2> uvs;
        // The radius can't pass half of either side, or the corner arcs of a very small frame
        // would cross.
        const float r = std::min({kRadius, size.x / 2, size.y / 2});
        // The order matters: top right, bottom right, bottom left, top left, the same clockwise
        // round as the angles below, so that consecutive points trace the outline.
        const ImVec2 centres[] = {
            {end.x - r, at.y + r}, {end.x - r, end.y - r}, {at.x + r, end.y - r}, {at.x + r, at.y + r}};
        constexpr int kSteps = 4;
        // Each corner sweeps a quarter turn in four steps, giving 5 points and 20 in all. With y
        // pointing down, corner 0 runs from -90° (straight up) to 0° (right), its middle point at
        // -45°; the straight sides come from joining one corner's last point to the next one's
        // first.
        for (int corner = 0; corner < 4; ++corner) {
            for (int i = 0; i <= kSteps; ++i) {
                const double angle = (corner - 1 + static_cast<double>(i) / kSteps) * M_PI / 2;
                const ImVec2 p{centres[corner].x + r * static_cast<float>(std::cos(angle)),
                               centres[corner].y + r * static_cast<float>(std::sin(angle))};
                points.push_back(p);
                // Maps the point's place in the frame linearly onto the trimmed UV range, so
                // rounding the corners doesn't distort the picture.
                uvs.push_back({uv[0] + (uv[2] - uv[0]) * (p.x - at.x) / size.x,
                               uv[1] + (uv[3] - uv[1]) * (p.y - at.y) / size.y});
            }
        }
        painter.premultipliedPolygon(st.texture ? st.texture->id() : 0, points, uvs, 1, image.get());
    } else {
        // The stage colour is dark in every theme: the glyph takes the ink of dark surfaces.
        painter.rect(at, end, theme.stage, 1, kRadius);
        // Leaves 2 points above and below: a 17-point frame gets a 13-point glyph, centred with
        // 6.5 points on each side.
        const float glyph = std::max(size.y - 4, 0.0f);
        OnDarkScope dark;
        LiveGlyph(source.kind, on)
            .draw(painter, {at.x + (size.x - glyph) / 2, at.y + (size.y - glyph) / 2}, glyph,
                  ImGui::GetID("glyph"));
    }
    ImGui::PopClipRect();
    ImGui::Dummy(size);
    ImGui::PopID();
}

// The base is always first and the mix always last, so there are at least two segments, and upper
// layer `i` sits at place `i + 1`.
std::vector<LayerRef> LayerSwitch::segments(const Stack& stack) {
    std::vector<LayerRef> out{LayerRef::base()};
    for (const MediaLayer& layer : stack.upper) out.push_back(LayerRef::upper(layer.id));
    out.push_back(LayerRef::all());
    return out;
}

// Falling back to 0 puts the pill on the base when the shown layer is no longer in the stack.
std::size_t LayerSwitch::chosen(const std::vector<LayerRef>& segments, const LayerRef& shown) {
    return shown.firstIndex(segments).value_or(0);
}

// The well keeps 2 points at each end and shares out the rest. With a width of 204 and 4 segments
// each takes 50, so segment 2 starts at 102.
double LayerSwitch::pillX(std::size_t chosen, std::size_t count, double width) {
    const double segment = count == 0 ? 0 : (width - 4) / static_cast<double>(count);
    return static_cast<double>(chosen) * segment + 2;
}

std::optional<std::string> LayerSwitch::countText(const AppModel::CardCount& count) {
    if (count.all == 0) return std::nullopt;
    if (count.on == count.all) return std::to_string(count.all) + " fx";
    return std::to_string(count.on) + " of " + std::to_string(count.all) + " fx";
}

std::string LayerSwitch::mixText(const Stack& stack) {
    const auto on =
        std::count_if(stack.upper.begin(), stack.upper.end(), [](const MediaLayer& l) { return l.enabled; });
    return std::to_string(on) + " of " + std::to_string(stack.upper.size()) + " on";
}

// An upper layer's number is its index plus 2, since the base is 1: the first media layer reads
// "2". A layer that isn't in the stack gets two empty strings.
LayerSwitch::Label LayerSwitch::label(const AppModel& model, const Stack& stack, const LayerRef& segment) {
    switch (segment.which) {
        case LayerRef::Case::base:
            return {"1", model.baseSourceTitle()};
        case LayerRef::Case::upper:
            for (std::size_t i = 0; i < stack.upper.size(); ++i)
                if (stack.upper[i].id == segment.id) return {std::to_string(i + 2), stack.upper[i].title()};
            return {"", ""};
        case LayerRef::Case::all:
            break;
    }
    return {"", "Mix"};
}

// Returning early for the segment already shown also spares the haptic tick and the spring.
void LayerSwitch::pick(const LayerRef& segment) const {
    if (!model || model->shownLayer.get() == segment) return;
    KitContext::current().haptics().perform(Haptics::Pattern::alignment);
    AppModel* app = model;
    Animation::withSpring(Animation::uiSpring, [&] { app->openLayer(segment); });
}

void LayerSwitch::show(const char* id) const {
    if (!model) return;
    KitContext& kit = KitContext::current();
    const Theme theme = kit.theme();  // a copy: the thumb's glyph pushes another theme
    const Stack& stack = model->stack.get();
    const std::vector<LayerRef> segs = segments(stack);
    const std::size_t picked = chosen(segs, model->shownLayer.get());
    ImGui::PushID(id);
    const ImGuiID viewId = ImGui::GetID("view");
    bool appeared = false;
    LayerSwitchSwitchState& st = kit.state<LayerSwitchSwitchState>(viewId, &appeared);

    const ImVec2 top = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const ImVec2 min{top.x + kInset, top.y + kInset};
    const float w = width - 2 * kInset;
    const float h = kHeight - 2 * kInset;
    const double target = pillX(picked, segs.size(), w);
    // The spring is started only when the target differs, because starting it on every frame would
    // keep the pill from settling. A new panel width or layer count moves the target too, so the
    // pill also slides then; under Reduce Motion it jumps.
    if (!st.placed || kit.reduceMotion()) {
        st.pill.jump(target);
        st.placed = true;
    } else if (st.pill.target() != target) {
        st.pill.animate(target, Animation::tapSpring);
    }
    st.pill.step(kit.deltaTime());

    ImDrawList* list = ImGui::GetWindowDrawList();
    // Painting order is the layering: the well, then the pill, then each segment's content on top.
    Face::sunkStyle(theme.keyEdge(), 24, theme).fill(list, {min, {min.x + w, min.y + h}, kWellRadius});
    const float segment = (w - 4) / static_cast<float>(segs.size());
    const float pillLeft = min.x + static_cast<float>(st.pill.value());
    Face::raisedStyle(false, theme.keyColour(), 20, theme)
        .fill(list,
              {{pillLeft, min.y + 2}, {pillLeft + segment, min.y + std::max(h - 2, 2.0f)}, kPillRadius});

    Painter painter = Painter::window();
    const RGB faint = theme.ink.movedTowards(theme.bg, kLayerSwitchFaint);
    const RGB dim = theme.ink.movedTowards(theme.bg, kLayerSwitchDim);
    const FontFace face = Font::ui13();
    const FontFace small = Font::ui10_5();
    for (std::size_t i = 0; i < segs.size(); ++i) {
        const LayerRef& ref = segs[i];
        const bool isChosen = i == picked;
        // The same sum as `pillX`, so the pill at rest lines up exactly with the segment.
        const float left = min.x + 2 + segment * static_cast<float>(i);
        // Scoped by place in the row and not by layer, so a thumb's state belongs to the place.
        // When layers are reordered, the thumb there sees a different file and asks again.
        ImGui::PushID(static_cast<int>(i));
        ImGui::SetCursorScreenPos({left, min.y});
        // ImGui refuses a button of zero size, hence the floor of 1 point. `picked` was read
        // before the loop, so a click changes the highlight and the pill from the next frame on.
        if (ImGui::InvisibleButton("segment", {std::max(segment, 1.0f), h})) pick(ref);
        if (ImGui::IsItemHovered())
            showTooltip(ref.which == LayerRef::Case::all
                            ? "Every layer together: how they stack, and effects on the mix"
                            : "Edit this layer. The stage shows it on its own.");
        // Content starts 8 points in and is cut 10 points before the segment's right edge, so that
        // neighbours never run into each other.
        ImGui::PushClipRect({left, min.y}, {left + segment - 10, min.y + h}, true);
        const float middle = min.y + h / 2;
        float x = left + 8;
        const Label words = label(*model, stack, ref);
        const float lineGap = 4;
        // "Ag" has both an ascender and a descender, so it stands for a full line; measuring the
        // real words could set segments at different heights.
        const float line1 = face.measure("Ag").y;
        const float line2 = small.measure("Ag").y;
        // Centres both lines and the gap as one block: with lines of 16 and 13 points the block is
        // 33 high and starts 16.5 above the middle.
        const float textTop = middle - (line1 + lineGap + line2) / 2;
        if (ref.which == LayerRef::Case::all) {
            // The mix: the "Over it" icon, still, then "Mix" over how many media layers are on.
            const RGB colour = isChosen ? theme.ink : dim;
            DotIconView{.icon = &DotIcon::forLabel("Over it"), .colour = colour}.draw(
                painter, {x, middle - DotIconView::kSize / 2}, ImGui::GetID("overIt"));
            x += DotIconView::kSize + 8;
            painter.text(face, {x, textTop}, "Mix", colour);
            painter.text(small, {x, textTop + line1 + lineGap}, mixText(stack), faint);
        } else {
            // The base shows the file loaded on stage and is always on; a media layer its own file.
            SourceSettings source = stack.source;
            std::optional<std::string> file;
            if (const std::shared_ptr<MediaSource>& media = model->media.get()) file = media->url().string();
            bool on = true;
            double mix = 1;
            // Overrides the base's values only for an upper segment with a matching id; the base
            // itself keeps the defaults set above.
            for (const MediaLayer& layer : stack.upper)
                if (ref.which == LayerRef::Case::upper && layer.id == ref.id) {
                    source = layer.source;
                    file = layer.source.mediaPath;
                    on = layer.enabled;
                    mix = layer.mix;
                }
            ImGui::SetCursorScreenPos({x, middle - LayerThumb::kHeight / 2});
            LayerThumb{.source = source, .file = file, .on = on}.show("thumb");
            x += LayerThumb::kWidth + 8;
            painter.text(face, {x, textTop}, words.number, faint);
            const float numberWidth = face.measure(words.number).x;
            // The title gives up its room first: cut at its end, the number never.
            const float titleLeft = x + numberWidth + 5;
            // Ends at the same x as the clip, so the title is shortened with an ellipsis before
            // the clip could slice a letter. In a narrow segment the room is held at 0.
            const float titleRoom = std::max(left + segment - 10 - titleLeft, 0.0f);
            painter.text(face, {titleLeft, textTop}, tailTruncated(face, words.title, titleRoom),
                         isChosen ? theme.ink : dim);
            ImGui::SetCursorScreenPos({x, textTop + line1 + lineGap});
            // Half the small line's height below that line's top, which centres the dots on the
            // card count beside them.
            MixDots{.mix = mix, .on = on}.show(textTop + line1 + lineGap + line2 / 2);
            if (const std::optional<std::string> count = countText(model->layerCards(ref)))
                painter.text(small, {x + MixDots::kWidth + 6, textTop + line1 + lineGap}, *count, faint);
        }
        ImGui::PopClipRect();
        ImGui::PopID();
    }
    // The cursor was moved for each segment, so the whole row is reserved from its corner as one
    // item for the layout that follows.
    ImGui::SetCursorScreenPos(top);
    ImGui::Dummy({width, kHeight});
    ImGui::PopID();
}

}  // namespace tessaron
