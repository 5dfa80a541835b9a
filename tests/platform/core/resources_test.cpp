// Where the built resources are found: a folder "resources" beside the executable, else the installed
// data folder relative to it, unless a folder was chosen.
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "platform/core/resources.h"

namespace tessaron {
namespace {

TEST(ResourceFolder, BesideTheExecutableOrInstalledBesideItUnlessChosen) {
    const std::filesystem::path exeFolder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::filesystem::path beside = exeFolder / "resources";
    std::error_code error;
    if (std::filesystem::is_directory(beside, error)) {
        EXPECT_EQ(resourceFolder(), beside);
    } else {
        // No built folder beside this program: the installed layout, bin/ and share/tessaron/resources.
        EXPECT_EQ(resourceFolder(),
                  (exeFolder / ".." / "share" / "tessaron" / "resources").lexically_normal());
    }
    const std::filesystem::path defaultFolder = resourceFolder();

    setResourceFolder("/tmp/chosen-resources");
    EXPECT_EQ(resourceFolder(), "/tmp/chosen-resources");
    EXPECT_EQ(resourcePath("studio.hdr"), "/tmp/chosen-resources/studio.hdr");
    setResourceFolder({});
    EXPECT_EQ(resourceFolder(), defaultFolder);
}

}  // namespace
}  // namespace tessaron
