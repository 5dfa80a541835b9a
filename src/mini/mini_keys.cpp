/*
 * Draws the mini player's keys and turns clicks into model changes. `row` and `tab` place whole
 * groups, `group` steps along one, and `key` draws a single key: it asks `face` for the legend,
 * colours and sunk state, worked out afresh from the model, and hands a click to `press`. Since
 * `press` comes after the drawing, its effect shows when `face` is next asked. The play glyph's
 * morph is kept between frames in the kit's state. Lengths are multiplied by the scale `k`.
 */
#include "mini/mini_keys.h"

#include <imgui_internal.h>

#include <cstdint>
#include <string>

#include "app/app_model.h"
#include "kit/colour.h"
#include "kit/dot_glyph_views.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/scale_drawn.h"
#include "kit/spring.h"
#include "mini/speaker_grille.h"
#include "platform/core/haptics.h"
#include "sources/song_services.h"

namespace tessaron {
namespace {

constexpr double kMiniKeysTooltipDelay = 0.5;  // seconds of hovering before the help shows
constexpr float kPlayGlyph = 18;
constexpr float kDigitSize = 15;

// Ink mixed 38 % of the way towards bg: a key with nothing to act on.
RGB dimmed(const Theme& theme) { return theme.ink.movedTowards(theme.bg, 0.38); }

std::string layoutTitle(MiniLayout layout) { return std::string(title(layout)); }

// Empty for jobs that are not scenes, which tells `face` to leave the digit out.
std::optional<int> sceneNumber(MiniKey key) {
    switch (key) {
        case MiniKey::scene1:
            return 1;
        case MiniKey::scene2:
            return 2;
        case MiniKey::scene3:
            return 3;
        case MiniKey::scene4:
            return 4;
        default:
            return std::nullopt;
    }
}

// The index may be negative or past the end. The size is cast to signed because comparing −1 with
// an unsigned size would turn it into a huge number.
bool hasCurrentSong(const AppModel& model) {
    const std::int64_t at = model.index.get();
    return at >= 0 && at < static_cast<std::int64_t>(model.playlist.get().size());
}

// The play/pause glyph's morph, easing on the ui spring (jumping under Reduce Motion).
struct PlayMorph {
    Animated progress;
    // False until the first frame has set `progress`, so a new key shows its state at once instead
    // of easing into it.
    bool started = false;
};

}  // namespace

// Either source counts: the song player, which may be absent here, or the live input being
// listened to.
bool MiniKeys::playing(const AppModel& model) {
    if (model.player && model.player->isPlaying()) return true;
    return model.listeningPlays();
}

// The third key is left out while it has no job, so the group has two or three keys and `row` must
// measure it each time.
std::vector<MiniKeys::Key> MiniKeys::transport(const AppModel& model) {
    std::vector<Key> keys{Key::playPause, Key::loop};
    if (model.miniKey.get() != MiniKey::none) keys.push_back(Key::programmable);
    return keys;
}

// A ring of portrait, landscape, stage, player and back to portrait. The last step is the return
// after the switch, which also catches a value outside the enum.
MiniLayout MiniKeys::nextLayout(MiniLayout layout) {
    switch (layout) {
        case MiniLayout::portrait:
            return MiniLayout::landscape;
        case MiniLayout::landscape:
            return MiniLayout::stage;
        case MiniLayout::stage:
            return MiniLayout::player;
        case MiniLayout::player:
            break;
    }
    return MiniLayout::portrait;
}

// Changes nothing, so it can be asked at any time. Fields a key does not set keep their defaults,
// and `key` draws a digit in preference to a glyph.
MiniKeys::Face MiniKeys::face(Key key, const AppModel& model, const Theme& theme, MiniLayout layout) {
    Face f;
    f.colour = theme.ink;
    switch (key) {
        case Key::playPause: {
            const bool plays = playing(model);
            f.title = plays ? "Pause" : "Play";
            f.help = plays ? "Pause (Space)" : "Play (Space)";
            f.playing = plays ? 1 : 0;
            f.sunk = plays;
            // Dimmed only when there is neither a current song nor listening.
            if (!hasCurrentSong(model) && !model.listening.get()) f.colour = dimmed(theme);
            break;
        }
        case Key::loop:
            f.title = "Loop";
            f.help = "Loop (Ctrl+L)";
            f.glyph = KeyGlyph{KeyGlyph::Kind::loop};
            f.lit = model.loop.get();
            f.sunk = f.lit;
            break;
        case Key::programmable: {
            const MiniKey job = model.miniKey.get();
            f.title = std::string(title(job));
            f.help = f.title;
            f.lit = model.miniKeyLit();
            f.sunk = f.lit;
            f.glyph = keyGlyph(job);
            if (const std::optional<int> scene = sceneNumber(job)) {
                f.digit = std::to_string(*scene);
                // Scenes are numbered from 1 on the key but from 0 in the book: the key "3" is in
                // full ink while `current()` is 2.
                f.colour = model.book.get().current() == *scene - 1 ? theme.ink : dimmed(theme);
            }
            // Record alone sets its own lit colours: the live colour on graphite and paper, plain
            // ink on other themes.
            if (job == MiniKey::record) {
                f.litColour = theme.id == "graphite" || theme.id == "paper" ? theme.live : theme.ink;
                f.litDim = theme.softInk();
            }
            break;
        }
        case Key::view:
            f.title = "View: " + layoutTitle(layout);
            f.help =
                layoutTitle(layout) + ". Press for " + layoutTitle(nextLayout(layout)) + " (Alt+Shift+V)";
            f.glyph = KeyGlyph::view(layout);
            break;
        case Key::full:
            f.title = "Full window";
            f.help = "Back to the whole window (Alt+Shift+M)";
            f.glyph = KeyGlyph{KeyGlyph::Kind::full};
            break;
    }
    return f;
}

void MiniKeys::press(Key key, AppModel& model, Haptics& haptics) {
    // The full window key is the one that gives no tick.
    if (key != Key::full) haptics.perform(Haptics::Pattern::generic);
    switch (key) {
        case Key::playPause:
            model.playPause();
            break;
        case Key::loop: {
            // The old value is read before the switch, since the loop is reset only when it goes
            // from on to off.
            const bool was = model.loop.get();
            model.loop.set(!was);
            if (was) model.resetLoop();
            break;
        }
        case Key::programmable:
            model.pressMiniKey();
            break;
        case Key::view:
            model.setMiniLayout(nextLayout(model.miniLayout.get()));
            break;
        case Key::full:
            model.setMini(false);
            break;
    }
}

float MiniKeys::groupWidth(std::size_t keys) const {
    // With no keys, `keys - 1` would wrap round to a huge unsigned number. Three keys take three
    // key widths and two spacings, times `k`.
    if (keys == 0) return 0;
    return static_cast<float>(k) *
           (kKey * static_cast<float>(keys) + kSpacing * static_cast<float>(keys - 1));
}

ImVec2 MiniKeys::tabSize(std::size_t keys) const {
    const auto s = static_cast<float>(k);
    return {groupWidth(keys) + 2 * kTabPadding * s, (kTabTop + kKey + kTabBottom) * s};
}

void MiniKeys::key(AppModel& model, Key which, ImVec2 topLeft) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const Face f = face(which, model, theme, layout);
    const auto s = static_cast<float>(k);
    const float side = kKey * s;
    // Each key's number goes on the ID stack, so the names "key" and "morph" can be the same for
    // all of them without clashing.
    ImGui::PushID(static_cast<int>(which));
    const ImGuiID id = ImGui::GetID("key");

