// Finished videos kept between runs. Each ready batch waits in a folder of its own,
// "Waiting/<batch id>" inside the working folder, with its files and its record ("batch.json") side by
// side, so that a run ending before they are saved or let go (a logout, a crash, kill -9) leaves them for
// the next start to offer again. The working folder's clean-up removes only the "Tessaron-…" items at its
// top, the scratch of writers at work, never these folders.
//
// Saves are noted too: while videos are moved into a folder, that folder is named in a note of the run
// ("Saving-<process id>") in the working folder, so that the hidden partial copies a save cut off midway
// leaves there (a move across filesystems copies first) are removed at the next start, in those folders
// only.
//
// A plain value over the working folder's path: everything it knows is on disk. Main thread only.
// Failures to write are passed over: the videos are still offered for the rest of the run, as before
// they were kept.
#pragma once

#include <filesystem>
#include <vector>

#include "export/export_batch.h"

namespace tessaron {

class WaitingVideos {
public:
    // Kept in `workFolder`/Waiting; the folder is made when the first batch is kept.
    explicit WaitingVideos(std::filesystem::path workFolder);

    // Moves every file (or frames folder) of the batch that lies directly in the working folder into the
    // batch's own folder (a rename) and writes its record; the batch's URLs then name the kept files. A
    // file elsewhere, or one that cannot be moved, stays where it was and is offered for this run only.
    void keep(ExportBatch& batch) const;
    // Writes the batch's record again as it is now (after some of its videos left it).
    void update(const ExportBatch& batch) const;
    // The batch is done with: its folder goes, with anything still in it.
    void forget(const Uuid& batch) const;

    struct Found {
        std::vector<ExportBatch> batches;             // the kept batches, oldest first
        std::vector<std::filesystem::path> unlisted;  // folders holding files without a readable record
    };
    // The batches an earlier run kept. A video whose file has gone (saved by a run cut off before it
    // wrote the record again) leaves its batch; a batch with no video left, and a folder with nothing
    // in it, are removed. Only while no other Tessaron uses the working folder.
    Found restore() const;

    // The folder of kept batches.
    const std::filesystem::path& folder() const { return m_folder; }

    // A save into `folder` begins (noted for this process) / has ended (the note goes). Saves run one at
    // a time on the main thread.
    void savingInto(const std::filesystem::path& folder) const;
    void savedInto() const;
    // Removes the partial copies of saves that earlier runs did not finish, in the folders they noted,
    // and the notes. How many copies went. Only while no other Tessaron uses the working folder.
    int removeCutOffSaves() const;

private:
    std::filesystem::path batchFolder(const Uuid& batch) const;
    std::filesystem::path savingNote() const;

    std::filesystem::path m_work;
    std::filesystem::path m_folder;
};

}  // namespace tessaron
