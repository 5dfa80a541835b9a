// The exporting card's values and texts, worked out on every frame from the job, the batch and the
// card's state; nothing here is kept.
#include <algorithm>
#include <cstdio>

#include "export/export_job.h"
#include "export_sheet/exporting_card.h"
#include "kit/values/file_size_text.h"
#include "kit/values/time_texts.h"

namespace tessaron {

namespace {

constexpr const char* kExportingCardFactsDot = "  \u00b7  ";

std::string sizeText(int width, int height) {
    return std::to_string(width) + " \u00d7 " + std::to_string(height);
}

// The separator goes in only once the text holds something, so {"a", "b"} gives "a", then `by`,
// then "b", while an empty list gives an empty text.
std::string joined(const std::vector<std::string>& items, const std::string& by) {
    std::string text;
    for (const std::string& item : items) {
        if (!text.empty()) text += by;
        text += item;
    }
    return text;
}

}  // namespace

// The frame rate is worded once and shared by the cases; a still has no use for it and drops it.
std::string kindWords(const FinishedVideo& video) {
    const std::string fps = std::to_string(video.fps) + " fps";
    switch (video.kind) {
        case VideoKind::mp4:
            return fps;
        case VideoKind::hevc:
            return "HEVC, " + fps;
        case VideoKind::proRes:
            return "ProRes, " + fps;
        case VideoKind::gif:
            return "GIF, " + fps;
        case VideoKind::still:
            return "PNG";
        case VideoKind::frames:
            return "PNG frames, " + fps;
    }
    // Reached only by a value outside the enumerators handled above, since the switch has no
    // default.
    return fps;
}

ExportCardFacts exportCardFacts(const ExportCardInput& in) {
    ExportCardFacts f;
    const ExportBatch* batch = in.batch;
    // An index past the end falls back to the first video: `shown` 3 in a batch of two picks index
    // 0. A batch with videos therefore has one shown.
    if (batch && !batch->videos.empty())
        f.shownVideo = in.shown < batch->videos.size() ? batch->videos[in.shown] : batch->videos.front();
    // Follows the shown video rather than the job, so a batch without videos also counts as
    // running.
    f.running = !f.shownVideo;
    if (batch) {
        // `leftOut` names the unticked files, so a video is ticked until its path is put there.
        for (const FinishedVideo& video : batch->videos)
            if (!in.leftOut.count(video.url)) f.ticked.push_back(video);
        f.several = batch->videos.size() >= 2;
    }
    // Width over height, with the height raised to at least 1 against division by zero: 1920 by
    // 1080 gives about 1.78. With neither a shown video nor an output, the default 16:9 stays.
    if (f.shownVideo) {
        f.aspect = f.shownVideo->width / static_cast<double>(std::max(f.shownVideo->height, 1));
    } else if (in.job && !in.job->videos.empty()) {
        f.aspect =
            in.job->videos.front().width / static_cast<double>(std::max(in.job->videos.front().height, 1));
    }
    f.length = f.shownVideo ? in.seconds.value_or(0) : (in.job ? in.job->length : 0);
    // Done seconds over the length, capped at 1: 12 of 10 gives 1, 5 of 10 gives 0.5. A job of
    // length 0 gives 0 instead of dividing, and without a job the default 1 stays.
    if (in.job) f.progress = in.job->length > 0 ? std::min(in.job->done.get() / in.job->length, 1.0) : 0;
    if (batch) {
        f.titleName = batch->record.title;
    } else {
        f.titleName = in.runningTitle;
    }
    if (f.running) {
        f.phaseTitle = "Exporting";
    } else {
        f.phaseTitle = batch && !batch->record.start ? "Recorded" : "Exported";
    }
    f.counter = f.running ? (in.job ? in.job->done.get() : 0) : f.length;

    // The summary line.
    if (f.several) {
        std::int64_t sum = 0;
        // Negative sizes are raised to 0 so that they can't lower the sum.
        for (const FinishedVideo& video : f.ticked)
            if (in.sizeOf) sum += std::max<std::int64_t>(in.sizeOf(video).value_or(0), 0);
        // `several` is set only where a batch exists, which the dereference here relies on. Two
        // ticked of three reads "2 of 3 ticked", then the size.
        f.summary = std::to_string(f.ticked.size()) + " of " + std::to_string(batch->videos.size()) +
                    " ticked" + kExportingCardFactsDot + fileSizeText(sum);
    } else if (f.running && in.job) {
        std::vector<std::string> items{"of " + clockText(in.job->length)};
        const auto& outputs = in.job->videos;
        // Several outputs give only their titles, joined by " + "; a single one also gives its
        // size.
        if (outputs.size() > 1) {
            std::vector<std::string> names;
            for (const auto& output : outputs) names.emplace_back(title(output.format));
            items.push_back(joined(names, " + "));
        } else if (outputs.size() == 1) {
            items.push_back(std::string(title(outputs[0].format)) + kExportingCardFactsDot +
                            sizeText(outputs[0].width, outputs[0].height));
        } else {
            // A job without outputs still gets a full line, with the same 16 to 9 as the default
            // aspect.
            items.push_back(std::string(title(VideoFormat::stage)) + kExportingCardFactsDot +
                            sizeText(16, 9));
        }
        // No speed is shown until it is above 0; 2.54 then reads "×2.5".
        if (in.job->speed.get() > 0) {
            char speed[32];
            std::snprintf(speed, sizeof speed, "\u00d7%.1f", in.job->speed.get());
            items.emplace_back(speed);
        }
        // `first` counts the finished rounds, so the present one is one more: (1, 3) reads "2 of
        // 3".
        if (in.round.second > 1)
            items.push_back(std::to_string(in.round.first + 1) + " of " + std::to_string(in.round.second));
        f.summary = joined(items, kExportingCardFactsDot);
    } else if (f.shownVideo) {
        const FinishedVideo& v = *f.shownVideo;
        std::vector<std::string> items{std::string(title(v.format)), sizeText(v.width, v.height),
                                       kindWords(v)};
        if (in.bytes) items.push_back(fileSizeText(*in.bytes));
        f.summary = joined(items, kExportingCardFactsDot);
    }
    return f;
}

ExportCardActions exportCardActions(const ExportCardFacts& facts, const ExportBatch& batch,
                                    const std::string& folderName) {
    ExportCardActions a;
    const std::size_t n = facts.ticked.size();
    a.enabled = n > 0;
    a.pronoun = n == 1 ? "it" : "them";
    // The order matters: a batch of one keeps "Save" whatever is ticked. In a batch of three,
    // three ticked give "Save All", one "Save 1 Video", two "Save 2 Videos", and none "Save 0
    // Videos" with `enabled` false.
    if (batch.videos.size() == 1) {
        a.saveLabel = "Save";
    } else if (n == batch.videos.size()) {
        a.saveLabel = "Save All";
    } else if (n == 1) {
        a.saveLabel = "Save 1 Video";
    } else {
        a.saveLabel = "Save " + std::to_string(n) + " Videos";
    }
    // Goes by the batch's count, not the ticks, as putting the card away concerns the unticked
    // videos too.
    a.laterHelp = std::string("Put the card away: ") + (facts.several ? "they wait" : "it waits") +
                  " under the header's chip, to save or let go later";
    a.eraseHelp = "Let " + a.pronoun + " go: deleted";
    // No AirDrop here: the file manager or the paths send the videos on.
    a.shareHelp = n == 1 ? "Show it in the folder, or copy its path, to send it on"
                         : "Show them in the folder, or copy their paths, to send them on";
    a.saveHelp = "Into " + folderName + ", and into the Library";
    if (facts.several) a.saveHelp += "; the ones not ticked stay here";
    // Stays none when nothing is ticked and no video is shown.
    if (!facts.ticked.empty()) {
        a.pickerVideo = facts.ticked.front();
    } else {
        a.pickerVideo = facts.shownVideo;
    }
    return a;
}

}  // namespace tessaron
