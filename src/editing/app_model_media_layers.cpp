// Media layers as a whole: picking a picture or video for one, adding them (up to three), removing one
// with its scene shelf, moving one up or down the list, pointing one at another file, and the pictures
// and videos the stage draws for them, opened on first use and kept while the look still uses them.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "app/app_model.h"
#include "platform/gl/current_context.h"
#include "sources/open_panel.h"
#include "stage/media_source.h"

namespace tessaron {

namespace {

std::vector<MediaLayer>::const_iterator findLayer(const std::vector<MediaLayer>& upper, const Uuid& id) {
    return std::find_if(upper.begin(), upper.end(), [&](const MediaLayer& m) { return m.id == id; });
}

// The source a new media layer starts with: every setting at its default but the kind.
MediaLayer newLayer(SourceKind kind, double hue, std::optional<std::string> mediaPath) {
    SourceSettings source;
    source.kind = kind;
    source.hue = hue;
    source.mediaPath = std::move(mediaPath);
    return MediaLayer(std::move(source));
}

// The size and modification time a failed opening is remembered by; none when the file cannot be read.
std::optional<std::pair<std::uintmax_t, std::filesystem::file_time_type>> fileStamp(
    const std::filesystem::path& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return std::nullopt;
    const std::filesystem::file_time_type modified = std::filesystem::last_write_time(path, error);
    if (error) return std::nullopt;
    return std::pair{size, modified};
}

}  // namespace

void AppModel::pickMediaFile(std::string prompt, std::function<void(std::optional<Path>)> chosen) {
    TESSARON_ASSERT_MAIN();
    OpenPanelRequest request;
    request.title = "Pick a video or image to lay over the layers under it";
    request.acceptLabel = std::move(prompt);
    request.filterName = "Videos and images";
    request.mimeTypes = {"video/*", "image/*"};
    request.multiple = false;
    for (MediaSource::Kind kind : {MediaSource::Kind::video, MediaSource::Kind::image}) {
        for (const std::string& extension : MediaSource::extensions(kind)) request.addExtension(extension);
    }
    // The panel answers later; a model gone by then hears nothing.
    auto done = [model = weak(), chosen = std::move(chosen)](std::vector<Path> paths) {
        if (!model.lock()) return;
        chosen(paths.empty() ? std::nullopt : std::optional<Path>(paths.front()));
    };
    if (mediaPanel) {
        mediaPanel(request, std::move(done));
        return;
    }
    showOpenPanel(request, std::move(done), [model = weak()] {
        if (AppModel* m = model.lock()) m->showMessage(kNoPanelMessage);
    });
}

void AppModel::addLayerButton() {
    TESSARON_ASSERT_MAIN();
    if (stack.get().upper.size() >= maxMediaLayers) return;
    pickMediaFile("Add layer", [model = weak()](std::optional<Path> file) {
        AppModel* m = model.lock();
        if (m && file) m->addPictureLayer(*file);
    });
}

void AppModel::addPictureLayer(const Path& file) {
    TESSARON_ASSERT_MAIN();
    // Asked again here: the panel answers later, and layers may have been added meanwhile.
    if (stack.get().upper.size() >= maxMediaLayers) return;
    if (!MediaSource::kind(file)) return;
    appendMediaLayer(newLayer(SourceKind::picture, 0, file.string()));
}

void AppModel::addMediaLayer(SourceKind kind) {
    TESSARON_ASSERT_MAIN();
    if (stack.get().upper.size() >= maxMediaLayers || kind == SourceKind::picture) return;
    double hue = 0;
    if (kind == SourceKind::aura) {
        // Each aura steps a third of the colour circle on from the last one, the base source first.
        std::optional<double> last;
        const Stack& s = stack.get();
        if (s.source.kind == SourceKind::aura) last = s.source.hue;
        for (const MediaLayer& m : s.upper) {
            if (m.source.kind == SourceKind::aura) last = m.source.hue;
        }
        if (last) {
            const double next = *last + 1.0 / 3.0;
            hue = next - std::floor(next);
        }
    }
    appendMediaLayer(newLayer(kind, hue, std::nullopt));
}

void AppModel::appendMediaLayer(MediaLayer layer) {
    TESSARON_ASSERT_MAIN();
    const Uuid id = layer.id;
    pushUndo("Add Layer");
    flashSavingInto();
    stack.modify([&](Stack& s) { s.upper.push_back(std::move(layer)); });
    shownLayer.set(LayerRef::upper(id));  // the scene book's scope follows to the new layer's shelf
    stackDidChange();
}

void AppModel::removeMediaLayer(const Uuid& id) {
    TESSARON_ASSERT_MAIN();
    const std::vector<MediaLayer>& upper = stack.get().upper;
    auto found = findLayer(upper, id);
    if (found == upper.end()) return;
    const MediaLayer removed = *found;
    pushUndo("Remove Layer");
    flashSavingInto();
    stack.modify([&](Stack& s) { std::erase_if(s.upper, [&](const MediaLayer& m) { return m.id == id; }); });
    // Its saved scenes go with it; the songs' markers are left alone.
    book.modify([&](SceneBook& b) { b.shelves.erase(LayerRef::upper(id).key()); });

    std::unordered_set<Uuid> cards;
    for (const EffectLayer& c : removed.cards) cards.insert(c.id);
    expandedLayers.modify(
        [&](std::set<Uuid>& open) { std::erase_if(open, [&](const Uuid& c) { return cards.count(c); }); });
    if (expandedLayer.get() && cards.count(*expandedLayer.get())) expandedLayer.set(std::nullopt);
    if (soloLayer.get() && cards.count(*soloLayer.get())) soloLayer.set(std::nullopt);

    const Stack& now = stack.get();
    const bool mixShows = !now.upper.empty() || !now.finish.empty();
    if (shownLayer.get() == LayerRef::upper(id)) {
        shownLayer.set(mixShows ? LayerRef::all() : LayerRef::base());
    } else if (!mixShows) {
        shownLayer.set(LayerRef::base());
    }
    stackDidChange();
    showNotice("Removed " + removed.title());
}

void AppModel::moveMediaLayer(const Uuid& id, std::int64_t offset) {
    TESSARON_ASSERT_MAIN();
    const std::vector<MediaLayer>& upper = stack.get().upper;
    auto found = findLayer(upper, id);
    if (found == upper.end()) return;
    const std::int64_t to = (found - upper.begin()) + offset;
    if (to < 0 || to >= static_cast<std::int64_t>(upper.size())) return;
    pushUndo("Move Layer");
    flashSavingInto();
    // Found again: ending a glide for the undo step may have put another list in place.
    stack.modify([&](Stack& s) {
        auto at = findLayer(s.upper, id);
        if (at == s.upper.end()) return;
        const std::int64_t place = at - s.upper.begin();
        if (place + offset < 0 || place + offset >= static_cast<std::int64_t>(s.upper.size())) return;
        std::swap(s.upper[static_cast<std::size_t>(place)],
                  s.upper[static_cast<std::size_t>(place + offset)]);
    });
    stackDidChange();
}

void AppModel::changeLayerMedia(const Uuid& id) {
    TESSARON_ASSERT_MAIN();
    if (findLayer(stack.get().upper, id) == stack.get().upper.end()) return;
    pickMediaFile("Use", [model = weak(), id](std::optional<Path> file) {
        // The desktop's filter is only advice: a file of another kind leaves the layer as it is.
        AppModel* m = model.lock();
        if (m && file && MediaSource::kind(*file)) m->setMediaFile(id, *file);
    });
}

void AppModel::setMediaFile(const Uuid& id, const Path& file, std::string label) {
    editMediaLayer(id, std::move(label), [&](MediaLayer& m) {
        m.source.kind = SourceKind::picture;
        m.source.mediaPath = file.string();
    });
}

const gl::Texture* AppModel::overlayTexture(const SourceSettings& source) {
    TESSARON_ASSERT_MAIN();
    if (source.kind != SourceKind::picture || !source.mediaPath) return nullptr;
    const std::string& path = *source.mediaPath;
    if (auto open = overlays.find(path); open != overlays.end()) return open->second->texture();

    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error) || !gl::hasCurrentContext()) return nullptr;
    // Opening decodes a picture here, during the frame: a file that failed waits until it changes.
    const auto stamp = fileStamp(path);
    if (auto failed = overlayFailures.find(path); failed != overlayFailures.end()) {
        if (stamp == failed->second) return nullptr;
        overlayFailures.erase(failed);
    }
    std::shared_ptr<MediaSource> opened = m_services.openMedia(path);
    if (!opened) {
        if (stamp) overlayFailures[path] = *stamp;
        return nullptr;
    }

    // Only the files still in use stay open: the stack's media layers and those of the scenes of the
    // current shelf. The stack's own source is the model's loaded picture, not one of these.
    std::set<std::string> used;
    auto count = [&](const Stack& s) {
        for (const MediaLayer& m : s.upper) {
            if (m.source.mediaPath) used.insert(*m.source.mediaPath);
        }
    };
    count(stack.get());
    const SceneBook& scenes = book.get();
    if (auto shelf = scenes.shelves.find(scenes.scope); shelf != scenes.shelves.end()) {
        for (const std::optional<SavedScene>& slot : shelf->second.scenes) {
            if (slot) count(slot->stack);
        }
    }
    std::erase_if(overlays, [&](const auto& entry) { return !used.count(entry.first); });
    return overlays.insert_or_assign(path, std::move(opened)).first->second->texture();
}

}  // namespace tessaron
