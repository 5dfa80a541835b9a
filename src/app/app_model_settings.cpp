// The settings setters: each changes its field and writes its key at once, and the stored forms it
// writes are the ones start-up reads back. Values outside their range are limited here as well as at
// start-up, so a setting never holds a value the rest of the app cannot use.
#include <algorithm>
#include <array>
#include <cmath>

#include "app/app_model.h"
#include "app/settings_reading.h"
#include "platform/core/json.h"
#include "platform/store/defaults.h"

namespace tessaron {

namespace {

// The built-in palettes, in menu order; "dusk" is the default.
constexpr std::array<std::string_view, 5> builtInThemes{"dusk", "graphite", "slate", "night", "paper"};

// The returned view points into the constant table, never at the argument, so it stays valid after
// the caller's string is gone. An id that matches no entry, an empty one included, gives "dusk".
std::string_view builtInTheme(std::string_view id) {
    for (std::string_view known : builtInThemes) {
        if (known == id) {
            return known;
        }
    }
    return builtInThemes[0];
}

}  // namespace

// An empty result means the format asks for no shape of its own: setVideoFormat then leaves the
// stage as it is, and setStageShape keeps the format whatever the new shape.
std::optional<StageShape> AppModel::stageShapeFor(VideoFormat format) {
    switch (format) {
        case VideoFormat::stage:
            return std::nullopt;
        case VideoFormat::reel:
            return StageShape::tall;
        case VideoFormat::post:
            return StageShape::post;
        case VideoFormat::square:
            return StageShape::square;
        case VideoFormat::wide:
            return StageShape::wide;
    }
    return std::nullopt;
}

void AppModel::setPanelHidden(bool hidden) {
    TESSARON_ASSERT_MAIN();
    if (panelHidden.get() == hidden) {
        return;
    }
    panelHidden.set(hidden);
    m_defaults.set(settings::panelHidden, hidden);
}

// While the system is followed, themeID plays no part in the result, so its value can differ from
// the palette on screen.
std::string AppModel::themeInUse() const {
    if (followsSystem.get()) {
        return systemIsLight.get() ? "paper" : "graphite";
    }
    return std::string(builtInTheme(themeID.get()));
}

void AppModel::setFollowsSystem(bool on) {
    TESSARON_ASSERT_MAIN();
    // themeInUse must be asked while followsSystem is still true; once it is false the call would
    // only return the old themeID. With a light system and "night" stored, turning this off stores
    // "paper". When following was already off, themeID is left alone.
    if (!on && followsSystem.get()) {
        // Turning the automatic palette off keeps what is on screen.
        std::string shown = themeInUse();
        themeID.set(shown);
        m_defaults.set(settings::theme, shown);
    }
    followsSystem.set(on);
    m_defaults.set(settings::themeFollowsSystem, on);
}

void AppModel::choosePalette(std::string_view id) {
    TESSARON_ASSERT_MAIN();
    std::string found(builtInTheme(id));
    themeID.set(found);
    m_defaults.set(settings::theme, found);
    // The flag is cleared here and not through setFollowsSystem(false), which would replace the
    // palette just chosen with "paper" or "graphite".
    if (followsSystem.get()) {
        followsSystem.set(false);
        m_defaults.set(settings::themeFollowsSystem, false);
    }
}

void AppModel::setStageShape(StageShape shape) {
    TESSARON_ASSERT_MAIN();
    // Tested before the recording check, so asking for the current shape while recording passes
    // without a message.
    if (stageShape.get() == shape) {
        return;
    }
    if (recording.get()) {
        // Set directly: this refusal stays until something replaces it.
        message.set(std::string("Stop recording to change the stage's shape."));
        return;
    }
    stageShape.set(shape);
    m_defaults.set(settings::stageShape, enumName(shape));
    placeMiniWindow(0, 0, true, false);
    // With the format at reel, a change to the square shape resets the format to stage, while a
    // change to tall keeps reel. When setVideoFormat makes the call, the format already matches
    // and the method ends here.
    if (videoFormat.get() == VideoFormat::stage || stageShapeFor(videoFormat.get()) == shape) {
        return;
    }
    // A recording format that no longer matches the stage falls back to the stage's own shape.
    videoFormat.set(VideoFormat::stage);
    m_defaults.set(settings::videoFormat, enumName(VideoFormat::stage));
}

void AppModel::setQuality(StageQuality value) {
    TESSARON_ASSERT_MAIN();
    if (quality.get() == value) {
        return;
    }
    quality.set(value);
    m_defaults.set(settings::stageQuality, enumName(value));
}

void AppModel::setShowsCardPreviews(bool on) {
    TESSARON_ASSERT_MAIN();
    // The field's hook writes the key.
    if (showsCardPreviews.get() != on) showsCardPreviews.set(on);
}

void AppModel::setPictureAuto(PictureAuto value) {
    TESSARON_ASSERT_MAIN();
    pictureAuto.set(value);
    // There is no early return for an equal value above, so choosing the current mode again still
    // clears this.
    autoBlock.reset();
    m_defaults.set(settings::picturesAuto, enumName(value));
}

void AppModel::setVideoPace(VideoPace value) {
    TESSARON_ASSERT_MAIN();
    videoPace.set(value);
    m_defaults.set(settings::videoPace, enumName(value));
}

void AppModel::setVideoFormat(VideoFormat format) {
    TESSARON_ASSERT_MAIN();
    if (recording.get()) {
        showMessage("Stop recording to change the format.");
        return;
    }
    // The format goes first because setStageShape compares the new shape with it. In the other
    // order, going from post to wide would reset the format to stage on the way and write that key
    // too.
    videoFormat.set(format);
    m_defaults.set(settings::videoFormat, enumName(format));
    if (std::optional<StageShape> shape = stageShapeFor(format)) {
        setStageShape(*shape);
    }
}

void AppModel::setVideoQuality(VideoQuality value) {
    TESSARON_ASSERT_MAIN();
    if (recording.get()) {
        return;
    }
    videoQuality.set(value);
    m_defaults.set(settings::videoQuality, enumName(value));
}

void AppModel::setVideoFPS(std::int64_t fps) {
    TESSARON_ASSERT_MAIN();
    if (recording.get()) {
        return;
    }
    // The field and the key both take the checked rate, which comes from the same function
    // start-up applies to the stored one.
    std::int64_t valid = validVideoFPS(fps);
    videoFPS.set(valid);
    m_defaults.set(settings::videoFPS, valid);
}

void AppModel::setExportSound(bool on) {
    TESSARON_ASSERT_MAIN();
    exportSound.set(on);
    m_defaults.set(settings::exportSound, on);
}

void AppModel::setListenSensitivity(double value) {
    TESSARON_ASSERT_MAIN();
    // std::clamp hands NaN back unchanged, so it has to be refused first. Infinities need no such
    // test, as they limit to 0 or 1.
    if (std::isnan(value)) {
        return;
    }
    double limited = std::clamp(value, 0.0, 1.0);
    listenSensitivity.set(limited);
    m_defaults.set(settings::listenSensitivity, limited);
    if (const std::shared_ptr<ListenerPort>& listener = listenerBox.get()) {
        listener->setSensitivity(limited);
    }
}

void AppModel::setTimingSync(double seconds) {
    TESSARON_ASSERT_MAIN();
    const std::shared_ptr<ListenerPort>& listener = listenerBox.get();
    // Offsets are kept per timing key, which only the listener can give: with no listener or no
    // key, nothing is stored or applied.
    if (!listener || std::isnan(seconds)) {
        return;
    }
    std::optional<std::string> key = listener->timingKey();
    if (!key) {
        return;
    }
    double limited = std::clamp(seconds, -maxSyncOffset, maxSyncOffset);
    listenSyncs.modify([&](std::map<std::string, double>& syncs) {
        // An offset this close to zero removes the key's entry instead of storing it, yet the
        // listener below still receives the value.
        if (std::abs(seconds) < minStoredSyncOffset) {
            syncs.erase(*key);
        } else {
            syncs[*key] = limited;
        }
    });
    m_defaults.set(settings::listenSyncs, syncsJson(listenSyncs.get()));
    listener->setSync(limited);
}

void AppModel::setGlideBeats(double beats) {
    TESSARON_ASSERT_MAIN();
    // Infinities are refused here along with NaN, where setListenSensitivity would limit them.
    if (!std::isfinite(beats)) {
        return;
    }
    double limited = std::clamp(beats, 0.0, maxGlideBeats);
    // Compared after limiting, so a value above maxGlideBeats writes nothing when the field is
    // already at that maximum.
    if (glideBeats.get() == limited) {
        return;
    }
    glideBeats.set(limited);
    m_defaults.set(settings::glideBeats, limited);
}

void AppModel::showMessage(std::string text) {
    TESSARON_ASSERT_MAIN();
    message.set(text);
    // The timer holds the model weakly, so it does not keep it alive, and it clears the line only
    // if this same text still stands: a different message shown meanwhile stays.
    MainQueue::shared().postAfter(4.0, [model = weak(), text = std::move(text)] {
        if (AppModel* m = model.lock(); m && m->message.get() == text) {
            m->message.set(std::nullopt);
        }
    });
}

void AppModel::savePreferredInput() {
    if (const std::optional<InputChoice>& input = preferredInput.get()) {
        m_defaults.set(settings::listenInput, nlohmann::json(jsonValue(*input)));
    } else {
        // Having no choice is stored as a missing key, which loadPreferredInput reads back as no
        // choice.
        m_defaults.remove(settings::listenInput);
    }
}

std::map<std::string, ClipSettings> AppModel::loadPictureClips() const {
    // The table is written back whole on every change: one damaged entry must not cost the others.
    return readLenientTable<ClipSettings>(m_defaults, settings::pictureClips);
}

// A stored value that does not read as an InputChoice gives the same empty result as a missing
// key, and the key is left in place.
std::optional<InputChoice> AppModel::loadPreferredInput() const {
    if (std::optional<nlohmann::json> stored = m_defaults.find(settings::listenInput)) {
        InputChoice input;
        if (readJson(Json(*stored), input)) {
            return input;
        }
    }
    return std::nullopt;
}

// A missing key gives 1.0, and a stored scale is limited to between 1 and 2: 0.5 becomes 1 and 3
// becomes 2.
double AppModel::loadMiniScale() const {
    return std::clamp(m_defaults.find(settings::miniScale).value_or(1.0), 1.0, 2.0);
}

}  // namespace tessaron
