// The key's timed steps (the dissolve and the flash) run on the main queue and outlive the key: what they
// change lives in a small shared block that the key's state holds. The rest watch is tied to the key.
#include "window/stage/scene_key.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "kit/colour.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/shaped_text.h"
#include "kit/spring.h"
#include "kit/tip_beside.h"
#include "kit/values/dot_font.h"
#include "platform/core/haptics.h"
#include "platform/core/main_queue.h"

namespace tessaron {

// [SECTION] SceneNumber

std::array<int, SceneNumber::kDots> SceneNumber::shuffledDotOrder(std::uint64_t seed) {
    std::array<int, kDots> a{};
    for (int i = 0; i < kDots; ++i) a[static_cast<std::size_t>(i)] = i;
    std::uint64_t s = seed * 0x9E3779B97F4A7C15ULL;
    for (int i = kDots - 1; i >= 1; --i) {
        s = s * 0x5851F42D4C957F2DULL + 0x14057B7EF767814FULL;
        // The shift keeps the top 31 bits, since the low bits of such a generator repeat quickly.
        // The remainder lies in 0 to i, so both indexes stay inside the array.
        const auto j = static_cast<int>((s >> 33) % static_cast<std::uint64_t>(i + 1));
        if (j != i) std::swap(a[static_cast<std::size_t>(i)], a[static_cast<std::size_t>(j)]);
    }
    return a;
}

std::vector<SceneNumber::Dot> SceneNumber::dots(ImVec2 size) const {
    // Numbers of more than one digit draw their last digit: the row only ever numbers 1 to 8.
    const int digit = ((number % 10) + 10) % 10;
    const DotFont::Glyph glyph = DotFont::glyph(static_cast<char32_t>(U'0' + digit));
    std::array<bool, kDots> goneSet{};
    const std::array<int, kDots> order = shuffledDotOrder(static_cast<std::uint64_t>(std::max(number, 0)));
    // Nine cells go per quarter: 9, 18, 27, then 36 clamped to 35, so the fourth empties the grid.
    // Unlit cells count as well, so how many visible dots leave in a step depends on the digit.
    const int leaving = std::clamp(9 * gone, 0, kDots);
    for (int k = 0; k < leaving; ++k)
        goneSet[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])] = true;

    // Centres the grid: on a 28-point key with a pitch of 2.2 the margins are 8.5 and 6.3, which
    // puts the first cell's centre at (9.6, 7.4).
    const float left = (size.x - 5 * pitch) / 2, top = (size.y - 7 * pitch) / 2;
    std::vector<Dot> out;
    for (int r = 0; r < 7; ++r) {
        const RGB& rowColour = (!filled || r < *filled) ? colour : faint;
        for (int c = 0; c < 5; ++c) {
            // Bit 4 of a glyph row is its leftmost column, bit 0 its rightmost.
            if (!(glyph[static_cast<std::size_t>(r)] >> (4 - c) & 1)) continue;
            if (goneSet[static_cast<std::size_t>(c + 5 * r)]) continue;
            out.push_back({{left + (static_cast<float>(c) + 0.5f) * pitch,
                            top + (static_cast<float>(r) + 0.5f) * pitch},
                           rowColour});
        }
    }
    return out;
}

void SceneNumber::draw(Painter& painter, ImVec2 topLeft, ImVec2 size) const {
    for (const Dot& d : dots(size))
        painter.circle({topLeft.x + d.centre.x, topLeft.y + d.centre.y}, dot / 2, d.colour);
}

// [SECTION] SceneKey: pure parts

SceneKey::Release SceneKey::release(ImVec2 translation, bool away, bool shift) const {
    // Away comes first, because a drag that far is also past the click slop and would otherwise
    // end as nothing. A 16-point drag is past the slop but not away, so it does nothing; 5 points
    // on a saved key pick, or save with Shift.
    if (away) return Release::dissolve;
    if (std::abs(translation.x) > kClickSlop || std::abs(translation.y) > kClickSlop) return Release::nothing;
    return saved && !shift ? Release::pick : Release::save;
}

