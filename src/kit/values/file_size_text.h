// File sizes as the application shows them: decimal units (1 KB is 1,000 bytes), whole bytes below a
// kilobyte, whole kilobytes, megabytes with one decimal and larger units with two. Pure; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace tessaron {

// "0 bytes", "1 byte", "999 bytes", "12 KB", "84.1 MB", "1.25 GB". A value that would round up to 1,000
// of its unit is written in the next unit ("1.0 MB", not "1000 KB"). Negative sizes count as 0.
std::string fileSizeText(std::int64_t bytes);

}  // namespace tessaron