    // The play/pause glyph's morph.
    PlayMorph& morph = kit.state<PlayMorph>(ImGui::GetID("morph"));
    // Under Reduce Motion the value jumps every frame. Otherwise the spring is started only when
    // the target changes, so it is not restarted while it runs.
    if (!morph.started || kit.reduceMotion()) {
        morph.progress.jump(f.playing);
        morph.started = true;
    } else if (morph.progress.target() != f.playing) {
        morph.progress.animate(f.playing, Animation::uiSpring);
    }
    morph.progress.step(kit.deltaTime());

    ImGui::SetCursorScreenPos(topLeft);
    ImDrawList* list = ImGui::GetWindowDrawList();
    const bool clicked = KeyStyle{
        .sunk = f.sunk,
        .padding = {0, 0, 0,
                    0}}.button("key", {side, side}, [&](ImVec2 at) {
        Painter painter = Painter::window();
        const ImVec2 centre{at.x + side / 2, at.y + side / 2};
        if (which == Key::playPause) {
            const float g = kPlayGlyph * s;
            PlayPauseGlyph{.progress = morph.progress.value(), .colour = f.colour}.draw(
                painter, {centre.x - g / 2, centre.y - g / 2}, g);
            return;
        }
        if (!f.digit.empty()) {
            // A copy of the font, resized here so that the digit grows with `k` without touching
            // the shared face.
            FontFace digit = Font::ui15();
            digit.size = kDigitSize * s;
            const ImVec2 size = digit.measure(f.digit);
            painter.text(digit, {centre.x - size.x / 2, centre.y - size.y / 2}, f.digit, f.colour);
            return;
        }
        // The legend is drawn at its own 28-point size and grown about the key's centre.
        const int from = list->VtxBuffer.Size;
        KeyLabel{
            .title = f.title, .glyph = f.glyph, .lit = f.lit, .litColour = f.litColour, .litDim = f.litDim}
            .draw(painter, {centre.x - KeyLabel::kGlyphFrame / 2, centre.y - KeyLabel::kGlyphFrame / 2}, id);
        // Only the vertices added since `from` are scaled, so the key's body and whatever was
        // drawn earlier keep their size. At scale 1 there is nothing to do.
        if (s != 1) scaleDrawn(list, from, centre, s);
    });
    if (ImGui::IsItemHovered() && ImGui::GetCurrentContext()->HoveredIdTimer >= kMiniKeysTooltipDelay)
        showTipBesideItem(f.help, TipSide::below, tipRoom);
    ImGui::PopID();
    // Done last, after the ID is popped and the key drawn, so a change of layout or window mode
    // cannot disturb this key's drawing.
    if (clicked) press(which, model, kit.haptics());
}