std::vector<SceneKey::MenuItem> SceneKey::menuItems() const {
    const std::string n = std::to_string(number);
    // Tested before `current`, since the row can mark a slot current that holds no scene.
    if (!saved) return {{"Save as Scene " + n, Release::save}};
    if (current) return {{"Clear Scene " + n, Release::dissolve}};
    return {{"Switch to Scene " + n, Release::pick},
            {"Save Over Scene " + n, Release::save},
            {"Clear Scene " + n, Release::dissolve}};
}

std::string SceneKey::helpText() const {
    const std::string n = std::to_string(number);
    if (!saved) return "Empty. Click to save the look here (Shift+" + n + ").";
    // A lost picture is reported ahead of the current mark, so a current scene without its file
    // still says so.
    if (missing) return "Image missing. Its picture is gone, so it shows Aura. Drag it off to clear it.";
    if (current) return "Scene " + n + ", current. Your changes save into it. Drag it off to clear it.";
    return "Scene " + n + ". Click to bring it back (" + n +
           "), Shift-click to save over it, drag it off to clear it.";
}

std::string SceneKey::accessibilityLabel() const { return "Scene " + std::to_string(number); }

std::string SceneKey::accessibilityValue() const {
    if (!saved) return "Empty";
    return current ? "Current" : "Saved";
}

void SceneKey::accessibilityAction() const {
    if (saved) {
        if (pick) pick();
    } else if (save) {
        save();
    }
}

double SceneKey::keyOpacity(bool away, bool saved, bool missing, bool hovering) {
    if (away) return 0.35;
    if (saved) return missing ? 0.55 : 1.0;
    return hovering ? 0.8 : 0.4;
}

// [SECTION] SceneKey: the view

namespace {

// What the timed steps change; they may outlive the key.
struct Steps {
    std::optional<int> filling;
    int gone = 0;
    std::uint64_t flashRun = 0;  // the flash in progress; a newer one supersedes it
};

// What a key keeps between frames, filed under its ImGui id. It cannot be copied, because the
// destructor cancels the watch and ends the rest, and a pending watch holds this object's address.
struct KeyState {
    bool pressed = false;
    bool away = false;
    bool hovering = false;
    bool saved = false;
    bool flashing = false;
    bool resting = false;    // the rest condition as last seen
    bool restAsked = false;  // rest(true) was called and not yet ended
    MainQueue::Token restWatch = 0;
    ImVec2 translation{0, 0};
    std::shared_ptr<Steps> steps = std::make_shared<Steps>();
    Animated lift, rise, opacity{1};
    Animated raised{1}, liftedFill, pressedFill;
    std::function<void(bool)> rest;  // the last rest action, to end a rest when the key goes

