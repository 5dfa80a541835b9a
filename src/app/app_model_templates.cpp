// Templates on stage: applying one as a single undoable step with its choices (its palette, its scenes,
// whether its source replaces a picture on stage), saving the look as one of the user's own, and opening
// a template file handed to the application.
#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/app_model.h"
#include "kit/theme.h"
#include "platform/core/modal_alert.h"
#include "platform/store/defaults.h"

namespace tessaron {

namespace {

// Eight slots from the first eight stacks of a list, each given the source; missing ones empty.
template <class List, class StackOf>
SceneShelf shelfFrom(const List& list, const SourceSettings& source, StackOf stackOf) {
    SceneShelf shelf;
    for (std::size_t i = 0; i < list.size() && i < shelf.scenes.size(); ++i) {
        if (const Stack* scene = stackOf(list[i])) {
            Stack withSource = *scene;
            withSource.source = source;
            shelf.scenes[i] = SavedScene{std::move(withSource)};
        }
    }
    return shelf;
}

}  // namespace

void AppModel::applyTemplate(const Template& chosen, bool palette, bool scenes, bool takeSource) {
    TESSARON_ASSERT_MAIN();
    pushUndo("Use " + chosen.name, std::nullopt, palette);
    flashSavingInto();

    // Fresh ids every time, so a template applied twice never shares a card with itself.
    Template::FreshStacks fresh = Template::freshStacks(chosen);

    // A template made for the user's own picture, or one whose source may not replace the picture on
    // stage, keeps that picture; with no picture on stage it gets a plain aura.
    const SourceSettings& ours = stack.get().source;
    const SourceSettings& theirs = fresh.stack.source;
    const bool forOwnPicture = theirs.kind == SourceKind::picture && !theirs.mediaPath;
    const bool picture = ours.kind == SourceKind::picture;
    const SourceSettings source =
        forOwnPicture || (!takeSource && picture) ? (picture ? ours : SourceSettings{}) : theirs;
    fresh.stack.source = source;
    for (Stack& scene : fresh.scenes) scene.source = source;

    stack.set(fresh.stack);
    syncMediaSource(source);

    if (!scenes) {
        // The user's scenes stay, but the new look writes into none of them.
        book.modify([](SceneBook& b) {
            for (auto& [key, shelf] : b.shelves) shelf.current.reset();
        });
    } else if (std::optional<TemplateShelves> shelves = Template::remapShelves(chosen, fresh.stack)) {
        book.modify([&](SceneBook& b) {
            b.shelves.clear();
            for (const auto& [key, list] : *shelves) {
                b.shelves[key] =
                    shelfFrom(list, source, [](const std::optional<Stack>& s) { return s ? &*s : nullptr; });
            }
        });
        book.get().save(m_defaults);
    } else {
        // Older templates carry one list of scenes: every card list of the new look gets it.
        const SceneShelf shelf = shelfFrom(fresh.scenes, source, [](const Stack& s) { return &s; });
        book.modify([&](SceneBook& b) {
            b.shelves.clear();
            b.shelves[LayerRef::base().key()] = shelf;
            b.shelves[LayerRef::all().key()] = shelf;
            for (const MediaLayer& layer : fresh.stack.upper)
                b.shelves[LayerRef::upper(layer.id).key()] = shelf;
        });
        book.get().save(m_defaults);
    }

    if (palette) choosePalette(chosen.palette);
    const Stack& now = stack.get();
    shownLayer.set(!now.upper.empty() || !now.finish.empty() ? LayerRef::all() : LayerRef::base());
    soloLayer.set(std::nullopt);
    if (now.layers.empty()) {
        expandedLayers.set({});
        expandedLayer.set(std::nullopt);
    } else {
        expandedLayers.set({now.layers.front().id});
        expandedLayer.set(now.layers.front().id);
    }
    stackDidChange();
    templatesOpen.set(false);
    showNotice("Using " + chosen.name);
}

void AppModel::saveAsTemplate() {
    TESSARON_ASSERT_MAIN();
    const std::optional<std::string> title = playingTitle();
    ModalAlert::Request request;
    request.message = "Save as Template";
    request.informative = "The layers, effects and scenes you have now, and this palette.";
    request.field = ModalAlert::TextField{"Name", title ? *title + " look" : "My look", true, 260, 24};
    request.buttons = {"Save", "Cancel"};
    m_services.alert->show(std::move(request), [model = weak()](ModalAlert::Answer answer) {
        AppModel* m = model.lock();
        if (!m || !answer.first()) return;
        std::string name = answer.trimmedText();
        m->saveTemplateNamed(name.empty() ? "My look" : std::move(name));
    });
}

void AppModel::saveTemplateNamed(std::string name) {
    TESSARON_ASSERT_MAIN();
    Template made;
    made.id = Uuid::random().text();
    made.name = name;
    made.kind = "Yours";
    made.palette = theme().id;  // a palette that follows the system is saved as the one showing
    made.stack = stack.get();
    TemplateShelves shelves;
    for (const auto& [key, shelf] : book.get().shelves) {
        std::vector<std::optional<Stack>>& slots = shelves[key];
        for (const std::optional<SavedScene>& scene : shelf.scenes) {
            slots.push_back(scene ? std::optional<Stack>(scene->stack) : std::nullopt);
            if (scene && key == LayerRef::base().key()) made.scenes.push_back(scene->stack);
        }
    }
    made.shelves = std::move(shelves);
    made.mine = true;
    if (!Template::write(made).ok()) {
        showMessage("Couldn't save the template.");
        return;
    }
    std::vector<Template> list = Template::builtIn();
    std::vector<Template> mine = Template::loadMine();
    list.insert(list.end(), std::make_move_iterator(mine.begin()), std::make_move_iterator(mine.end()));
    templates.set(std::move(list));
    showMessage("Saved " + name + ". It's under Yours in Templates.");
}

void AppModel::openTemplateFile(const std::vector<Path>& files) {
    TESSARON_ASSERT_MAIN();
    Template::ImportResult result = Template::importFiles(files);
    if (result.imported.empty()) {
        showMessage(std::string(result.unsaved > 0 ? kTemplateUnsavedMessage : kTemplateUnreadableMessage));
        return;
    }
    templateFocus.set(result.imported.front().id);
    openTemplates();
}

void saveModelAsTemplate(AppModel& model) { model.saveAsTemplate(); }

}  // namespace tessaron
