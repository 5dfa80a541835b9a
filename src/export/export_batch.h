// A finished export (or live recording) waiting to be saved or let go: its video files, still in the
// working folder, and the library record that saving them will store. WaitingVideos keeps it on disk
// too, so that unsaved videos outlive a run that ends without asking (a logout, a crash).
#pragma once

#include <vector>

#include "export/export_record.h"
#include "export/video_format.h"
#include "platform/core/uuid.h"

namespace tessaron {

struct ExportBatch {
    Uuid id = Uuid::random();           // fresh for each batch
    std::vector<FinishedVideo> videos;  // waiting in the working folder; shrinks as they are saved or dropped
    ExportRecord record;                // prepared with no videos; saving copies it and fills them in
    friend bool operator==(const ExportBatch&, const ExportBatch&) = default;
};

}  // namespace tessaron