    KeyState() = default;
    KeyState(const KeyState&) = delete;
    KeyState& operator=(const KeyState&) = delete;
    // A key that goes away ends its rest, so that no preview outlives it.
    ~KeyState() {
        if (restWatch) MainQueue::shared().cancel(restWatch);
        if (restAsked && rest) rest(false);
    }
};

// Sets a value outright on the key's first frame, so nothing animates from the defaults;
// afterwards it starts a spring only on a new target and moves it on by one frame. Call it once
// per frame for each value.
void sceneKeyFollow(Animated& value, double target, bool appeared, Spring spring) {
    if (appeared) {
        value.jump(target);
    } else if (value.target() != target) {
        value.animate(target, spring);
    }
    value.step(KitContext::current().deltaTime());
}

// Runs `steps` one after the other on the main queue, each `seconds` after the one before.
void chain(std::shared_ptr<std::vector<std::function<void()>>> steps, double seconds, std::size_t at = 0) {
    if (at >= steps->size()) return;
    // Only the next step is queued at a time. Each closure shares ownership of the list, which
    // keeps it alive until the last step has run.
    MainQueue::shared().postAfter(seconds, [steps, seconds, at] {
        (*steps)[at]();
        chain(steps, seconds, at + 1);
    });
}

// Dots leave a quarter at a time, then the slot is emptied and the digit shows whole again.
void dissolve(const std::shared_ptr<Steps>& steps, bool saved, const std::function<void()>& clear) {
    // Under reduced motion, or for an empty slot, there are no timed steps and `clear` is called
    // before this returns.
    if (KitContext::current().reduceMotion() || !saved) {
        if (clear) clear();
        return;
    }
    // The first quarter leaves at once, the others after about 0.04, 0.08 and 0.12 s, and the slot
    // is cleared at about 0.16 s.
    steps->gone = 1;
    auto run = std::make_shared<std::vector<std::function<void()>>>();
    for (int g = 2; g <= 4; ++g) run->push_back([steps, g] { steps->gone = g; });
    // `clear` is held by copy, so it can still run when the key that started the dissolve is gone.
    run->push_back([steps, clear] {
        if (clear) clear();
        steps->gone = 0;
    });
    chain(run, SceneKey::kDissolveStep);
}

void flash(const std::shared_ptr<Steps>& steps) {
    const std::uint64_t run = ++steps->flashRun;
    // No full rows at first, so the whole digit turns faint; then 2 rows after about 0.055 s, 5
    // after 0.11 s, and the plain digit again after 0.165 s.
    steps->filling = 0;
    auto seq = std::make_shared<std::vector<std::function<void()>>>();
    for (std::optional<int> rows : {std::optional<int>(2), std::optional<int>(5), std::optional<int>()})
        seq->push_back([steps, run, rows] {
            // Steps of an earlier flash still in the queue find a newer run number and leave
            // `filling` alone, so two flashes do not mix.
            if (steps->flashRun == run) steps->filling = rows;
        });
    chain(seq, SceneKey::kFlashStep);
}

}  // namespace

