// The computer keys that play a controller's pads in Live mode before the user changes any: Tessaron's
// own controller has sixteen, every other model none.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace tessaron {

// Pad-set key ("n36") → computer key in lower case ("1") for a model: notes 36…43 take the digits 1…8
// and notes 44…51 the keys q, w, e, r, t, y, u, i below them on the own controller ("Tessaron"); empty
// for any other model.
std::map<std::string, std::string> defaultPadKeys(std::string_view model);

}  // namespace tessaron
