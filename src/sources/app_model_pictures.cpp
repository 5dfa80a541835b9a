// The picture list and the picture on stage: adding, showing, removing and reordering pictures, going
// back to the Aura, the next picture of the list, opening it ahead on a worker and the cut to it.
//
// Files are compared by their lexically normal paths (`.` and `..` taken out); the list keeps that form.
// The stack keeps the path a picture was shown under.
#include <algorithm>
#include <utility>

#include "app/app_model.h"
#include "platform/core/serial_queue.h"
#include "platform/store/defaults.h"
#include "stage/media_source.h"

namespace tessaron {

namespace {

using Path = AppModel::Path;

Path standard(const Path& file) { return file.lexically_normal(); }

// Where the file stands in the list, compared in standard form.
std::optional<std::int64_t> positionOf(const std::vector<Path>& list, const Path& file) {
    const Path wanted = standard(file);
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (standard(list[i]) == wanted) return static_cast<std::int64_t>(i);
    }
    return std::nullopt;
}

// Next pictures open here, one at a time: a newer request waits behind an older one, whose result is then
// dropped as stale.
SerialQueue& nextPictureQueue() {
    static SerialQueue queue("tessaron.next");
    return queue;
}

}  // namespace

std::optional<std::int64_t> modelPictureIndex(const AppModel& model) { return model.pictureIndex(); }

void showModelPicture(AppModel& model, const std::filesystem::path& file) { model.showPicture(file); }

std::optional<std::int64_t> AppModel::addPictures(const std::vector<Path>& files) {
    TESSARON_ASSERT_MAIN();
    std::vector<Path> list = pictures.get();
    const auto before = static_cast<std::int64_t>(list.size());
    for (const Path& file : files) {
        if (!positionOf(list, file)) list.push_back(standard(file));
    }
    if (static_cast<std::int64_t>(list.size()) == before) return std::nullopt;
    pictures.set(std::move(list));
    savePictures();
    return before;
}

void AppModel::savePictures() {
    TESSARON_ASSERT_MAIN();
    std::vector<std::string> saved;
    for (const Path& file : pictures.get()) saved.push_back(file.string());
    // Files missing since start-up (an unplugged disk) stay in the stored list.
    for (const std::string& away : picturesAway) {
        if (std::find(saved.begin(), saved.end(), away) == saved.end()) saved.push_back(away);
    }
    m_defaults.set(settings::pictures, saved);
}

void AppModel::showPicture(Path file) {
    TESSARON_ASSERT_MAIN();
    std::shared_ptr<MediaSource> opened = m_services.openMedia ? m_services.openMedia(file) : nullptr;
    // A file that fails is passed over by the steps through the list until it opens again.
    if (!opened) {
        unopenable.insert(standard(file));
        showMessage("Couldn't open " + file.filename().string() + ".");
        return;
    }
    unopenable.erase(standard(file));
    addPictures({file});
    upNext.reset();
    pushUndo("Change Picture");
    flashSavingInto();
    media.set(std::move(opened));
    message.set(std::nullopt);
    stack.modify([&](Stack& s) {
        s.source.mediaPath = file.string();
        s.source.kind = SourceKind::picture;
    });
    stackDidChange();
}

std::optional<std::int64_t> AppModel::pictureIndex() const {
    const std::shared_ptr<MediaSource>& shown = media.get();
    if (sourceKind() != SourceKind::picture || !shown) return std::nullopt;
    return positionOf(pictures.get(), shown->url());
}

void AppModel::removePicture(std::int64_t at) {
    TESSARON_ASSERT_MAIN();
    std::vector<Path> list = pictures.get();
    if (at < 0 || at >= static_cast<std::int64_t>(list.size())) return;
    const Path removed = list[static_cast<std::size_t>(at)];
    list.erase(list.begin() + at);
    const auto left = static_cast<std::int64_t>(list.size());
    pictures.set(std::move(list));
    savePictures();
    upNext.reset();
    const std::shared_ptr<MediaSource>& shown = media.get();
    if (!shown || standard(shown->url()) != standard(removed)) return;
    if (left == 0) {
        backToAura();
    } else {
        showPictureAtIndex(std::min(at, left - 1));
    }
}

