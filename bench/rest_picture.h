// Writing a view's picture for comparing two builds by eye or by difference.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gl/framebuffer.h"

namespace tessaron::bench {

// With TESSARON_BENCH_REST_PICTURES naming a folder, writes `image` there as "<name>.pam" (RGBA, top row
// first, spaces in the name made dashes); otherwise nothing.
inline void writeRestPicture(const std::string& name, const gl::Image& image) {
    const char* folder = std::getenv("TESSARON_BENCH_REST_PICTURES");
    if (!folder || !*folder || image.width < 1) return;
    std::string file = std::string(folder) + "/" + name + ".pam";
    std::replace(file.begin() + static_cast<std::ptrdiff_t>(std::strlen(folder)) + 1, file.end(), ' ', '-');
    if (std::FILE* out = std::fopen(file.c_str(), "wb")) {
        std::fprintf(out, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
                     image.width, image.height);
        std::fwrite(image.rgba.data(), 1, image.rgba.size(), out);
        std::fclose(out);
    }
}

}  // namespace tessaron::bench
