// controller_maps <folder>: writes the controller models' studio light map ("studio.hdr", Radiance
// RGBE) and their surface scans ("<name>.jpg") into the folder. Run by the build.
#include <stb_image_write.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "controller_maps/studio_picture.h"
#include "controller_maps/surface_scans.h"

// Renders each picture in memory and writes it out before making the next, the light map first. It
// returns 2 for a wrong argument count and 1 at the first failed write, leaving earlier files in
// place.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: controller_maps <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    constexpr int kStudioHeight = 1024;
    constexpr int kScanSize = 512;

    // A width of 2048 to a height of 1024 covers the whole sphere with equal angles per pixel.
    const tessaron::tools::FloatPicture studio =
        tessaron::tools::studioPicture(2 * kStudioHeight, kStudioHeight);
    const std::string studioPath = (folder / "studio.hdr").string();
    if (!stbi_write_hdr(studioPath.c_str(), studio.width, studio.height, 3, studio.rgb.data())) {
        std::fprintf(stderr, "controller_maps: could not write %s\n", studioPath.c_str());
        return 1;
    }
    // Names come from the generator's own list because surfaceScan() returns an empty picture for
    // a name it does not know.
    for (const std::string& name : tessaron::tools::surfaceScanNames()) {
        const tessaron::tools::BytePicture scan = tessaron::tools::surfaceScan(name, kScanSize);
        const std::string path = (folder / (name + ".jpg")).string();
        if (!stbi_write_jpg(path.c_str(), scan.width, scan.height, 3, scan.rgb.data(), 95)) {
            std::fprintf(stderr, "controller_maps: could not write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
