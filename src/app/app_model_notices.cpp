// The notice line, the palette in use, the holds, and the stage picture kept in line with the stack's
// source.
#include <filesystem>
#include <system_error>

#include "app/app_model.h"
#include "kit/theme.h"
#include "platform/core/clock.h"
#include "stage/media_source.h"

namespace tessaron {

namespace {

constexpr double kNoticeSeconds = 6.0;

}  // namespace

std::shared_ptr<MediaSource> openStageMedia(const std::filesystem::path& path) {
    return MediaSource::make(path);
}

void AppModel::showNotice(std::string text) {
    TESSARON_ASSERT_MAIN();
    notice.set(std::move(text));
    noticeSince.set(referenceSeconds());
    // A fresh token marks this notice as the latest. With notices at 0 s and 4 s, the first timer
    // fires at 6 s, finds another token and leaves the text alone; the second clears it at 10 s.
    const Uuid token = Uuid::random();
    noticeToken = token;
    MainQueue::shared().postAfter(kNoticeSeconds, [model = weak(), token] {
        AppModel* m = model.lock();
        if (m && m->noticeToken == token && m->notice.get()) m->notice.set(std::nullopt);
    });
}

const Theme& AppModel::theme() const { return Theme::named(themeInUse()); }

void AppModel::setComparing(bool on) {
    TESSARON_ASSERT_MAIN();
    // Repeated calls with the same value stop here, so the message appears once per hold.
    if (comparing.get() == on) return;
    comparing.set(on);
    if (on) showMessage("Without its effects. Let go of C to bring them back.");
}

void AppModel::releaseHolds() {
    TESSARON_ASSERT_MAIN();
    frozen.set(false);
    blackout.set(false);
    bypass.set(false);
    comparing.set(false);
}

void AppModel::syncMediaSource(const SourceSettings& source) {
    TESSARON_ASSERT_MAIN();
    const std::optional<std::string>& wanted = source.mediaPath;
    const std::shared_ptr<MediaSource>& open = media.get();
    if (!wanted && !open) return;
    // The same path is already open, so the source is kept rather than opened again.
    if (wanted && open && open->url() == std::filesystem::path(*wanted)) return;
    std::shared_ptr<MediaSource> next;
    std::error_code error;
    // With the error code, a failed file query counts as "not a file" instead of throwing, and
    // next stays null.
    if (source.kind == SourceKind::picture && wanted && std::filesystem::is_regular_file(*wanted, error)) {
        next = m_services.openMedia(*wanted);
    }
    // A null next still replaces an open source, so the old picture does not outlive its path.
    if (next || open) media.set(std::move(next));
}

}  // namespace tessaron
