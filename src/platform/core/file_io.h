// Safe file operations: whole-file writes that never leave a half-written file behind, a move that
// never replaces what is already there (also across filesystems), and small helpers to read a file and
// make folders. Failures are a small enum carrying the errno of the call that failed.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace tessaron {

enum class FileFailure {
    none,
    open,         // a file or folder could not be opened or made
    read,         // reading failed
    write,        // writing failed (also a full disk)
    sync,         // fsync of the file or its folder failed
    rename,       // the final rename or link failed
    exists,       // the target is already there; nothing was replaced
    remove,       // a file could not be removed
    notFolder,    // a path that must be a folder is something else
    isLink,       // a path that must not be a symbolic link is one
    notOwned,     // a private folder belongs to another user
    lock,         // a lock could not be taken
    unsupported,  // the operation does not apply to this kind of file
    notRegular,   // a file that must be a plain file is a pipe, a device, a socket or a folder
    tooLarge      // a file is larger than its kind may be (EFBIG)
};

// The outcome of a file operation: `failure` is none on success, else `error` holds the errno.
struct FileResult {
    FileFailure failure = FileFailure::none;
    int error = 0;

    bool ok() const { return failure == FileFailure::none; }
    static FileResult success() { return {}; }
    static FileResult fail(FileFailure failure, int error) { return {failure, error}; }
};

// A short English description ("write failed: No space left on device"), for logs.
std::string describe(const FileResult& result);

// Replaces `file` with `bytes` so that a reader (or a crash at any moment) sees either the old file
// whole or the new one whole: writes a temporary file in the same folder, fsyncs it, renames it over
// `file` and fsyncs the folder. A new file gets `mode`; an existing one keeps its mode. On failure the
// temporary file is removed and the old file is untouched. Any thread.
FileResult writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, mode_t mode = 0644);

// Removes the temporary files that writeFileAtomically left in `folder` when the process was killed
// before its rename: plain files named as it names them (".<name>.tmp-" and six characters), nothing
// else. The folder is opened by descriptor and never followed as a link. Only while no other writer can
// be at work in the folder (no other instance running). Gives how many were removed. Any thread.
int removeAtomicWriteLeftovers(const std::filesystem::path& folder);

// Removes the partial copies that moveWithoutReplacing left in the target's folder `folder` when the
// process was killed while it copied across filesystems: files and folders named as it names them
// (".<name>.move-" and six letters or digits), nothing else; links are never followed. The item being
// moved is still at its source then. Only while no move can be at work in the folder. Gives how many
// were removed. Any thread.
int removeMoveLeftovers(const std::filesystem::path& folder);

// Reads the whole of `file` into `bytes`. Any thread.
FileResult readFile(const std::filesystem::path& file, std::string& bytes);

// Moves `from` to `to` without ever replacing an existing `to` (failure `exists`, EEXIST). Within one
// filesystem it is a single rename. Across filesystems the item is copied to a hidden temporary name in
// the target's folder (a folder with everything in it, links as links), fsynced, put in place without
// replacing anything, and only then is `from` removed; a failed copy is removed and `from` stays. A
// link or special file as `from` across filesystems is refused (`unsupported`). Any thread.
FileResult moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes `item`: a file or link itself, a folder with everything in it. Links are never followed.
// Keeps going past an entry it cannot remove and reports the first failure. Any thread.
FileResult removeItem(const std::filesystem::path& item);
// The same for the entry `name` inside the open folder `folderFd`, so that a caller holding a folder
// by descriptor never walks a path that could have been swapped for a link. Any thread.
FileResult removeItemAt(int folderFd, const char* name);

// Makes `folder` and any missing parents; new folders get `mode`. An existing folder is fine; an
// existing non-folder is `notFolder`. Any thread.
FileResult makeFolders(const std::filesystem::path& folder, mode_t mode = 0755);

// The points inside writeFileAtomically where a test may stop the process.
enum class AtomicWriteStep { tempWritten, beforeRename };
// Calls `hook` at each step of every atomic write (nullptr to stop). Tests only; set it before any
// thread writes.
void setAtomicWriteHookForTesting(void (*hook)(AtomicWriteStep step));

}  // namespace tessaron
