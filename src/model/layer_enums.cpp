#include "model/layer_enums.h"

namespace tessaron {

int beats(StepRate rate) {
    switch (rate) {
        case StepRate::beat:
            return 1;
        case StepRate::bar:
            return 4;
        case StepRate::fourBars:
            return 16;
    }
    return 4;
}

std::string_view title(Pulse pulse) {
    switch (pulse) {
        case Pulse::low:
            return "Low";
        case Pulse::mid:
            return "Mid";
        case Pulse::high:
            return "High";
        case Pulse::hit:
            return "Hit";
        case Pulse::beat:
            return "Beat";
    }
    return "Low";
}

std::optional<BlendMode> blendModeFromNumber(std::int64_t number) {
    return enumFromNumber<BlendMode>(number);
}

}  // namespace tessaron
