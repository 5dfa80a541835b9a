/*
 * Turns the small enumerations into beat counts and display names, and stored numbers back into
 * blend modes. The returns after the switches catch values that match no case, such as a number
 * cast to the enum.
 */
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

std::string_view title(BlendMode mode) {
    switch (mode) {
        case BlendMode::normal:
            return "Normal";
        case BlendMode::screen:
            return "Screen";
        case BlendMode::multiply:
            return "Multiply";
        case BlendMode::overlay:
            return "Overlay";
        case BlendMode::add:
            return "Add";
        case BlendMode::lighten:
            return "Lighten";
        case BlendMode::darken:
            return "Darken";
        case BlendMode::difference:
            return "Difference";
        case BlendMode::softLight:
            return "Soft light";
    }
    return "Normal";
}

// Takes 64 bits so that liveBlend can pass its wrapped number without narrowing it.
std::optional<BlendMode> blendModeFromNumber(std::int64_t number) {
    return enumFromNumber<BlendMode>(number);
}

}  // namespace tessaron