void MiniKeys::group(AppModel& model, const std::vector<Key>& keys, ImVec2 topLeft) const {
    const auto s = static_cast<float>(k);
    float x = topLeft.x;
    for (const Key which : keys) {
        key(model, which, {x, topLeft.y});
        // The same step `groupWidth` counts with; the two must agree or the right-hand group would
        // miss its edge.
        x += (kKey + kSpacing) * s;
    }
}

void MiniKeys::row(AppModel& model, ImVec2 min, ImVec2 max) const {
    const auto s = static_cast<float>(k);
    const std::vector<Key> left = transport(model);
    const std::vector<Key> right = windowGroup();
    // Centres the keys in the height given: from 0 to 60 with a key side of 28, they start at 16.
    const float y = (min.y + max.y) / 2 - kKey * s / 2;
    ImGui::PushID("row");
    group(model, left, {min.x, y});
    // The right group is placed by its width so that it ends exactly at `max.x`.
    const float rightWidth = groupWidth(right.size());
    group(model, right, {max.x - rightWidth, y});
    ImGui::PopID();
    // The grille takes the free width between the groups, 10k from each, 28k high.
    const float gx0 = min.x + groupWidth(left.size()) + kSpacing * s;
    const float gx1 = max.x - rightWidth - kSpacing * s;
    Painter painter = Painter::window();
    // The grille's left edge follows the left group: when the third key goes, it gains one key
    // width and one spacing.
    SpeakerGrille{.theme = KitContext::current().theme(), .k = k}.draw(painter, {gx0, y},
                                                                       {gx1, y + kKey * s});
}

void MiniKeys::tab(AppModel& model, const std::vector<Key>& keys, ImVec2 topLeft) const {
    const auto s = static_cast<float>(k);
    const ImVec2 size = tabSize(keys.size());
    const Theme& theme = KitContext::current().theme();
    ImDrawList* list = ImGui::GetWindowDrawList();
    // The fill goes straight to the draw list, so the window's current opacity has to be put into
    // the colour by hand.
    const ImU32 fill = toImColour(theme.bg, ImGui::GetStyle().Alpha);
    list->AddRectFilled(topLeft, {topLeft.x + size.x, topLeft.y + size.y}, fill, kTabCorner * s,
                        ImDrawFlags_RoundCornersBottom);
    // Starts inside the padding that `tabSize` adds around the group. The ground is drawn first so
    // that the keys lie on top.
    group(model, keys, {topLeft.x + kTabPadding * s, topLeft.y + kTabTop * s});
}

}  // namespace tessaron
