// The glide the application core brings a recalled scene in with: a plain value, never saved. Each
// drawn frame shows Stack::glided(from, to, (now − start) / length) until that fraction reaches 1.
#pragma once

#include "model/stack.h"

namespace tessaron {

struct SceneGlide {
    Stack from;         // the look the glide leaves
    Stack to;           // the look it arrives at
    double start = 0;   // seconds of the media clock at which it began
    double length = 0;  // seconds
};

}  // namespace tessaron