// Plays one frame in an order that matters: read the button, settle the press, offer the menu,
// update the flash and the rest watch, then draw from the state these left. The item queries
// follow the button directly, since ImGui answers them for the last item submitted. `saved` and
// `current` stay as the row gave them for the whole frame, even after an action has run.
void SceneKey::show(const char* idText) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const ImGuiIO& io = ImGui::GetIO();
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    // Takes the left button only, so a right click does not press the key and is left to the menu.
    ImGui::InvisibleButton(idText, {kSize, kSize}, ImGuiButtonFlags_MouseButtonLeft);
    const ImGuiID id = ImGui::GetItemID();
    const bool active = ImGui::IsItemActive();
    const bool released = ImGui::IsItemDeactivated();
    const bool hovering = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    const std::string help = helpText();
    // The tip goes above the row of keys, clear of the key's neighbours.
    if (hovering && !active && ImGui::GetCurrentContext()->HoveredIdTimer >= 0.5)
        showTipBeside(help, corner, {corner.x + kSize, corner.y + kSize}, TipSide::above);

    bool appeared = false;
    KeyState& s = kit.state<KeyState>(id, &appeared);
    // Renewed each frame, so the watch and the destructor call the latest action.
    s.rest = rest;
    s.hovering = hovering;
    // Must be worked out before the next line overwrites the old value; it chooses the spring for
    // the opacity further down.
    const bool savedChanged = !appeared && s.saved != saved;
    s.saved = saved;

    // The drag, from the first contact.
    if (active) {
        const ImVec2 t{io.MousePos.x - io.MouseClickedPos[0].x, io.MousePos.y - io.MouseClickedPos[0].y};
        // The first test lets a press register before the pointer has moved.
        if (!s.pressed || t.x != s.translation.x || t.y != s.translation.y) {
            s.pressed = true;
            s.translation = t;
            const bool away = awayAt(t.y);
            // Comparing with the last state gives one tick per crossing, the way back included.
            if (away != s.away) {
                kit.haptics().perform(Haptics::Pattern::alignment);
                s.away = away;
            }
        }
    } else if (released && s.pressed) {
        const ImVec2 t{io.MousePos.x - io.MouseClickedPos[0].x, io.MousePos.y - io.MouseClickedPos[0].y};
        // The release is judged by the last away state seen while the key was held, kept here
        // before the reset below.
        const bool wasAway = s.away;
        s.pressed = false;
        s.away = false;
        s.translation = {0, 0};
        switch (release(t, wasAway, io.KeyShift)) {
            case Release::dissolve:
                dissolve(s.steps, saved, clear);
                break;
            case Release::pick:
                if (pick) pick();
                break;
            case Release::save:
                if (save) save();
                break;
            case Release::nothing:
                break;
        }
    }

    // The menu.
    if (ImGui::BeginPopupContextItem("menu")) {
        for (const MenuItem& item : menuItems()) {
            if (!ImGui::MenuItem(widgetLabel(item.title).c_str())) continue;
            if (item.action == Release::pick && pick) pick();
            if (item.action == Release::save && save) save();
            if (item.action == Release::dissolve) dissolve(s.steps, saved, clear);
        }
        ImGui::EndPopup();
    }

    // The flash, on a change to flashing.
    if (!appeared && flashing && !s.flashing && !kit.reduceMotion()) flash(s.steps);
    // Recorded every frame, so a flash starts only on a change from false to true; a key that
    // appears already flashing stays still.
    s.flashing = flashing;

    // The rest watch.
    const bool resting = s.hovering && saved && !s.pressed;
    // A change either way drops a pending watch. Leaving rest calls `rest(false)` even if the 0.35
    // s had not run out, as does a first frame without rest, so the receiver must accept an end
    // without a start. A press ends the rest, and a release with the pointer still over a saved
    // key starts the wait again.
    if (appeared || resting != s.resting) {
        s.resting = resting;
        if (s.restWatch) MainQueue::shared().cancel(s.restWatch);
        s.restWatch = 0;
        if (!resting) {
            s.restAsked = false;
            if (rest) rest(false);
        } else {
            // The task never outlives the key's state.
            KeyState* state = &s;
            s.restWatch = kit.after(id, kRestDelay, [state] {
                state->restWatch = 0;
                state->restAsked = true;
                if (state->rest) state->rest(true);
            });
        }
    }

    // The look.
    const bool lit = current || s.pressed;
    const bool lifted = s.hovering && !lit && !s.away;
    const Face::Fills fills = Face::fills(lit, lifted);
    sceneKeyFollow(s.raised, fills.raised, appeared, Animation::tapSpring);
    sceneKeyFollow(s.liftedFill, fills.lifted, appeared, Animation::tapSpring);
    sceneKeyFollow(s.pressedFill, fills.pressed, appeared, Animation::tapSpring);
    // Offsets in points: 1 for a pressed or current key, -0.5 under the pointer. The rise is added
    // to this, so a key held away settles at 1 - 6 = -5.
    sceneKeyFollow(s.lift, lit ? 1.0 : (s.hovering && !s.away) ? -0.5 : 0.0, appeared, Animation::tapSpring);
    sceneKeyFollow(s.rise, s.away && !kit.reduceMotion() ? -6.0 : 0.0, appeared, Animation::tapSpring);
    sceneKeyFollow(s.opacity, keyOpacity(s.away, saved, missing, s.hovering), appeared,
                   savedChanged ? Animation::uiSpring : Animation::tapSpring);

    // Only the drawing moves. The button stays at `corner`, so the area that senses the pointer
    // does not shift with the face.
    const float dy = static_cast<float>(s.lift.value() + s.rise.value());
    const ImVec2 min{corner.x, corner.y + dy}, max{corner.x + kSize, corner.y + kSize + dy};
    const double opacity = s.opacity.value() * ImGui::GetStyle().Alpha;
    ImDrawList* list = ImGui::GetWindowDrawList();
    const FaceShape shape{min, max, KeyFace::kRadius};
    const RGB keyColour = theme.keyColour();
    // The three faces are laid over one another, each weighted by its own spring, which blends one
    // look into the next. The clamps hold the weights within 0 to 1.
    Face::raisedStyle(false, keyColour, KeyFace::kSize, theme)
        .fill(list, shape, opacity * std::clamp(s.raised.value(), 0.0, 1.0));
    Face::raisedStyle(true, keyColour, KeyFace::kSize, theme)
        .fill(list, shape, opacity * std::clamp(s.liftedFill.value(), 0.0, 1.0));
    Face::sunkStyle(theme.keyEdge(), KeyFace::kSize, theme)
        .fill(list, shape, opacity * std::clamp(s.pressedFill.value(), 0.0, 1.0));

    Painter painter = Painter::window();
    // `opacity` already contains the style's alpha, and a pushed style value replaces the old one,
    // so that alpha is not multiplied in twice.
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, static_cast<float>(opacity));
    if (fill > 0) {
        // The fill bar, inside the key's rounded square.
        const float w = kSize * static_cast<float>(std::min(fill, 1.0));
        const float r = KeyFace::kRadius;
        // The right corners are rounded only once the bar reaches the key's own corners; before
        // that its right edge is a straight cut, at 14 points for a fill of 0.5.
        const ImDrawFlags corners =
            w >= kSize - r ? ImDrawFlags_RoundCornersAll : ImDrawFlags_RoundCornersLeft;
        list->AddRectFilled(min, {min.x + w, max.y}, toImColour(theme.ink, 0.14 * opacity),
                            std::min(r, w / 2), corners);
    }
    const SceneNumber digit{.number = number,
                            .colour = current ? theme.ink : theme.ink.movedTowards(theme.bg, 0.38),
                            .faint = theme.ink.movedTowards(theme.bg, 0.66),
                            .filled = s.steps->filling,
                            .gone = s.steps->gone};
    digit.draw(painter, min, {kSize, kSize});
    ImGui::PopStyleVar();
}

