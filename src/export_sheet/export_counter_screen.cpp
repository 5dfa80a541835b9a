/*
 * Boils the model's export state down to a number, a word and a lane level, and paints them on a
 * small glass screen. draw asks facts once per frame and paints from that single answer, so
 * digits, word and lane agree with each other. facts builds on progress and readyVideos and keeps
 * nothing between frames; the blink comes from the kit's clock alone.
 */
#include "export_sheet/export_counter_screen.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "app/app_model.h"
#include "export/export_job.h"
#include "export_sheet/export_progress_lane.h"
#include "export_sheet/record_light.h"
#include "kit/dot_digits.h"
#include "kit/fonts.h"
#include "kit/glass.h"
#include "kit/kit_context.h"
#include "kit/painter.h"

namespace tessaron {

// An empty result means there is no job, while 0 means a job that has made nothing measurable yet;
// facts relies on the difference to decide whether the record dot shows.
std::optional<double> ExportCounterScreen::progress(const AppModel& model) {
    const std::shared_ptr<ExportJob>& job = model.exportJob.get();
    if (!job) return std::nullopt;
    // Written as a negated comparison so that a NaN length is caught together with zero and
    // negative ones, before the division.
    if (!(job->length > 0)) return 0.0;
    const double p = job->done.get() / job->length;
    return std::isnan(p) ? 0.0 : std::clamp(p, 0.0, 1.0);
}

std::int64_t ExportCounterScreen::readyVideos(const AppModel& model) {
    std::int64_t n = 0;
    for (const ExportBatch& batch : model.exportsReady.get())
        n += static_cast<std::int64_t>(batch.videos.size());
    return n;
}

ExportCounterScreen::Facts ExportCounterScreen::facts(const AppModel& model) {
    Facts f;
    f.progress = progress(model);
    if (model.exportRunning.get()) {
        // A request can be set while no job exists; the screen then shows 0 without the record
        // dot.
        f.running = f.progress.has_value();
        // The cast cuts the fraction off, so 0.999 shows 99 and 100 appears only when the export
        // is complete.
        f.number = static_cast<std::int64_t>(f.progress.value_or(0) * 100);
        const auto [done, total] = model.exportRound.get();
        if (total > 1) {
            char word[48];
            // The round stores how many are done, so one is added for the export in hand: 1 done
            // of 3 reads "2/3". Two 64-bit numbers and the slash fit in 48 bytes.
            std::snprintf(word, sizeof word, "%" PRId64 "/%" PRId64, static_cast<std::int64_t>(done + 1),
                          static_cast<std::int64_t>(total));
            f.word = word;
        } else {
            f.word = "REC";
        }
    } else if (model.exportsReady.get().empty() && !model.exportQueue.get().empty()) {
        // Exports only waiting (queued while nothing can start): nothing is ready, so nothing is announced.
        f.progress = 0.0;
        f.number = static_cast<std::int64_t>(model.exportQueue.get().size());
        f.word = "WAIT";
    } else {
        // The lane shows whole when it has no progress, so any value from a job still present is
        // dropped.
        f.progress.reset();
        f.number = readyVideos(model);
        f.word = "READY";
    }
    return f;
}

void ExportCounterScreen::draw(ImVec2 topLeft) const {
    KitContext& kit = KitContext::current();
    const Facts f = facts(model);
    // Blinks at each half second of the kit clock.
    const bool blink = static_cast<std::int64_t>(std::floor(2 * kit.now())) % 2 == 0;
    // Matches the word that facts sets, so the two must change together. It keeps the empty lane
    // from blinking while nothing is being made.
    const bool waiting = f.word == "WAIT";
    const ImVec2 bottomRight{topLeft.x + kWidth, topLeft.y + kHeight};
    GlassScreen{.corner = kCorner, .sheen = kSheen, .inset = kInset}.draw(
        topLeft, bottomRight, [&](ImVec2 min, ImVec2 max) {
            // Fetched inside the callback because the glass pushes its own theme; one taken before
            // would have the wrong inks.
            const Theme& theme = KitContext::current().theme();  // the dark-surface form
            Painter painter = Painter::window();
            const DotDigits digits{.text = std::to_string(f.number),
                                   .pitch = 2.1f,
                                   .dot = 1.5f,
                                   .colour = theme.ink,
                                   .grid = true,
                                   .columns = 11,
                                   .alignment = DotDigits::Alignment::leading};
            const ExportProgressLane lane{
                .progress = f.progress, .blink = blink && !waiting, .width = 126, .dot = 2, .pitch = 4};
            const FontFace word{Font::mono12().font, 9};
            const ImVec2 wordSize = word.measure(f.word);
            // The 5 is the record dot's diameter, so the row is never lower than the dot.
            const float rowHeight = std::max({digits.size().y, 5.0f, wordSize.y});
            const float columnHeight = rowHeight + 5 + lane.size().y;
            const float top = min.y + std::max(0.0f, (max.y - min.y - columnHeight) / 2);
            float x = min.x;
            if (f.running) {
                painter.circle({x + 2.5f, top + rowHeight / 2}, 2.5f, recordColour(theme),
                               blink ? 1.0 : 0.35);
                // Moves the digits past the dot: 5 points of width and a gap of 6.
                x += 5 + 6;
            }
            digits.draw(painter, {x, top + (rowHeight - digits.size().y) / 2}, theme);
            // The word sits against the right edge, but wide digits push it along so that at least
            // 4 points stay between them.
            const float wordLeft = std::max(x + digits.size().x + 4, max.x - wordSize.x);
            painter.text(word, {wordLeft, top + (rowHeight - wordSize.y) / 2}, f.word, faintInk(theme));
            lane.draw(painter, {min.x, top + rowHeight + 5}, theme);
        });
}

}  // namespace tessaron
