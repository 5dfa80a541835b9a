// The room a picture converted by libswscale needs past its last pixel.
#pragma once

#include <cstddef>

namespace tessaron {

// libswscale's vector code writes whole blocks of pixels: converting into RGBA it can write up to 32 bytes
// past the last pixel of a picture whose row is not a whole number of its blocks (360 or 1080 pixels wide,
// for instance). Every buffer it writes into ends with this much room to spare.
inline constexpr std::size_t kScalerTailRoom = 64;

// The bytes to allocate for `height` rows `stride` bytes apart that libswscale writes.
constexpr std::size_t scalerOutputBytes(int stride, int height) {
    return static_cast<std::size_t>(stride) * static_cast<std::size_t>(height) + kScalerTailRoom;
}

}  // namespace tessaron
