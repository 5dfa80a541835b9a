#include "device_views/trading_card_view.h"

#include <imgui_stdlib.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "device_views/card_composer.h"
#include "kit/colour.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/shaped_text.h"
#include "models3d/room_thread.h"
#include "platform/core/main_queue.h"
#include "platform/core/serial_queue.h"
#include "platform/gl/blit.h"
#include "platform/gl/render_target.h"
#include "platform/media/picture_orientation.h"
#include "platform/window/window_host.h"
#include "tapes/tape_painter.h"

namespace tessaron {

namespace {

// The card composed on the room thread: its composer, made there, and what it last composed the card
// from (the layers and how many pictures each view had drawn), so that a card like the last is not
// composed again.
struct CardRoomSide {
    std::unique_ptr<CardComposer> composer;
    std::optional<CardComposer::Layers> composed;
    std::uint64_t artDrawn = 0, secondDrawn = 0;
};

// A face laid out and painted: what it was drawn from, the facts drawn() gives (all but the count of
// faces drawn) and its picture.
struct PaintedCardFace {
    CardFace face;
    DeviceTradingCard::Drawn drawn;
    RgbaImage image;
};

// Lays out and paints `face`. Any thread: Pango lays out with the calling thread's own context.
PaintedCardFace paintCardFace(const CardFace& face) {
    TapePainter painter(kCardWidth, kCardHeight, face.k * face.pixelScale);
    PaintedCardFace out{face, {}, {}};
    out.drawn.marks = drawCardFace(painter, face);
    for (const TapePainter::Drawn& mark : painter.drawn()) {
        if (mark.kind == TapePainter::Drawn::Kind::text) out.drawn.texts.push_back(mark.what);
        if (mark.what == "veil") out.drawn.veil = true;
        if (mark.what == "rule") out.drawn.ruleHeight = mark.h;
    }
    if (face.style == CardStyle::spec) {
        out.drawn.frameLine = cardFrameLineWidth(face.k);
    } else {
        out.drawn.ruleHeight = 0;
    }
    out.image = painter.image();
    return out;
}

// The faces' worker: Cairo and Pango take tens of milliseconds over a face, too long for a window's frame.
SerialQueue& cardFaceQueue() {
    static SerialQueue queue("tessaron.cardface");
    return queue;
}

// What a card and its faces' tasks share, so that a task in flight outlives the card's state: the newest
// face asked for and not yet taken by the worker, and the newest face painted and not yet taken by the
// window.
struct CardFaceWork {
    std::mutex lock;
    std::optional<CardFace> wanted;
    std::optional<PaintedCardFace> painted;
};

struct TradingCardState {
    std::unique_ptr<CardComposer> composer;  // on the window's thread, without a room thread
    std::optional<CardFace> face;            // the face drawn() and the marks are of
    DeviceTradingCard::Drawn drawn;
    // With a room thread: the composer there, the pictures it composes into, whether a composition is
    // on its way, and the face's picture not handed over yet.
    std::unique_ptr<RoomObject<CardRoomSide>> room;
    std::shared_ptr<RoomPicture> picture;
    RoomScreen screen;  // where the window shows it
    std::shared_ptr<std::atomic<bool>> busy;
    std::optional<RgbaImage> faceToHand;
    // With a room thread the face is painted on the faces' worker: the last face asked of it, and what
    // the card shares with its tasks.
    std::optional<CardFace> asked;
    std::shared_ptr<CardFaceWork> work;
};

TradingCardState& tradingCardState() {
    return KitContext::current().state<TradingCardState>(ImGui::GetID("##tradingCard"));
}

// Draws the face again when what it shows changed, at once. Without a room thread.
void refreshCardFace(TradingCardState& state, const CardFace& face) {
    if (state.face && *state.face == face && state.composer && state.composer->hasFace()) return;
    PaintedCardFace painted = paintCardFace(face);
    painted.drawn.faceDraws = state.drawn.faceDraws + 1;
    if (!state.composer) state.composer = std::make_unique<CardComposer>();
    state.composer->setFace(painted.image);
    state.drawn = std::move(painted.drawn);
    state.face = face;
}

// With a room thread: takes in the newest face the worker painted, for the room's next composition, and
// asks the worker for `face` when it was not asked for last. The worker paints the newest face asked
// for; a task finding it taken by the one before leaves it at that.
void followCardFace(TradingCardState& state, const CardFace& face) {
    std::optional<PaintedCardFace> painted;
    {
        const std::lock_guard<std::mutex> guard(state.work->lock);
        painted.swap(state.work->painted);
    }
    if (painted) {
        painted->drawn.faceDraws = state.drawn.faceDraws + 1;
        state.drawn = std::move(painted->drawn);
        state.face = std::move(painted->face);
        state.faceToHand = std::move(painted->image);
    }
    if (state.asked && *state.asked == face) return;
    state.asked = face;
    {
        const std::lock_guard<std::mutex> guard(state.work->lock);
        state.work->wanted = face;
    }
    cardFaceQueue().async([work = state.work] {
        std::optional<CardFace> wanted;
        {
            const std::lock_guard<std::mutex> guard(work->lock);
            wanted.swap(work->wanted);
        }
        if (!wanted) return;
        PaintedCardFace done = paintCardFace(*wanted);
        {
            const std::lock_guard<std::mutex> guard(work->lock);
            work->painted = std::move(done);
        }
        MainQueue::shared().post([] {});  // wakes the window's loop
    });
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
            state.work = std::make_shared<CardFaceWork>();
        }
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 cardSize = size();
    const double pixelScale = std::max(1.0f, ImGui::GetIO().DisplayFramebufferScale.x);
    const CardFace face{device, style,     k, naming ? std::optional<std::string>(*naming) : std::nullopt,
                        fades,  pixelScale};
    if (state.room) {
        followCardFace(state, face);
    } else {
        refreshCardFace(state, face);
    }
    // The marks place the name field and the art: until the first face is painted the card only keeps
    // its place.
    if (!state.face) {
        ImGui::SetCursorScreenPos(at);
        ImGui::Dummy(cardSize);
        ImGui::PopID();
        return;
    }
    // The face shown, with the marks, colours and fade it was painted for (while a new one is painted on
    // the worker, the one before).
    const CardFace& drawnFace = *state.face;
    const CardMarks& marks = state.drawn.marks;
    const DeviceStudio studio = cardStudio(drawnFace.style, drawnFace.device.theme());