SceneKey::Look SceneKey::look(ImGuiID id) {
    KitContext& kit = KitContext::current();
    // A key that is not on screen answers with the defaults, and its state is not asked for.
    if (!kit.onScreen(id)) return {};
    const KeyState& s = kit.state<KeyState>(id);
    return {s.pressed,        s.away,        s.hovering,
            s.steps->filling, s.steps->gone, s.lift.value() + s.rise.value(),
            s.opacity.value()};
}

// [SECTION] ScenePreview

float ScenePreview::pictureHeight(float width, float aspect) { return width / std::max(aspect, 0.1f); }

ImVec2 ScenePreview::size() const {
    const FontFace face = Font::ui10_5();
    // `draw` repeats this label height and the 6-point gap, so change them together. A width of
    // 140 with an aspect of 2 adds a picture 70 points high.
    const float label = face.size * 1.2f + 4;
    return {width, label + 6 + pictureHeight(width, aspect)};
}

void ScenePreview::draw(ImVec2 topLeft) const {
    const Theme& theme = KitContext::current().theme();
    Painter painter = Painter::window();
    const FontFace face = Font::ui10_5();
    const std::string title = "Scene " + std::to_string(number + 1);
    const ImVec2 text = face.measure(title);
    const float labelHeight = face.size * 1.2f + 4;
    painter.rect(topLeft, {topLeft.x + text.x + 12, topLeft.y + labelHeight}, theme.bg, 0.85);
    painter.text(face, {topLeft.x + 6, topLeft.y + 2}, title, theme.ink);

    const float h = pictureHeight(width, aspect);
    const ImVec2 pmin{topLeft.x, topLeft.y + labelHeight + 6}, pmax{topLeft.x + width, pmin.y + h};
    const ImVec2 scale = ImGui::GetIO().DisplayFramebufferScale;
    // The picture is asked for in framebuffer pixels, at least 1 each way: 140 points at a scale
    // of 2 make 280.
    const unsigned texture =
        picture ? picture(number, std::max(1, static_cast<int>(std::lround(width * scale.x))),
                          std::max(1, static_cast<int>(std::lround(h * scale.y))))
                : 0;
    // The texture coordinates run from (0, 1) to (1, 0), which flips the image vertically, as
    // OpenGL's rows start at the bottom. Without a texture the stage colour fills the same area.
    if (texture != 0)
        ImGui::GetWindowDrawList()->AddImage(
            reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture)), pmin, pmax, {0, 1}, {1, 0},
            IM_COL32(255, 255, 255, static_cast<int>(255 * ImGui::GetStyle().Alpha)));
    else
        painter.rect(pmin, pmax, theme.stage);
    painter.outline({pmin.x + 1, pmin.y + 1}, {pmax.x - 1, pmax.y - 1}, theme.bg, 2, 0.85);
}

}  // namespace tessaron
