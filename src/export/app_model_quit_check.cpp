// The quit check: finished videos wait unsaved in the working folder and exports run in the background,
// so quitting asks first. The alert is answered on a later frame (an ImGui frame cannot block), so the
// check answers "later" whenever it asks and hands the user's answer to its reply. A recording still
// running or closing its file is a video too: it is stopped first and the check waits for its batch.
#include <filesystem>
#include <string>
#include <utility>

#include "app/app_model.h"
#include "export/stage_exporter.h"
#include "platform/core/file_io.h"

namespace tessaron {

namespace {

// A folder's name as the file manager shows it: its last component.
std::string shownName(const std::filesystem::path& folder) {
    std::filesystem::path normal = folder.lexically_normal();
    if (normal.filename().empty() && normal.has_parent_path() && normal != normal.root_path())
        normal = normal.parent_path();
    return normal.filename().empty() ? normal.string() : normal.filename().string();
}

}  // namespace

TerminateReply AppModel::quitCheck(std::function<void(bool quit)> reply) {
    TESSARON_ASSERT_MAIN();
    // A second request while the first is asking waits for the first one's answer.
    if (quitAsking) return TerminateReply::later;

    if (recorder || !recordersFinishing.empty()) {
        quitAsking = true;
        quitAfterRecording = [this, reply] {
            quitAsking = false;
            if (quitCheck(reply) == TerminateReply::now) reply(true);
        };
        stopRecording();
        return TerminateReply::later;
    }

    std::size_t unsaved = 0;
    for (const ExportBatch& batch : exportsReady.get()) unsaved += batch.videos.size();
    const std::size_t exports = exportQueue.get().size() + (exportJob.get() ? 1 : 0);
    if (unsaved == 0 && exports == 0) return TerminateReply::now;

    ModalAlert::Request request;
    if (unsaved > 0) {
        const bool one = unsaved == 1;
        request.message =
            one ? "Save the video you made?" : "Save the " + std::to_string(unsaved) + " videos you made?";
        request.informative = (one ? "It hasn't been saved yet: quitting lets it go."
                                   : "They haven't been saved yet: quitting lets them go.") +
                              std::string(" Saving puts ") + (one ? "it" : "them") + " in " +
                              shownName(exportFolder.get()) + ".";
        if (exports > 0) request.informative += " The export still going stops too.";
        request.buttons = {one ? "Save and Quit" : "Save All and Quit", "Cancel", "Quit Without Saving"};
    } else {
        if (exports == 1) {
            request.message = "Stop the export?";
            const std::optional<ExportRequest>& running = exportRunning.get();
            request.informative =
                (running ? running->title : std::string("It")) + " isn't finished: quitting stops it.";
        } else {
            request.message = "Stop the exports?";
            request.informative = std::to_string(exports) + " videos aren't made yet: quitting stops them.";
        }
        request.buttons = {"Cancel", "Quit"};
    }

    quitAsking = true;
    const bool asksToSave = unsaved > 0;
    m_services.alert->show(
        std::move(request), [model = weak(), asksToSave, reply](ModalAlert::Answer answer) {
            AppModel* m = model.lock();
            if (!m) return;
            m->quitAsking = false;
            if (asksToSave) {
                if (answer.button == std::size_t{0}) {
                    // Saving can leave a video behind (a failed move): then nothing quits, and the video
                    // stays ready rather than being lost.
                    std::size_t left = 0;
                    for (const ExportBatch& batch : std::vector<ExportBatch>(m->exportsReady.get()))
                        left += m->saveFinishedVideo(batch, std::nullopt, true);
                    if (left > 0) {
                        m->showMessage("Couldn't save the video.");
                        reply(false);
                        return;
                    }
                } else if (answer.button == std::size_t{2}) {
                    // Kept videos would come back at the next start: quitting without saving lets them go.
                    for (const ExportBatch& batch : std::vector<ExportBatch>(m->exportsReady.get()))
                        m->discardBatch(batch, batch.videos);
                } else {
                    reply(false);
                    return;
                }
            } else if (answer.button != std::size_t{1}) {
                reply(false);
                return;
            }
            m->stopExportsForQuit();
            reply(true);
        });
    return TerminateReply::later;
}

void AppModel::stopExportsForQuit() {
    TESSARON_ASSERT_MAIN();
    exportQueue.set({});
    if (const std::shared_ptr<StageExporter> running = exporter) {
        running->cancelled.store(true);
        // The export thread stops at its next frame; meeting it here lets its writers close before the
        // run ends. Their files are removed here, as a cancel's completion would on a later turn of the
        // main queue that the end of the run does not wait for.
        running->waitForThread();
        for (const std::shared_ptr<ExportSink>& writer : running->recorders)
            if (writer && !writer->url().empty()) removeItem(writer->url());
    }
}

}  // namespace tessaron
