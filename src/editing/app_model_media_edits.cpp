// Media layer edits: the settings of a picture or video layer change through editMediaLayer, the same
// convention as the card edit with the caller's whole label and one folding key per media layer.
#include <algorithm>
#include <utility>

#include "app/app_model.h"

namespace tessaron {

// Changes one media layer as an undoable step. The setters below differ in the field their
// callback writes; editMediaLayer finds the layer, runs the callback on a copy, compares, records
// the undo step and then puts the copy in the stack. The undo step has to come before the write,
// so that it holds the look as it was. A missing layer or a callback that changes nothing ends
// early, with no undo step and no stackDidChange.
void AppModel::editMediaLayer(const Uuid& id, std::string label, const MediaLayerChange& change) {
    TESSARON_ASSERT_MAIN();
    const std::vector<MediaLayer>& upper = stack.get().upper;
    auto layer = std::find_if(upper.begin(), upper.end(), [&](const MediaLayer& m) { return m.id == id; });
    if (layer == upper.end()) return;
    // The callback works on a copy, so the stack stays untouched until the change is known to be
    // real.
    MediaLayer edited = *layer;
    change(edited);
    if (edited == *layer) return;
    // The key names the layer but not the setting, so a hue edit and a mix edit of one layer share
    // it.
    pushUndo(std::move(label), "media layer " + id.text());
    flashSavingInto();
    // Only this layer is replaced: its cards' groups stay as they are.
    stack.modify([&](Stack& s) {
        // Searched again, because pushUndo may have put another list in place and the earlier
        // iterator would then point into the old one.
        auto at =
            std::find_if(s.upper.begin(), s.upper.end(), [&](const MediaLayer& m) { return m.id == id; });
        if (at != s.upper.end()) *at = std::move(edited);
    });
    stackDidChange();
}

// Changes the kind alone. The file path stays in the source, so a layer switched to another kind
// and back to picture still has its file.
void AppModel::setMediaSource(const Uuid& id, SourceKind kind, std::string label) {
    editMediaLayer(id, std::move(label), [&](MediaLayer& m) { m.source.kind = kind; });
}

void AppModel::setMediaHue(const Uuid& id, double hue, std::string label) {
    editMediaLayer(id, std::move(label), [&](MediaLayer& m) { m.source.hue = hue; });
}

void AppModel::setMediaSourceScale(const Uuid& id, double scale, std::string label) {
    editMediaLayer(id, std::move(label), [&](MediaLayer& m) { m.source.scale = scale; });
}

void AppModel::setMediaFit(const Uuid& id, std::int64_t fit, std::string label) {
    editMediaLayer(id, std::move(label), [&](MediaLayer& m) { m.source.fit = static_cast<double>(fit); });
}

void AppModel::setMediaClip(const Uuid& id, const ClipSettings& clip, std::string label) {
    editMediaLayer(id, std::move(label), [&](MediaLayer& m) { m.clip = clip; });
}

void AppModel::setMediaPace(const Uuid& id, VideoPace pace, std::string label) {
    // The pace is stored as its name, not as the enum value.
    editMediaLayer(id, std::move(label), [&](MediaLayer& m) { m.pace = std::string(enumName(pace)); });
}

void AppModel::toggleMediaLayer(const Uuid& id) {
    // Looked up here only to word the label, which names the state the layer is going to; the flip
    // itself happens on editMediaLayer's copy.
    const std::vector<MediaLayer>& upper = stack.get().upper;
    auto layer = std::find_if(upper.begin(), upper.end(), [&](const MediaLayer& m) { return m.id == id; });
    if (layer == upper.end()) return;
    editMediaLayer(id, layer->enabled ? "Turn Layer Off" : "Turn Layer On",
                   [](MediaLayer& m) { m.enabled = !m.enabled; });
}

// Asking for the state the layer already has is no edit, so a linked fader moving within its upper
// half adds no undo steps.
void AppModel::setMediaEnabled(const Uuid& id, bool on) {
    editMediaLayer(id, on ? "Turn Layer On" : "Turn Layer Off", [&](MediaLayer& m) { m.enabled = on; });
}

// Unlike a card's, a media layer's blend falls back to screen, the blend a new media layer starts with.
void AppModel::setMediaBlend(const Uuid& id, std::int64_t number, std::string label) {
    const BlendMode mode = blendModeFromNumber(number).value_or(BlendMode::screen);
    editMediaLayer(id, std::move(label), [&](MediaLayer& m) { m.blend = mode; });
}

void AppModel::resetMediaMix(const Uuid& id, std::string label) { changeMediaMix(id, 1.0, std::move(label)); }

// The mix is stored as given, so the caller keeps it in range; a linked control passes 0 to 1.
void AppModel::changeMediaMix(const Uuid& id, double mix, std::string label) {
    editMediaLayer(id, std::move(label), [&](MediaLayer& m) { m.mix = mix; });
}

void AppModel::setMediaMixPush(const Uuid& id, double push, std::string label) {
    editMediaLayer(id, std::move(label), [&](MediaLayer& m) { m.mixPush = push; });
}

void AppModel::toggleMediaMixReacts(const Uuid& id, std::string label) {
    editMediaLayer(id, std::move(label), [](MediaLayer& m) { m.mixReacts = !m.mixReacts; });
}

void AppModel::setMediaMixPulse(const Uuid& id, Pulse pulse, std::string label) {
    editMediaLayer(id, std::move(label), [&](MediaLayer& m) { m.mixPulse = pulse; });
}

}  // namespace tessaron
