#include "panel/layer_switch.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/spring.h"
#include "kit/with_spring.h"
#include "platform/core/haptics.h"
#include "platform/gl/texture.h"
#include "sources/thumbnails.h"

namespace tessaron {

namespace {

constexpr double kFaint = 0.66;
constexpr double kDim = 0.38;

// The pill's slide, kept per switch.
struct SwitchState {
    Animated pill;
    bool placed = false;
};

}  // namespace

int MixDots::lit() const {
    if (!on) return 0;
    return static_cast<int>(std::clamp(std::round(mix * 5), 0.0, 5.0));
}

std::string MixDots::accessibilityLabel() const {
    return "Mix " + std::to_string(static_cast<long long>(std::round(mix * 100))) + " percent";
}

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

std::array<float, 4> LayerThumb::fillUVs(double width, double height) {
    if (!(width > 0) || !(height > 0)) return {0, 0, 1, 1};
    const double want = static_cast<double>(kWidth) / kHeight;
    const double have = width / height;
    if (have > want) {
        const float cut = static_cast<float>((1 - want / have) / 2);
        return {cut, 0, 1 - cut, 1};
    }
    const float cut = static_cast<float>((1 - have / want) / 2);
    return {0, cut, 1, 1 - cut};
}

namespace {

// The picture a thumb keeps: the file it asked for and the last answer (kept until a new one comes).
struct ThumbState {
    struct Held {
        std::string file;
        Thumbnails::Image image;
        std::uint64_t version = 0;
    };
    std::shared_ptr<Held> held = std::make_shared<Held>();
    std::optional<std::string> asked;
};

}  // namespace

void LayerThumb::show(const char* id) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 end{at.x + kWidth, at.y + kHeight};
    Painter painter = Painter::window();
    const double opacity = on ? 1 : 0.3;
    ImGui::PushID(id);
    ThumbState& st = kit.state<ThumbState>(ImGui::GetID("thumb"));
    const bool picture = source.kind == SourceKind::picture && file && !file->empty();
    if (picture && st.asked != file) {
        st.asked = file;
        std::weak_ptr<ThumbState::Held> weak = st.held;
        const std::string path = *file;
        Thumbnails::shared().thumbnail(path, kWidth * 2, kHeight * 2, [weak, path](Thumbnails::Image image) {
            if (auto held = weak.lock()) {
                held->file = path;
                held->image = std::move(image);
                ++held->version;
            }
        });
    }
    const Thumbnails::Image image = picture ? st.held->image : nullptr;
    if (image && image->width > 0 && image->height > 0) {
        const std::string key = "layerThumb." + st.held->file + "." + std::to_string(st.held->version) + "." +
                                std::to_string(ImGui::GetID("thumb"));
        const unsigned texture = kit.texture(key, [&image] {
            auto made = std::make_unique<gl::Texture>(image->width, image->height, gl::TextureFormat::rgba8);
            made->upload(image->rgba.data());
            return made;
        });
        const std::array<float, 4> uv = fillUVs(image->width, image->height);
        painter.premultipliedPolygon(texture, {at, {end.x, at.y}, end, {at.x, end.y}},
                                     {{uv[0], uv[1]}, {uv[2], uv[1]}, {uv[2], uv[3]}, {uv[0], uv[3]}},
                                     opacity, image.get());
    } else {
        switch (source.kind) {
            case SourceKind::ground:
                painter.rect(at, end, RGB{0.04, 0.04, 0.04}, opacity, 3);
                break;
            case SourceKind::aura: {
                float r = 0, g = 0, b = 0;
                ImGui::ColorConvertHSVtoRGB(static_cast<float>(source.colour - std::floor(source.colour)),
                                            0.55f, 0.85f, r, g, b);
                painter.rect(at, end, RGB{r, g, b}, opacity, 3);
                break;
            }
            case SourceKind::picture:
            case SourceKind::space: {
                painter.rect(at, end, theme.stage, opacity, 3);
                const char* sign = source.kind == SourceKind::space ? "3D" : "\u25a1";
                const FontFace face = Font::ui10_5();
                const ImVec2 s = face.measure(sign);
                painter.text(face, {at.x + (kWidth - s.x) / 2, at.y + (kHeight - s.y) / 2}, sign,
                             theme.ink.movedTowards(theme.bg, kDim), opacity);
                break;
            }
        }
    }
    ImGui::Dummy({kWidth, kHeight});
    ImGui::PopID();
}

std::vector<LayerRef> LayerSwitch::segments(const Stack& stack) {
    std::vector<LayerRef> out{LayerRef::base()};
    for (const MediaLayer& layer : stack.upper) out.push_back(LayerRef::upper(layer.id));
    out.push_back(LayerRef::all());
    return out;
}

std::size_t LayerSwitch::chosen(const std::vector<LayerRef>& segments, const LayerRef& shown) {
    return shown.firstIndex(segments).value_or(0);
}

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

