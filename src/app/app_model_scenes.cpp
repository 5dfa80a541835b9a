// Scenes: saving the look into a slot, switching to a slot on the next whole beat, recalling it with a
// glide, a dissolve or a cut, clearing it, the controller's blend of two slots, pinning the current scene
// to the song's time line, and the per-frame step that fires armed switches, advances glides, follows
// the song's markers and keeps an export part's preview inside its part.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/app_model.h"
#include "platform/core/clock.h"
#include "platform/core/haptics.h"
#include "platform/store/defaults.h"
#include "sources/song_services.h"

namespace tessaron {

namespace {

constexpr double kFlashSeconds = 0.22;        // the just-saved slot's flash
constexpr double kNearestBeatGap = 0.15;      // a switch never fires sooner than this many beats
constexpr double kPanelGlideStep = 1.0 / 24;  // seconds between the panel's copies of a glide
constexpr double kDefaultTempo = 120;         // BPM when none is known

std::string slotNumber(std::int64_t slot) { return std::to_string(slot + 1); }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Saving, switching, clearing

void AppModel::saveScene(std::int64_t slot) {
    TESSARON_ASSERT_MAIN();
    const SceneSlots slots = book.get().scenes();
    if (slot < 0 || slot >= static_cast<std::int64_t>(slots.size())) return;
    const bool filled = slots[slot].has_value();
    const bool current = book.get().current() == slot;
    const bool wasGliding = glidingStack.get().has_value();
    if (!filled) {
        pushUndo("Save Scene " + slotNumber(slot));
    } else if (!current) {
        pushUndo("Save Over Scene " + slotNumber(slot));
    }
    if (const std::optional<Stack>& gliding = glidingStack.get()) {
        Stack shown = *gliding;
        glide.reset();
        glidingStack.set(std::nullopt);
        stack.set(std::move(shown));
    }
    // A glide or blend ended here changed the look: it must reach the store even if nothing else does.
    if (wasGliding) armSave();
    armedScene.set(std::nullopt);
    book.modify([&](SceneBook& b) {
        SceneSlots next = b.scenes();
        next[slot] = SavedScene{stack.get()};
        b.setScenes(std::move(next));
        b.setCurrent(slot);
    });
    book.get().save(m_defaults);
    m_services.haptics->perform(Haptics::Pattern::generic);
    flashScene.set(slot);
    MainQueue::shared().postAfter(kFlashSeconds, [model = weak(), slot] {
        AppModel* m = model.lock();
        if (m && m->flashScene.get() == slot) m->flashScene.set(std::nullopt);
    });
    if (filled && !current) showNotice("Saved over scene " + slotNumber(slot));
}

void AppModel::armFrom(double beat) {
    double next = std::floor(beat) + 1;
    if (next - beat < kNearestBeatGap) next += 1;
    armedFrom.set(beat);
    armedUntil.set(next);
}

void AppModel::switchToScene(std::int64_t slot) {
    TESSARON_ASSERT_MAIN();
    const SceneSlots slots = book.get().scenes();
    if (slot < 0 || slot >= static_cast<std::int64_t>(slots.size()) || !slots[slot]) return;
    if (book.get().current() != slot) pushUndo("Switch to Scene " + slotNumber(slot), "scene");
    if (std::optional<double> beat = beatNow()) {
        armedScene.set(slot);
        armedShelf = book.get().scope;
        armFrom(*beat);
    } else {
        applyScene(slot, false);
    }
}

bool AppModel::applyScene(std::int64_t slot, bool glides, std::optional<std::string> shelfKey) {
    TESSARON_ASSERT_MAIN();
    const std::string key = shelfKey ? *shelfKey : book.get().scope;
    auto shelf = book.get().shelves.find(key);
    if (shelf == book.get().shelves.end()) return false;
    const SceneSlots& slots = shelf->second.scenes;
    if (slot < 0 || slot >= static_cast<std::int64_t>(slots.size()) || !slots[slot]) return false;
    const LayerRef ref = LayerRef::fromKey(key);
    if (!stack.get().contains(ref)) return false;
    const Stack scene = slots[slot]->stack;

    armedScene.set(std::nullopt);
    book.modify([&](SceneBook& b) { b.shelves[key].current = slot; });
    // Written with the look after a moment's quiet (and at quit), not at once: a controller can switch
    // scenes hundreds of times a second, and each write waits for the disk.
    armSave();

    // A recall during a glide starts from the look on stage, not from the glide's target.
    const Stack base = glidingStack.get() ? *glidingStack.get() : stack.get();
    Stack target = base.merging(scene, ref).mergingKept(base, ref);
    syncMediaSource(target.source);

    std::optional<double> bpm = currentBPM();
    const double tempo = !bpm ? kDefaultTempo : std::max(*bpm, 1.0);
    const double seconds = glideBeats.get() * 60 / tempo;
    if (glides && !m_services.reduceMotion() && glideBeats.get() > 0) {
        const double now = hostSeconds();
        glide = SceneGlide{base, target, now, seconds};
        glidingStack.set(Stack::glided(base, target, 0));
        if (panelOnScreen()) {
            panelGlide.set(glidingStack.get());
            panelGlideAt = now;
        }
        stack.set(std::move(target));
        // The book already names the new slot: the look must be saved with it even if the run ends
        // before the glide does. Only the save: the gliding look must not go into other shelves.
        armSave();
    } else {
        glide.reset();
        glidingStack.set(std::nullopt);
        if (glides && glideBeats.get() > 0) pendingDissolve = seconds;
        stack.set(std::move(target));
        stackDidChange();
    }
    repairPanel(true);
    return true;
}

void AppModel::clearScene(std::int64_t slot) {
    TESSARON_ASSERT_MAIN();
    const SceneSlots slots = book.get().scenes();
    if (slot < 0 || slot >= static_cast<std::int64_t>(slots.size()) || !slots[slot]) return;
    pushUndo("Clear Scene " + slotNumber(slot));
    if (armedScene.get() == slot) armedScene.set(std::nullopt);
    book.modify([&](SceneBook& b) {
        SceneSlots next = b.scenes();
        next[slot].reset();
        b.setScenes(std::move(next));
        if (b.current() == slot) b.setCurrent(std::nullopt);
    });
    if (savingInto.get() == slot) savingInto.set(std::nullopt);
    book.get().save(m_defaults);
    m_services.haptics->perform(Haptics::Pattern::generic);
    showNotice("Cleared scene " + slotNumber(slot));
}

void AppModel::blendScenes(std::int64_t a, std::int64_t b, const std::string& shelfKey, double position) {
    TESSARON_ASSERT_MAIN();
    auto shelf = book.get().shelves.find(shelfKey);
    if (shelf == book.get().shelves.end()) return;
    const SceneSlots& slots = shelf->second.scenes;
    const auto count = static_cast<std::int64_t>(slots.size());
    if (a < 0 || a >= count || b < 0 || b >= count || !slots[a] || !slots[b]) return;
    const LayerRef ref = LayerRef::fromKey(shelfKey);
    if (!stack.get().contains(ref)) return;
    const Stack sceneA = slots[a]->stack, sceneB = slots[b]->stack;
    const std::optional<std::int64_t> current = shelf->second.current;

    armedScene.set(std::nullopt);
    glide.reset();
    const Stack& now = stack.get();
    const Stack endA = now.merging(sceneA, ref).mergingKept(now, ref);
    const Stack endB = endA.merging(sceneB, ref).mergingKept(endA, ref);
    const double p = std::isnan(position) || position < 0 ? 0.0 : std::min(position, 1.0);
    const std::int64_t near = p < 0.5 ? a : b;
    const Stack& nearStack = p < 0.5 ? endA : endB;
    if (current != near) {
        book.modify([&](SceneBook& scenes) { scenes.shelves[shelfKey].current = near; });
        stack.set(nearStack);
        syncMediaSource(nearStack.source);
    }
    if (p <= 0.001 || p >= 0.999) {
        stack.set(nearStack);
        glidingStack.set(std::nullopt);
        stackDidChange();
    } else {
        glidingStack.set(Stack::crossfaded(endA, endB, p));
    }
}

void AppModel::pinSceneAtPlayhead() {
    TESSARON_ASSERT_MAIN();
    SongPlayer* songs = songPlayer(*this);
    const std::optional<std::string> song = currentSong();
    if (!songs || !songs->isPlaying() || !song) return;
    const std::string scope = book.get().scope;
    auto shelf = book.get().shelves.find(scope);
    if (shelf == book.get().shelves.end() || !shelf->second.current) return;
    const std::int64_t slot = *shelf->second.current;
    const double t = songs->currentTime();
    const double beat = oneBeat();
    std::vector<Marker> markers;
    if (auto found = book.get().markers.find(*song); found != book.get().markers.end())
        markers = found->second;
    std::erase_if(markers, [&](const Marker& m) { return std::abs(m.time - t) < beat; });
    markers.push_back(
        Marker{Uuid::random(), t, slot, scope == "base" ? std::nullopt : std::optional<std::string>(scope)});
    setMarkers(std::move(markers), *song, true);
    m_services.haptics->perform(Haptics::Pattern::alignment);
}

// ---------------------------------------------------------------------------------------------------
// The per-frame step

void AppModel::stepSceneArming(double now) {
    TESSARON_ASSERT_MAIN();
    if (const std::optional<std::int64_t> armed = armedScene.get()) {
        const std::optional<double> beat = beatNow();
        bool handed = false, applied = false;
        if (!beat) {
            handed = true;
            applied = applyScene(*armed, false, armedShelf);
        } else if (*beat < armedFrom.get()) {
            // The song went back (a seek, the loop's wrap): the switch waits for the next beat from here,
            // not for the song to come round to where it was armed.
            armFrom(*beat);
        } else if (*beat >= armedUntil.get()) {
            m_services.haptics->perform(Haptics::Pattern::alignment);
            handed = true;
            applied = applyScene(*armed, true, armedShelf);
        }
        // A switch whose shelf, slot or layer went away meanwhile ends here rather than waiting forever.
        if (handed && !applied) armedScene.set(std::nullopt);
    }
    if (glide) {
        bool running = false;
        if (glide->length > 0) {
            const double t = std::max(0.0, (now - glide->start) / glide->length);
            if (t < 1) {
                running = true;
                glidingStack.set(Stack::glided(glide->from, glide->to, t));
                if (panelOnScreen() && now - panelGlideAt >= kPanelGlideStep) {
                    panelGlide.set(glidingStack.get());
                    panelGlideAt = now;
                }
            }
        }
        if (!running) {
            glide.reset();
            glidingStack.set(std::nullopt);
            stackDidChange();
        }
    }
    followMarkers();
    if (playingPart.get()) {
        const auto [start, end] = exportRange();
        SongPlayer* songs = songPlayer(*this);
        if (songs && songs->isPlaying()) {
            const double t = songs->currentTime();
            if (t >= end - 0.02 || t < start - 0.5) songs->seek(start);
        } else {
            playingPart.set(false);
        }
    }
}

void AppModel::followMarkers() {
    TESSARON_ASSERT_MAIN();
    SongPlayer* songs = songPlayer(*this);
    if (!songs) return;
    const double t = songs->currentTime();
    const double last = lastMarkerTime;
    lastMarkerTime = t;
    if (!songs->isPlaying() || !(last < t) || t - last >= 0.5) return;
    const std::optional<std::string> song = currentSong();
    if (!song) return;
    auto found = book.get().markers.find(*song);
    if (found == book.get().markers.end()) return;
    const std::vector<Marker> markers = found->second;  // recalls change the book
    for (const Marker& m : markers) {
        if (!(last < m.time && m.time <= t)) continue;
        const std::string key = m.layer.value_or("base");
        auto shelf = book.get().shelves.find(key);
        if (shelf == book.get().shelves.end()) continue;
        const SceneSlots& slots = shelf->second.scenes;
        if (m.scene < 0 || m.scene >= static_cast<std::int64_t>(slots.size()) || !slots[m.scene]) continue;
        if (shelf->second.current == m.scene && !glide && !armedScene.get()) continue;
        applyScene(m.scene, true, key);
    }
}

void AppModel::keepInLoop() {
    TESSARON_ASSERT_MAIN();
    if (!loop.get() || !loopRegionSet()) return;
    SongPlayer* songs = songPlayer(*this);
    if (!songs || !songs->isPlaying() || loopSeekPending) return;
    const double d = songs->duration();
    if (d <= 0) return;
    if (songs->currentTime() >= d * loopEnd.get() - 0.03) {
        loopSeekPending = true;
        MainQueue::shared().post([model = weak(), target = d * loopStart.get()] {
            AppModel* m = model.lock();
            if (!m) return;
            if (SongPlayer* jumper = songPlayer(*m)) jumper->seek(target);
            m->loopSeekPending = false;
        });
    }
}

std::optional<double> AppModel::glideSeconds() const {
    if (glide) return glide->length;
    if (!glidingStack.get()) return std::nullopt;
    double seconds = glideBeats.get() * 60;
    const std::optional<double> bpm = currentBPM();
    if (!bpm) {
        seconds /= kDefaultTempo;
    } else if (*bpm > 1) {
        seconds /= *bpm;
    }
    return std::max(seconds, 0.25);
}

bool AppModel::panelOnScreen() const {
    return !panelHidden.get() && !expanded.get() && !liveMode.get() && !mini.get();
}

double AppModel::oneBeat() const {
    const std::optional<double> bpm = currentBPM();
    return bpm ? 60 / std::max(*bpm, 1.0) : 0.5;
}

}  // namespace tessaron
