// The row keeps no state: each frame recomputes every key from the model. Keys are identified by their
// slot, so a key's own state (its press, rest and timed steps) stays with its place in the row.
#include "window/stage/scene_keys.h"

#include <imgui.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/app_model.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "platform/core/clock.h"

namespace tessaron {

namespace {

bool hasLayers(const Stack& stack) { return !stack.upper.empty() || !stack.finish.empty(); }

bool fileMissing(const std::string& path) {
    // A filesystem error lands here instead of being thrown in the middle of a frame.
    std::error_code error;
    return !std::filesystem::exists(path, error);
}

}  // namespace

double SceneKeys::armedFill(double from, double until, double beat) {
    // The floor avoids a division by zero when both ends are equal. From beat 8 to 12, beat 9
    // gives 0.25; beats outside the span clamp to 0 or 1.
    const double span = std::max(until - from, 0.001);
    return std::clamp((beat - from) / span, 0.0, 1.0);
}

std::array<SceneKeys::Key, SceneKeys::kKeys> SceneKeys::keys(const AppModel& model, double beat) {
    const SceneBook& book = model.book.get();
    const auto shelf = book.shelves.find(book.scope);
    const std::optional<std::int64_t> armed = model.armedScene.get();
    const double fill = armed ? armedFill(model.armedFrom.get(), model.armedUntil.get(), beat) : 0;
    const std::optional<std::int64_t> flash = model.flashScene.get();

    std::array<Key, kKeys> out{};
    for (int i = 0; i < kKeys; ++i) {
        Key& key = out[static_cast<std::size_t>(i)];
        key.number = i + 1;
        // Fill and flash are set before the shelf is looked at, so an empty key, or a scope
        // without a shelf, can show them too.
        key.fill = armed && *armed == i ? fill : 0;
        key.flashing = flash && *flash == i;
        if (shelf == book.shelves.end()) continue;
        const SceneShelf& s = shelf->second;
        key.current = s.current && *s.current == i;
        // The list may be shorter than the row, and a slot in it may hold nothing; either way the
        // key stays unsaved. The bound must be tested before the access.
        if (static_cast<std::size_t>(i) >= s.scenes.size() || !s.scenes[static_cast<std::size_t>(i)])
            continue;
        key.saved = true;
        const SourceSettings& source = s.scenes[static_cast<std::size_t>(i)]->stack.source;
        // The tests run left to right, so the disk is asked only about a picture source that has a
        // path.
        key.missing =
            source.kind == SourceKind::picture && source.mediaPath && fileMissing(*source.mediaPath);
    }
    return out;
}

int SceneKeys::layerNumber(const Stack& stack, const LayerRef& shown) {
    // Anything but an upper layer counts as 1, and upper layers count from 2, so the third is 4.
    // An id not found in the stack falls back to 2.
    if (shown.which != LayerRef::Case::upper) return 1;
    for (std::size_t i = 0; i < stack.upper.size(); ++i)
        if (stack.upper[i].id == shown.id) return static_cast<int>(i) + 2;
    return 2;
}

std::optional<std::string> SceneKeys::title(const Stack& stack, const LayerRef& shown) {
    if (!hasLayers(stack)) return std::nullopt;
    // Tested before the number is asked for, since `layerNumber` would answer 1 here.
    if (shown.which == LayerRef::Case::all) return "Mix scenes";
    return "Layer " + std::to_string(layerNumber(stack, shown)) + " scenes";
}

std::string SceneKeys::accessibilityLabel(const Stack& stack, const LayerRef& shown) {
    return title(stack, shown).value_or("Scenes");
}

void SceneKeys::pick(AppModel& model, int slot) {
    model.previewScene.set(std::nullopt);
    model.switchToScene(slot);
}

// Only the slot being previewed can end the preview: if slot 3 has already set its own, a late end
// from slot 2 changes nothing.
void SceneKeys::rest(AppModel& model, int slot, bool resting) {
    if (resting) {
        model.previewScene.set(slot);
    } else if (model.previewScene.get() && *model.previewScene.get() == slot) {
        model.previewScene.set(std::nullopt);
    }
}

void SceneKeys::clear(AppModel& model, int slot, const std::string& scope) {
    // The shown layer may have changed while the digit dissolved: then the slot the user dragged off
    // belongs to another shelf, and nothing is cleared.
    if (model.book.get().scope == scope) model.clearScene(slot);
}

// Adds up the same parts as `show`, title gap included, so a change to the spacing there must be
// made here too.
float SceneKeys::width(const AppModel& model) {
    float w = kKeys * SceneKey::kSize + (kKeys - 1) * kSpacing;
    if (std::optional<std::string> t = title(model.stack.get(), model.shownLayer.get()))
        w += Font::ui10_5().measure(*t).x + 6 + kSpacing;
    return w;
}

void SceneKeys::show(AppModel& model) {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    // The beat serves only the armed key's fill, so without an armed scene the frame is not asked
    // for.
    const double beat = model.armedScene.get() ? model.frame(referenceSeconds()).beats : 0;
    const std::array<Key, kKeys> keys = SceneKeys::keys(model, beat);

    ImVec2 at = ImGui::GetCursorScreenPos();
    const float top = at.y;
    if (std::optional<std::string> t = title(model.stack.get(), model.shownLayer.get())) {
        const FontFace face = Font::ui10_5();
        const ImVec2 size = face.measure(*t);
        Painter::window().text(face, {at.x, top + (SceneKey::kSize - size.y) / 2}, *t,
                               theme.ink.movedTowards(theme.bg, 0.38));
        at.x += size.x + 6 + kSpacing;
    }
    // A dissolve or a rest watch can call these actions after this frame, so they hold the model
    // weakly and do nothing once it is gone.
    AppModel::Weak weak = model.weak();
    // Copied into each `clear`, so a dissolve carries the scope from the frame of its release, to
    // be compared when the clearing is due.
    const std::string scope = model.book.get().scope;
    ImGui::PushID("scene keys");
    for (int i = 0; i < kKeys; ++i) {
        const Key& k = keys[static_cast<std::size_t>(i)];
        const SceneKey key{
            .number = k.number,
            .saved = k.saved,
            .current = k.current,
            .fill = k.fill,
            .flashing = k.flashing,
            .missing = k.missing,
            .pick =
                [weak, i] {
                    if (AppModel* m = weak.lock()) pick(*m, i);
                },
            .save =
                [weak, i] {
                    if (AppModel* m = weak.lock()) m->saveScene(i);
                },
            .clear =
                [weak, i, scope] {
                    if (AppModel* m = weak.lock()) clear(*m, i, scope);
                },
            .rest =
                [weak, i](bool resting) {
                    if (AppModel* m = weak.lock()) rest(*m, i, resting);
                },
        };
        // ImGui moves its cursor to a new line after an item, so each key is placed explicitly.
        ImGui::SetCursorScreenPos(at);
        ImGui::PushID(i);
        key.show("key");
        ImGui::PopID();
        at.x += SceneKey::kSize + kSpacing;
    }
    ImGui::PopID();
    // The loop ends one spacing past the last key. Stepping back and adding an item of no width
    // closes the row at that key's right edge, 28 points high, for the layout that follows.
    ImGui::SetCursorScreenPos({at.x - kSpacing, top});
    ImGui::Dummy({0, SceneKey::kSize});
}

}  // namespace tessaron