void LayerSwitch::pick(const LayerRef& segment) const {
    if (!model || model->shownLayer.get() == segment) return;
    KitContext::current().haptics().perform(Haptics::Pattern::alignment);
    AppModel* app = model;
    Animation::withSpring(Animation::uiSpring, [&] { app->openLayer(segment); });
}

void LayerSwitch::show(const char* id) const {
    if (!model) return;
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const Stack& stack = model->stack.get();
    const std::vector<LayerRef> segs = segments(stack);
    const std::size_t picked = chosen(segs, model->shownLayer.get());
    ImGui::PushID(id);
    const ImGuiID viewId = ImGui::GetID("view");
    bool appeared = false;
    SwitchState& st = kit.state<SwitchState>(viewId, &appeared);

    const ImVec2 top = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const ImVec2 min{top.x + kInset, top.y + kInset};
    const float w = width - 2 * kInset;
    const float h = kHeight - 2 * kInset;
    const double target = pillX(picked, segs.size(), w);
    if (!st.placed || kit.reduceMotion()) {
        st.pill.jump(target);
        st.placed = true;
    } else if (st.pill.target() != target) {
        st.pill.animate(target, Animation::tapSpring);
    }
    st.pill.step(kit.deltaTime());

    ImDrawList* list = ImGui::GetWindowDrawList();
    Face::sunkStyle(theme.keyEdge(), 24, theme).fill(list, {min, {min.x + w, min.y + h}, kWellRadius});
    const float segment = (w - 4) / static_cast<float>(segs.size());
    const float pillLeft = min.x + static_cast<float>(st.pill.value());
    Face::raisedStyle(false, theme.keyColour(), 20, theme)
        .fill(list,
              {{pillLeft, min.y + 2}, {pillLeft + segment, min.y + std::max(h - 2, 2.0f)}, kPillRadius});

    Painter painter = Painter::window();
    const RGB faint = theme.ink.movedTowards(theme.bg, kFaint);
    const RGB dim = theme.ink.movedTowards(theme.bg, kDim);
    const FontFace face = Font::ui13();
    const FontFace small = Font::ui10_5();
    for (std::size_t i = 0; i < segs.size(); ++i) {
        const LayerRef& ref = segs[i];
        const bool isChosen = i == picked;
        const float left = min.x + 2 + segment * static_cast<float>(i);
        ImGui::PushID(static_cast<int>(i));
        ImGui::SetCursorScreenPos({left, min.y});
        if (ImGui::InvisibleButton("segment", {std::max(segment, 1.0f), h})) pick(ref);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", ref.which == LayerRef::Case::all
                                        ? "Every layer together: how they stack, and effects on the mix"
                                        : "Edit this layer. The stage shows it on its own.");
        ImGui::PushClipRect({left, min.y}, {left + segment - 10, min.y + h}, true);
        const float middle = min.y + h / 2;
        float x = left + 8;
        const Label words = label(*model, stack, ref);
        const float lineGap = 4;
        const float line1 = face.measure("Ag").y;
        const float line2 = small.measure("Ag").y;
        const float textTop = middle - (line1 + lineGap + line2) / 2;
        if (ref.which == LayerRef::Case::all) {
            const RGB colour = isChosen ? theme.ink : dim;
            painter.text(face, {x, textTop}, "Mix", colour);
            painter.text(small, {x, textTop + line1 + lineGap}, mixText(stack), faint);
        } else {
            SourceSettings source = stack.source;
            bool on = true;
            double mix = 1;
            for (const MediaLayer& layer : stack.upper)
                if (ref.which == LayerRef::Case::upper && layer.id == ref.id) {
                    source = layer.source;
                    on = layer.enabled;
                    mix = layer.mix;
                }
            ImGui::SetCursorScreenPos({x, middle - LayerThumb::kHeight / 2});
            LayerThumb{.source = source, .file = source.mediaPath, .on = on}.show("thumb");
            x += LayerThumb::kWidth + 8;
            painter.text(face, {x, textTop}, words.number, faint);
            const float numberWidth = face.measure(words.number).x;
            painter.text(face, {x + numberWidth + 5, textTop}, words.title, isChosen ? theme.ink : dim);
            ImGui::SetCursorScreenPos({x, textTop + line1 + lineGap});
            MixDots{.mix = mix, .on = on}.show(textTop + line1 + lineGap + line2 / 2);
            if (const std::optional<std::string> count = countText(model->layerCards(ref)))
                painter.text(small, {x + MixDots::kWidth + 6, textTop + line1 + lineGap}, *count, faint);
        }
        ImGui::PopClipRect();
        ImGui::PopID();
    }
    ImGui::SetCursorScreenPos(top);
    ImGui::Dummy({width, kHeight});
    ImGui::PopID();
}

}  // namespace tessaron
