// Undo steps and the saving of the look: recording a step before an edit (folding quick edits of one
// thing into one step), stepping through the history and putting a step back, the panel's repair after
// the stack was replaced, the slot-being-written mark, the card arrival marks, and the delayed save of
// the stack and the scene book.
#include <algorithm>
#include <unordered_set>

#include "app/app_model.h"
#include "platform/core/clock.h"
#include "platform/store/defaults.h"

namespace tessaron {

namespace {

constexpr double kFoldSeconds = 1.0;         // edits with one key closer than this are one step
constexpr std::size_t kMostUndoSteps = 100;  // history limit
constexpr double kSaveDelay = 0.4;           // seconds of quiet before the look is written
constexpr double kSavingMarkSeconds = 1.2;   // how long a slot shows as being written
constexpr double kArrivalSeconds = 1.0;      // how long a card's arrival mark lasts

std::unordered_set<Uuid> cardIds(const Stack& stack) {
    std::unordered_set<Uuid> ids;
    stack.forEachCard([&](const EffectLayer& card) { ids.insert(card.id); });
    return ids;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Recording

void AppModel::pushUndo(std::string label, std::optional<std::string> key, bool palette) {
    TESSARON_ASSERT_MAIN();
    // The step is taken of the look the user sees: a glide or blend under way stops where it stands.
    if (const std::optional<Stack>& gliding = glidingStack.get()) {
        Stack shown = *gliding;
        glide.reset();
        glidingStack.set(std::nullopt);
        stack.set(std::move(shown));
    }
    const double now = hostSeconds();
    if (key && lastEdit && lastEdit->first == *key && now - lastEdit->second < kFoldSeconds) {
        lastEdit->second = now;
        return;
    }
    undoSteps.modify([&](std::vector<Snapshot>& steps) {
        steps.push_back(makeSnapshot(std::move(label), palette));
        if (steps.size() > kMostUndoSteps) steps.erase(steps.begin());
    });
    if (!redoSteps.get().empty()) redoSteps.set({});
    if (notice.get()) notice.set(std::nullopt);
    lastEdit = key ? std::optional(std::pair(*key, now)) : std::nullopt;
}

void AppModel::flashSavingInto() {
    TESSARON_ASSERT_MAIN();
    const SceneBook& b = book.get();
    auto shelf = b.shelves.find(b.scope);
    if (shelf == b.shelves.end() || !shelf->second.current) return;
    savingInto.set(shelf->second.current);
    const Uuid token = Uuid::random();
    savingToken = token;
    MainQueue::shared().postAfter(kSavingMarkSeconds, [model = weak(), token] {
        AppModel* m = model.lock();
        if (m && m->savingToken == token && m->savingInto.get()) m->savingInto.set(std::nullopt);
    });
}

void AppModel::stackDidChange() {
    TESSARON_ASSERT_MAIN();
    glide.reset();
    glidingStack.set(std::nullopt);
    book.modify([&](SceneBook& b) { b.storeInCurrentScenes(stack.get()); });
    armSave();
}

std::int64_t AppModel::savedSceneCount() const {
    std::int64_t count = 0;
    for (const auto& [key, shelf] : book.get().shelves) {
        count += std::count_if(shelf.scenes.begin(), shelf.scenes.end(),
                               [](const std::optional<SavedScene>& slot) { return slot.has_value(); });
    }
    return count;
}

// ---------------------------------------------------------------------------------------------------
// Saving

void AppModel::armSave() {
    TESSARON_ASSERT_MAIN();
    if (pendingSave) MainQueue::shared().cancel(*pendingSave);
    pendingSave = MainQueue::shared().postAfter(kSaveDelay, [model = weak()] {
        if (AppModel* m = model.lock()) m->saveLater();
    });
}

void AppModel::saveLater() {
    TESSARON_ASSERT_MAIN();
    stack.get().save(m_defaults);
    book.get().save(m_defaults);
}

void AppModel::flushPendingSave() {
    TESSARON_ASSERT_MAIN();
    // The token stays after its save ran, so any save armed in this run is written again here: the
    // quit never loses a change made after the last delayed save.
    if (!pendingSave) return;
    MainQueue::shared().cancel(*pendingSave);
    pendingSave.reset();
    saveLater();
}

// ---------------------------------------------------------------------------------------------------
// History

AppModel::Snapshot AppModel::makeSnapshot(std::string label, bool palette) const {
    Snapshot step;
    step.label = std::move(label);
    step.stack = stack.get();
    step.shelves = book.get().shelves;
    if (palette) step.palette = Snapshot::Palette{themeID.get(), followsSystem.get()};
    return step;
}

void AppModel::undo() { stepHistory(undoSteps, redoSteps); }

void AppModel::redo() { stepHistory(redoSteps, undoSteps); }

void AppModel::stepHistory(AlwaysObservable<std::vector<Snapshot>>& from,
                           AlwaysObservable<std::vector<Snapshot>>& to) {
    TESSARON_ASSERT_MAIN();
    if (from.get().empty()) return;
    Snapshot step;
    from.modify([&](std::vector<Snapshot>& steps) {
        step = std::move(steps.back());
        steps.pop_back();
    });
    to.modify([&](std::vector<Snapshot>& steps) {
        steps.push_back(makeSnapshot(step.label, step.palette.has_value()));
    });
    restore(step);
}

void AppModel::restore(const Snapshot& step) {
    TESSARON_ASSERT_MAIN();
    lastEdit.reset();
    armedScene.set(std::nullopt);
    notice.set(std::nullopt);
    savingInto.set(std::nullopt);
    book.modify([&](SceneBook& b) { b.shelves = step.shelves; });
    if (step.palette) {
        if (step.palette->followsSystem) {
            setFollowsSystem(true);
        } else {
            choosePalette(step.palette->themeID);
        }
    }
    syncMediaSource(step.stack.source);
    const std::unordered_set<Uuid> before = cardIds(stack.get());
    stack.set(step.stack);
    repairPanel(false);
    step.stack.forEachCard([&](const EffectLayer& card) {
        if (!before.count(card.id)) markArrivals(card.id, Arrival::returned);
    });
    stackDidChange();
}

void AppModel::repairPanel(bool afterRecall) {
    TESSARON_ASSERT_MAIN();
    const Stack& now = stack.get();
    const std::unordered_set<Uuid> ids = cardIds(now);
    std::set<Uuid> open;
    for (const Uuid& id : expandedLayers.get()) {
        if (ids.count(id)) open.insert(id);
    }
    expandedLayers.set(open);
    if (const std::optional<Uuid>& focus = expandedLayer.get(); focus && !ids.count(*focus)) {
        if (afterRecall || open.empty()) {
            expandedLayer.set(std::nullopt);
        } else {
            expandedLayer.set(*open.begin());
        }
    }
    const LayerRef shown = shownLayer.get();
    const bool keep =
        shown.which == LayerRef::Case::all ? !now.upper.empty() || !now.finish.empty() : now.contains(shown);
    if (!keep) shownLayer.set(LayerRef::base());
}

void AppModel::markArrivals(const Uuid& card, Arrival arrival) {
    TESSARON_ASSERT_MAIN();
    arrivals.modify([&](std::map<Uuid, Arrival>& marks) { marks[card] = arrival; });
    MainQueue::shared().postAfter(kArrivalSeconds, [model = weak(), card, arrival] {
        AppModel* m = model.lock();
        if (!m) return;
        auto it = m->arrivals.get().find(card);
        if (it == m->arrivals.get().end() || it->second != arrival) return;
        m->arrivals.modify([&](std::map<Uuid, Arrival>& marks) { marks.erase(card); });
    });
}

}  // namespace tessaron
