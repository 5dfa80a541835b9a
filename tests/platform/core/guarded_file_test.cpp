// Files that can be replaced under us are read only when they are plain files of their kind's size: a
// named pipe, a device behind a link, a folder and a file over the limit are refused at once (a test
// that hangs here is the fault), and a plain file reads whole.
#include "platform/core/guarded_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "testkit/temp_xdg.h"

namespace tessaron {
namespace {

namespace fs = std::filesystem;
using testkit::TempXdg;

void writeText(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

TEST(GuardedFileTest, OnlyPlainFilesOfTheirKindsSizeAreRead) {
    TempXdg xdg;
    const fs::path home = xdg.home();
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        GuardedKind kind;
        FileFailure failure;
        std::string bytes;
    };
    const std::uint64_t libraryLimit = guardedByteLimit(GuardedKind::exportLibrary);
    const Case cases[] = {
        {"plain.json", [](const fs::path& p) { writeText(p, "[1,2]"); }, GuardedKind::exportLibrary,
         FileFailure::none, "[1,2]"},
        {"link.json",
         [&](const fs::path& p) {
             writeText(home / "target.json", "{}");
             fs::create_symlink(home / "target.json", p);
         },
         GuardedKind::templateFile, FileFailure::none, "{}"},
        {"pipe.png", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, GuardedKind::picture,
         FileFailure::notRegular, ""},
        {"zero.json", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         GuardedKind::exportLibrary, FileFailure::notRegular, ""},
        {"folder.mp4", [](const fs::path& p) { fs::create_directory(p); }, GuardedKind::video,
         FileFailure::notRegular, ""},
        // Sparse: the size is what counts, not the blocks written.
        {"huge.json",
         [&](const fs::path& p) {
             writeText(p, "[");
             fs::resize_file(p, libraryLimit + 1);
         },
         GuardedKind::exportLibrary, FileFailure::tooLarge, ""},
        {"fits.json",
         [&](const fs::path& p) {
             writeText(p, "[");
             fs::resize_file(p, libraryLimit);
         },
         GuardedKind::exportLibrary, FileFailure::none,
         std::string("[") + std::string(libraryLimit - 1, '\0')},
        {"missing.png", [](const fs::path&) {}, GuardedKind::picture, FileFailure::open, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = home / c.name;
        c.make(file);
        EXPECT_EQ(checkGuarded(file, c.kind).failure, c.failure);
        std::string bytes = "old";
        const FileResult read = readGuarded(file, c.kind, bytes);
        EXPECT_EQ(read.failure, c.failure);
        EXPECT_EQ(bytes, c.bytes);
    }
}

// A plain file that grows past its kind's limit after it was opened is not read on without end.
TEST(GuardedFileTest, AFileThatGrowsPastItsLimitIsCutOff) {
    TempXdg xdg;
    const fs::path file = xdg.home() / "Exports.json";
    writeText(file, "[]");
    GuardedFile open;
    ASSERT_TRUE(GuardedFile::open(file, GuardedKind::exportLibrary, open).ok());
    fs::resize_file(file, guardedByteLimit(GuardedKind::exportLibrary) + 10);
    std::string bytes;
    EXPECT_EQ(open.readAll(bytes, GuardedKind::exportLibrary).failure, FileFailure::tooLarge);
    EXPECT_TRUE(bytes.empty());
}

}  // namespace
}  // namespace tessaron