void AppModel::movePictures(const std::set<std::int64_t>& from, std::int64_t to) {
    TESSARON_ASSERT_MAIN();
    std::vector<Path> list = pictures.get();
    const auto count = static_cast<std::int64_t>(list.size());
    std::vector<Path> moved;
    std::vector<Path> kept;
    std::int64_t before = 0;  // moved entries that stood before the destination
    for (std::int64_t i = 0; i < count; ++i) {
        if (from.count(i)) {
            moved.push_back(list[static_cast<std::size_t>(i)]);
            if (i < to) ++before;
        } else {
            kept.push_back(list[static_cast<std::size_t>(i)]);
        }
    }
    if (moved.empty()) return;
    const std::int64_t at = std::clamp<std::int64_t>(to - before, 0, static_cast<std::int64_t>(kept.size()));
    kept.insert(kept.begin() + at, moved.begin(), moved.end());
    pictures.set(std::move(kept));
    savePictures();
    upNext.reset();
}

void AppModel::backToAura() {
    TESSARON_ASSERT_MAIN();
    if (!media.get() && !stack.get().source.mediaPath) return;
    pushUndo("Back to Aura");
    flashSavingInto();
    media.set(nullptr);
    stack.modify([](Stack& s) {
        s.source.mediaPath.reset();
        if (s.source.kind == SourceKind::picture) s.source.kind = SourceKind::aura;
    });
    stackDidChange();
}

std::optional<AppModel::Path> AppModel::nextPictureURL() const {
    const std::vector<Path>& list = pictures.get();
    const auto count = static_cast<std::int64_t>(list.size());
    if (count < 2) return std::nullopt;
    const std::optional<std::int64_t> shown = pictureIndex();
    std::int64_t candidate = shown ? (*shown + 1) % count : 0;
    // Files that failed ahead are passed over; when every one failed, the search stops where it began.
    for (std::int64_t moves = 0; moves < count; ++moves) {
        if (!unopenable.count(standard(list[static_cast<std::size_t>(candidate)]))) break;
        candidate = (candidate + 1) % count;
    }
    return standard(list[static_cast<std::size_t>(candidate)]);
}

void AppModel::preloadNext() {
    TESSARON_ASSERT_MAIN();
    const std::optional<Path> next = nextPictureURL();
    if (!next || openingNext == next || unopenable.count(*next)) return;
    upNext.reset();
    openingNext = *next;
    nextPictureQueue().async([open = m_services.openMedia, file = *next, model = weak()] {
        std::shared_ptr<MediaSource> opened = open ? open(file) : nullptr;
        MainQueue::shared().post([model, file, opened = std::move(opened)]() mutable {
            if (AppModel* m = model.lock()) m->nextPictureOpened(file, std::move(opened));
        });
    });
}

void AppModel::nextPictureOpened(const Path& file, std::shared_ptr<MediaSource> opened) {
    TESSARON_ASSERT_MAIN();
    if (openingNext == file) openingNext.reset();  // else a newer opening runs and keeps its mark
    if (!opened) unopenable.insert(file);
    if (nextPictureURL() == file) upNext = std::move(opened);
}

void AppModel::cutToNext(double fade, double now) {
    TESSARON_ASSERT_MAIN();
    if (!upNext) return;
    const std::optional<Path> next = nextPictureURL();
    if (!next || standard(upNext->url()) != *next) return;
    std::shared_ptr<MediaSource> source = std::exchange(upNext, nullptr);
    lastCut = now;
    pendingDissolve = fade;
    // Only what the stage shows changes: the stack keeps naming the picture shown by hand, and no step
    // is recorded.
    media.set(std::move(source));
    preloadNext();
}

}  // namespace tessaron
