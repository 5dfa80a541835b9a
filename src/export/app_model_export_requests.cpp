// Export requests on the central model: the outputs of the present choices, the request that freezes
// the live state for the offline renderer, and the two ways into the export queue (at once while it is
// idle, behind the running export otherwise), with the song given back as the card found it.
#include <langinfo.h>
#include <locale.h>
#include <algorithm>
#include <clocale>
#include <ctime>

#include "app/app_model.h"
#include "platform/core/main_queue.h"
#include "sources/song_services.h"
#include "stage/media_source.h"

namespace tessaron {

namespace {

// The user's date order and separators (LC_TIME of the environment), whatever locale the program
// itself runs in; the C locale's when the environment names none that is installed.
std::string userDateFormat() {
    // A separate locale object is read here, so the program's global locale is left as it is; the
    // empty name makes newlocale take LC_TIME from the environment.
    locale_t user = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (!user) return "%m/%d/%y";
    // Copied into a string before the locale is freed, because the pointer nl_langinfo_l returns
    // belongs to that locale.
    std::string format = nl_langinfo_l(D_FMT, user);
    freelocale(user);
    return format;
}

}  // namespace

// One output per chosen shape, or one in the live video format when none is chosen. They all share
// the same range, and a shape without a stored framing gets a default Point.
std::vector<ExportOutput> AppModel::exportOutputs() const {
    const auto [start, end] = exportRange();
    std::vector<VideoFormat> shapes = exportShapes.get();
    if (shapes.empty()) shapes.push_back(videoFormat.get());
    std::vector<ExportOutput> outputs;
    for (VideoFormat shape : shapes) {
        auto framing = exportFramings.get().find(shape);
        outputs.push_back(
            {shape, framing != exportFramings.get().end() ? framing->second : Point{}, start, end});
    }
    return outputs;
}

// Gathers everything the renderer needs by value or as shared copies and changes nothing on the
// model but the cached analysis. Callers therefore ask for it first: an empty result leaves the
// card and the song untouched.
std::optional<ExportRequest> AppModel::makeExportRequest() {
    TESSARON_ASSERT_MAIN();
    const std::optional<std::string> song = currentSong();
    const double d = player->duration();
    // Written as !(d > 0) so that a NaN duration is refused along with zero; the part's fractions
    // below divide by d.
    if (!song || listening.get() || analyzing.get() || !(d > 0)) return std::nullopt;
    SongPlayer* songs = songPlayer(*this);
    const double position = songs ? songs->currentTime() : 0.0;

    ExportRequest request;
    request.kind = exportKind.get();
    request.fps = static_cast<int>(videoFPS.get());
    request.outputs = exportOutputs();
    switch (request.kind) {
        case VideoKind::gif:
            request.fps = gifFps;
            // Each output keeps its start and loses only what runs past the GIF's limit; a shorter
            // one is unchanged.
            for (ExportOutput& out : request.outputs) out.end = std::min(out.end, out.start + gifMaxSeconds);
            break;
        case VideoKind::still: {
            // The exporter plays the two seconds before the still; its writer keeps the frame at it.
            const double frame = 1.0 / request.fps;
            // Kept one frame short of the song's end so that the frame exists. In a 10 s song at
            // 30 fps with the playhead at 10, the still is at 9.967 and its output runs from 7.967
            // to 10; with the playhead at 1, the run-up is cut to start at 0.
            const double at = std::max(std::min(position, d - frame), 0.0);
            for (ExportOutput& out : request.outputs) {
                out.start = std::max(at - 2, 0.0);
                out.end = at + frame;
            }
            request.stillAt = at;
            break;
        }
        case VideoKind::mp4:
        case VideoKind::hevc:
        case VideoKind::proRes:
        case VideoKind::frames:
            break;
    }
    if (request.kind != VideoKind::still) {
        // One output under half a second refuses the whole request. Stills are exempt, since one
        // taken at the song's start is a single frame long.
        for (const ExportOutput& out : request.outputs)
            if (out.end - out.start < 0.5) return std::nullopt;
    }
    if (request.outputs.empty()) return std::nullopt;
    // The request's own range is the smallest that covers all its outputs, so it follows the GIF
    // and still adjustments above.
    request.start = request.outputs.front().start;
    request.end = request.outputs.front().end;
    for (const ExportOutput& out : request.outputs) {
        request.start = std::min(request.start, out.start);
        request.end = std::max(request.end, out.end);
    }

    ExportScene& scene = request.scene;
    scene.stack = stageStack();
    scene.shelves = book.get().shelves;
    if (auto markers = book.get().markers.find(*song); markers != book.get().markers.end())
        scene.markers = markers->second;
    const std::optional<double> tempo = currentBPM();
    scene.hasTempo = tempo.has_value();
    scene.bpm = tempo.value_or(120);
    // Four beats of 60 / bpm seconds: 120 bpm gives 2 s, the same as without a tempo. The floor of
    // 1 bpm keeps the division finite.
    scene.barSeconds = tempo ? 240 / std::max(*tempo, 1.0) : 2.0;
    if (analysis.get()) {
        // The engine's shared copy when it is current: the analysis is large and never changes.
        if (!stageAnalysis || stageAnalysisVersion != analysis.version()) {
            // A new object replaces the pointer and the old one is not written over, so a holder
            // of the earlier copy keeps the analysis it started with.
            stageAnalysis = std::make_shared<const SongAnalysis>(*analysis.get());
            stageAnalysisVersion = analysis.version();
        }
        scene.analysis = stageAnalysis;
    }
    scene.theme = theme();
    if (const std::shared_ptr<MediaSource>& shown = media.get()) scene.mediaURL = shown->url();
    scene.pictures = pictures.get();
    scene.pictureAuto = pictureAuto.get();
    scene.videoPace = videoPace.get();
    scene.clips = pictureClips.get();
    scene.pictureIndex = pictureIndex();
    scene.reduceMotion = m_services.reduceMotion();
    scene.live = {liveMode.get(), liveIntensity.get()};

    request.song = *song;
    request.title = playingTitle().value_or(Path(*song).stem().string());
    request.artist = songCredit();
    if (std::optional<std::int64_t> slot = book.get().current())
        request.sceneName = "Scene " + std::to_string(*slot + 1);
    request.name = videoName();
    const auto [from, to] = exportRange();
    // The chosen range as fractions of the song, not the trimmed outputs: 30 s to 60 s of 240 s
    // gives 0.125 to 0.25. An end before the start is raised to it, and both stop at 1.
    request.part = {std::min(from / d, 1.0), std::min(std::max(to, from) / d, 1.0)};
    request.quality = videoQuality.get();
    request.sound = exportSound.get() && carriesSound(request.kind);
    const auto [width, height] = stagePixelSize();
    request.stagePixels = {static_cast<int>(width), static_cast<int>(height)};
    request.solo = soloLayer.get();
    request.bypass = bypass.get();
    return request;
}

void AppModel::queueExport() {
    TESSARON_ASSERT_MAIN();
    const std::optional<ExportStage>& card = exportStage.get();
    // Anything running or waiting sends the request to the queue instead; without an open setup
    // card, enqueueExport returns at once.
    if (!card || card->kind != ExportStage::Kind::setup || exportJob.get() || !exportQueue.get().empty()) {
        enqueueExport();
        return;
    }
    std::optional<ExportRequest> request = makeExportRequest();
    if (!request) return;
    rememberExportSetup();
    playingPart.set(false);
    // A position remembered when the card opened is kept, since the playhead may have moved since;
    // only when there is none is the present one taken.
    if (!exportResume) {
        SongPlayer* songs = songPlayer(*this);
        const bool playing = player->isPlaying();
        exportResume = std::pair(songs ? songs->currentTime() : 0.0, playing);
        if (playing && songs) songs->pause();
    }
    appendExport(std::move(*request));
    // Read only after appendExport, which tries to start the job; a job here means the card stays
    // open on it and the song is not given back yet.
    if (std::shared_ptr<ExportJob> job = exportJob.get()) {
        exportStage.set(ExportStage{ExportStage::Kind::exporting, std::move(job), std::nullopt});
    } else {
        // The start failed and said so on the message line.
        exportStage.set(std::nullopt);
        resumeAfterExport();
    }
}

void AppModel::enqueueExport() {
    TESSARON_ASSERT_MAIN();
    const std::optional<ExportStage>& card = exportStage.get();
    if (!card || card->kind != ExportStage::Kind::setup) return;
    std::optional<ExportRequest> request = makeExportRequest();
    if (!request) return;
    rememberExportSetup();
    exportStage.set(std::nullopt);
    // A part being previewed is stopped first; resumeAfterExport then decides whether the song
    // plays on.
    if (playingPart.get()) {
        playingPart.set(false);
        if (SongPlayer* songs = songPlayer(*this)) songs->pause();
    }
    // Must follow makeExportRequest, because the seek moves the playhead that a still is taken
    // from.
    resumeAfterExport();
    const std::string title = request->title;
    appendExport(std::move(*request));
    // Nothing running and nothing waiting after the append means the export did not start, so no
    // queue message is shown.
    if (!exportJob.get() && exportQueue.get().empty()) return;
    showMessage(title + " is in the queue: " + std::to_string(exportQueue.get().size()) + " waiting");
}

void AppModel::appendExport(ExportRequest request) {
    TESSARON_ASSERT_MAIN();
    std::pair<std::int64_t, std::int64_t> round = exportRound.get();
    // Checked before the push, while an empty queue still means idle. The second number counts the
    // requests added since then: three appended while the first still runs make it 3.
    if (!exportJob.get() && exportQueue.get().empty()) round = {0, 0};
    round.second += 1;
    exportRound.set(round);
    exportQueue.modify([&](std::vector<ExportRequest>& queue) { queue.push_back(std::move(request)); });
    m_services.startExportJob(*this);
}

void AppModel::resumeAfterExport() {
    TESSARON_ASSERT_MAIN();
    if (!exportResume) return;
    // Copied out before the reset, which makes this a one-time step: a second call finds nothing
    // and leaves the song alone.
    const auto [time, playing] = *exportResume;
    exportResume.reset();
    SongPlayer* songs = songPlayer(*this);
    if (!songs) return;
    songs->seek(time);
    if (playing) {
        if (!songs->isPlaying()) songs->play();
    } else if (songs->isPlaying()) {
        songs->pause();
    }
}

std::string AppModel::videoName() const {
    std::string base;
    if (listening.get()) {
        const ActiveListener* listener = activeListener(*this);
        // A listened track gives its title only when the listener knows one; otherwise the live
        // name is used.
        base = listener && listener->track() ? playingTitle().value_or("Tessaron") : "Tessaron Live";
    } else {
        base = playingTitle().value_or("Tessaron");
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return videoNameWith(base, local, userDateFormat());
}

}  // namespace tessaron
