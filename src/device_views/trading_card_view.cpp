#include "device_views/trading_card_view.h"

#include <imgui_stdlib.h>

#include <algorithm>
#include <atomic>

#include "device_views/card_composer.h"
#include "kit/colour.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/shaped_text.h"
#include "models3d/room_thread.h"
#include "platform/core/main_queue.h"
#include "platform/gl/blit.h"
#include "platform/gl/render_target.h"
#include "platform/media/picture_orientation.h"
#include "platform/window/window_host.h"
#include "tapes/tape_painter.h"

namespace tessaron {

namespace {

// The card composed on the room thread: its composer, made there.
struct CardRoomSide {
    std::unique_ptr<CardComposer> composer;
};

struct TradingCardState {
    std::unique_ptr<CardComposer> composer;  // on the window's thread, without a room thread
    std::optional<CardFace> face;
    DeviceTradingCard::Drawn drawn;
    // With a room thread: the composer there, the pictures it composes into, whether a composition is
    // on its way, and the face's picture not handed over yet.
    std::unique_ptr<RoomObject<CardRoomSide>> room;
    std::shared_ptr<RoomPicture> picture;
    RoomScreen screen;  // where the window shows it
    std::shared_ptr<std::atomic<bool>> busy;
    std::optional<RgbaImage> faceToHand;
};

TradingCardState& tradingCardState() {
    return KitContext::current().state<TradingCardState>(ImGui::GetID("##tradingCard"));
}

// Draws the face again when what it shows changed.
void refreshCardFace(TradingCardState& state, const CardFace& face) {
    if (state.face && *state.face == face && (state.room || (state.composer && state.composer->hasFace())))
        return;
    TapePainter painter(kCardWidth, kCardHeight, face.k * face.pixelScale);
    DeviceTradingCard::Drawn drawn;
    drawn.marks = drawCardFace(painter, face);
    for (const TapePainter::Drawn& mark : painter.drawn()) {
        if (mark.kind == TapePainter::Drawn::Kind::text) drawn.texts.push_back(mark.what);
        if (mark.what == "veil") drawn.veil = true;
        if (mark.what == "rule") drawn.ruleHeight = mark.h;
    }
    if (face.style == CardStyle::spec) {
        drawn.frameLine = cardFrameLineWidth(face.k);
    } else {
        drawn.ruleHeight = 0;
    }
    drawn.faceDraws = state.drawn.faceDraws + 1;
    if (state.room) {
        state.faceToHand = painter.image();
    } else {
        if (!state.composer) state.composer = std::make_unique<CardComposer>();
        state.composer->setFace(painter.image());
    }
    state.drawn = std::move(drawn);
    state.face = face;
}

}  // namespace

ImVec2 DeviceTradingCard::size() const {
    return {static_cast<float>(kCardWidth * k), static_cast<float>(kCardHeight * k)};
}

void DeviceTradingCard::show(const char* id) const {
    // A card with no size draws nothing: Cairo and GL cannot take one.
    if (!(k > 0)) return;
    ImGui::PushID(id);
    TradingCardState& state = tradingCardState();
    if (!state.room && !state.composer)
        if (std::shared_ptr<RoomThread> room = RoomThread::shared()) {
            state.room = std::make_unique<RoomObject<CardRoomSide>>(
                std::move(room), [] { return std::make_shared<CardRoomSide>(); });
            state.picture = std::make_shared<RoomPicture>();
            state.busy = std::make_shared<std::atomic<bool>>(false);
        }
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 cardSize = size();
    const double pixelScale = std::max(1.0f, ImGui::GetIO().DisplayFramebufferScale.x);
    const CardFace face{device, style,     k, naming ? std::optional<std::string>(*naming) : std::nullopt,
                        fades,  pixelScale};
    refreshCardFace(state, face);
    const CardMarks& marks = state.drawn.marks;
    const DeviceStudio studio = cardStudio(style, device.theme());

    // The name field goes in front and is submitted first, so that it takes the pointer before the art.
    ImDrawList* list = ImGui::GetWindowDrawList();
    ImDrawListSplitter layers;
    layers.Split(list, 2);
    if (naming) {
        layers.SetCurrentChannel(list, 1);
        const FontFace font = Font::glyphic(static_cast<float>((style == CardStyle::spec ? 72 : 76) * k));
        const float fieldHeight = font.size;
        const ImVec2 box{at.x + static_cast<float>(marks.name.x * k),
                         at.y + static_cast<float>(marks.name.y * k)};
        const float boxHeight = static_cast<float>(marks.name.height * k);
        ImGui::SetCursorScreenPos({box.x, box.y + std::max(0.0f, (boxHeight - fieldHeight) / 2)});
        ImGui::SetNextItemWidth(static_cast<float>(marks.name.width * k));
        if (font.font) {
            ImGui::PushFont(font.font);
            ImGui::SetWindowFontScale(font.size / std::max(1.0f, font.font->FontSize));
        }
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {0, 0});
        ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0);
        ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
        ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, IM_COL32(0, 0, 0, 0));
        ImGui::PushStyleColor(ImGuiCol_FrameBgActive, IM_COL32(0, 0, 0, 0));
        ImGui::PushStyleColor(ImGuiCol_Text, toImColour(studio.title));
        ImGui::PushStyleColor(ImGuiCol_TextDisabled, toImColour(studio.faint));
        ImGui::PushStyleColor(ImGuiCol_TextSelectedBg, toImColour(studio.title.rgb, 0.2));
        const std::string hint = widgetLabel(device.theme().name);
        atlasMeets(*naming);
        const bool entered =
            ImGui::InputTextWithHint("##name", hint.c_str(), naming, ImGuiInputTextFlags_EnterReturnsTrue);
        if (ImGui::IsItemHovered() && !ImGui::IsItemActive())
            ImGui::SetTooltip("%s", "The device's name. Type to rename it.");
        ImGui::PopStyleColor(6);
        ImGui::PopStyleVar(2);
        if (font.font) {
            ImGui::SetWindowFontScale(1);
            ImGui::PopFont();
        }
        if (entered && onNamed) onNamed();
    }
    layers.SetCurrentChannel(list, 0);

    ImGui::SetCursorScreenPos(at);
    const CardRect place{marks.place.x * k, marks.place.y * k, marks.place.width * k, marks.place.height * k};
    const CardArt pictures = art ? art(place, {cardSize.x, cardSize.y}) : CardArt{};

    CardComposer::Layers parts;
    parts.width = std::max(1, static_cast<int>(cardSize.x * pixelScale + 0.5));
    parts.height = std::max(1, static_cast<int>(cardSize.y * pixelScale + 0.5));
    parts.corner = kCardCorner * k * pixelScale;
    parts.art = pictures.texture;
    parts.ground = studio.backdrop;
    parts.art2 = pictures.second;
    parts.art2Rect = {pictures.secondRect.x / cardSize.x, pictures.secondRect.y / cardSize.y,
                      pictures.secondRect.width / cardSize.x, pictures.secondRect.height / cardSize.y};
    parts.fades = fades;
    if (fades) {
        const CardFade fade = cardFade(kCardHeight, 1, marks.name.y);
        parts.stopsA = fadeStops(kCardHeight, fade, 1.0);
        parts.stopsB = fadeStops(kCardHeight, fade, 2.2);
        parts.radiusA = 10 * k * pixelScale;
        parts.radiusB = 28 * k * pixelScale;
    }
    if (state.room) {
        // Composed on the room thread, after the device views' frames queued before it, whose
        // pictures it reads; the window shows the newest finished card.
        if (!state.busy->exchange(true)) {
            // The art is read from the device views' pictures in the room's own context.
            state.room->post([parts, face = std::move(state.faceToHand), picture = state.picture,
                              art = pictures.picture, second = pictures.secondPicture,
                              busy = state.busy](CardRoomSide& side) mutable {
                if (!side.composer) side.composer = std::make_unique<CardComposer>();
                if (face) side.composer->setFace(*face);
                const gl::Texture* drawn = art ? art->roomTexture() : nullptr;
                const gl::Texture* drawnSecond = second ? second->roomTexture() : nullptr;
                parts.art = drawn ? drawn->id() : 0;
                parts.art2 = drawnSecond ? drawnSecond->id() : 0;
                if (const gl::RenderTarget* card = side.composer->compose(parts))
                    picture->draw(card->width(), card->height(),
                                  [&](const gl::Framebuffer& into) { gl::blit(card->framebuffer(), into); });
                busy->store(false);
                MainQueue::shared().post([] {});  // wakes the window's loop
            });
            state.faceToHand.reset();
        }
        if (const std::optional<RoomPicture::Shown> shown = state.screen.show(*state.picture)) {
            ImGui::SetCursorScreenPos(at);
            showTexture(shown->texture->id(), cardSize.x, cardSize.y);
        }
    } else if (const gl::RenderTarget* card = state.composer->compose(parts)) {
        ImGui::SetCursorScreenPos(at);
        showTexture(card->texture().id(), cardSize.x, cardSize.y);
    }
    layers.Merge(list);
    ImGui::SetCursorScreenPos(at);
    ImGui::Dummy(cardSize);
    ImGui::PopID();
}

DeviceTradingCard::Drawn DeviceTradingCard::drawn(const char* id) {
    ImGui::PushID(id);
    const Drawn out = tradingCardState().drawn;
    ImGui::PopID();
    return out;
}

CardComposer* cardComposer(const char* id) {
    ImGui::PushID(id);
    CardComposer* composer = tradingCardState().composer.get();
    ImGui::PopID();
    return composer;
}

}  // namespace tessaron