    // The name field goes in front and is submitted first, so that it takes the pointer before the art.
    ImDrawList* list = ImGui::GetWindowDrawList();
    ImDrawListSplitter layers;
    layers.Split(list, 2);
    if (naming) {
        layers.SetCurrentChannel(list, 1);
        const FontFace font =
            Font::glyphic(static_cast<float>((drawnFace.style == CardStyle::spec ? 72 : 76) * k));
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
    parts.fades = drawnFace.fades;
    if (drawnFace.fades) {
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
                // The window asks each frame; the room composes only what would differ from the last.
                const std::uint64_t artDrawn = art ? art->roomDrawn() : 0;
                const std::uint64_t secondDrawn = second ? second->roomDrawn() : 0;
                if (!face && side.composed && *side.composed == parts && side.artDrawn == artDrawn &&
                    side.secondDrawn == secondDrawn) {
                    busy->store(false);
                    return;
                }
                side.composed.reset();
                if (const gl::RenderTarget* card = side.composer->compose(parts)) {
                    picture->draw(card->width(), card->height(),
                                  [&](const gl::Framebuffer& into) { gl::blit(card->framebuffer(), into); });
                    side.composed = parts;
                    side.artDrawn = artDrawn;
                    side.secondDrawn = secondDrawn;
                }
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

void waitForCardFaces() {
    cardFaceQueue().sync([] {});
}

CardComposer* cardComposer(const char* id) {
    ImGui::PushID(id);
    CardComposer* composer = tradingCardState().composer.get();
    ImGui::PopID();
    return composer;
}

}  // namespace tessaron
