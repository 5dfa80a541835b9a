// The device's trading card as plain values: its two styles and the five camera shots (stored by raw
// name), the card's studio, its texts and facts, the bands and blur stops that fade the art into the
// card, and the card's scale and shadow on the sharing sheet. The card is 1080 × 1512 points at scale 1;
// every length here is given at scale 1 and multiplied by the scale k. Pure; any thread.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "devices/mini_device.h"
#include "devices/render/device_look.h"
#include "platform/core/json_fwd.h"

namespace tessaron {

// The card's layout: a light fact sheet, or a card in the finish's own ground and ink.
enum class CardStyle { spec, colour };
// The camera shot of the card's device; `pair` is the key titled "Both".
enum class CardShot { front, back, crown, pair, yours };

template <>
struct JsonEnum<CardStyle> {
    static constexpr bool byName = true;
    static constexpr std::array<std::string_view, 2> names{"spec", "colour"};
};
template <>
struct JsonEnum<CardShot> {
    static constexpr bool byName = true;
    static constexpr std::array<std::string_view, 5> names{"front", "back", "crown", "pair", "yours"};
};

// The key titles: "Spec", "Colour"; "Front", "Back", "Crown", "Both", "Yours".
std::string_view title(CardStyle style);
std::string_view title(CardShot shot);

// The card's sides at scale 1, and the radius of its rounded corners.
inline constexpr double kCardWidth = 1080, kCardHeight = 1512, kCardCorner = 40;

// A rectangle in card points, y growing downward.
struct CardRect {
    double x = 0, y = 0, width = 0, height = 0;
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    friend bool operator==(const CardRect&, const CardRect&) = default;
};

struct CardSize {
    double width = 0, height = 0;
    friend bool operator==(const CardSize&, const CardSize&) = default;
};

// The studio of the device drawn on a card of `style` in `finish` (the device's theme): the fact-sheet
// style's pale grey room with grey texts and the Paper chrome, or the finish's ground with its ink (body and
// faint at 0.66 and 0.5) and a shadow of 0.22 on a light finish, 0.5 on a dark one.
DeviceStudio cardStudio(CardStyle style, const Theme& finish);

// The card's texts for one device. `naming` is the text of the name field while the user renames.
struct CardTexts {
    // The name shown: the device's name, or the field's text, or the finish's name for a blank field.
    static std::string displayName(const MiniDevice& device, const std::optional<std::string>& naming);
    // "02 / 10": the finish's place in the catalogue (an unknown finish counts as Graphite) and the
    // catalogue's length, two digits each.
    static std::string cardNumber(const MiniDevice& device);
    // The fact-sheet style's line under the name: the finish's description with a capital first letter when
    // the shown name is the finish's name, else the finish's name, " · " and the description as stored.
    static std::string finishLine(const MiniDevice& device, const std::string& shownName);
    // "matte paint", "painted" (Paper) or "anodised".
    static std::string finishKind(const Theme& finish);
    // The facts: the layout's title; the face's title, or "None" for Stage Only; the key's title.
    static std::string shape(const MiniDevice& device);
    static std::string readout(const MiniDevice& device);
    static std::string key(const MiniDevice& device);
    // The colour card's facts on one line, joined by " · " (the face left out for Stage Only).
    static std::string factsLine(const MiniDevice& device);
};

// The text with its first character upper-cased (one UTF-8 letter of ASCII; others stay).
std::string capitalised(std::string text);

// Fading the art into the card, for a card H points high at scale k: the art is clear from `a` to `b`,
// fades out toward the top edge and toward `c`, and below `c` the card is plain ground. `nameTop` is the
// top of the name line; none counts as 0.7 H.
struct CardFade {
    double a = 0, b = 0, c = 0;
    friend bool operator==(const CardFade&, const CardFade&) = default;
};
CardFade cardFade(double height, double k, std::optional<double> nameTop);

// The ease of the veil's and the blur's gradients: ten values from 0 to 1.
inline constexpr std::array<double, 10> kCardFadeEase{0.0,  0.04, 0.13, 0.28, 0.47,
                                                      0.66, 0.82, 0.93, 0.98, 1.0};

// One stop of a blur's strength: location from 0 (top) to 1 (bottom), amount 0 (none) to 1 (full).
struct BlurStop {
    double location = 0;
    double amount = 0;
    friend bool operator==(const BlurStop&, const BlurStop&) = default;
};
// The 21 stops of a blur level with exponent q for `fade` on a card `height` high: ten easing in over the
// top band, ten easing out toward c, and full blur at the bottom.
std::vector<BlurStop> fadeStops(double height, const CardFade& fade, double q);
// The amount of blur at `location` between the stops (linear; the ends held beyond the first and last).
double blurAmountAt(const std::vector<BlurStop>& stops, double location);

// The card on the sharing sheet: the scale that fits it inside the side's 32 points of padding, none when
// the side is too small to draw a card at all.
std::optional<double> cardScale(double sideWidth, double sideHeight);
// The card's shadow at scale k: black at 0.5 behind a dark studio and 0.14 behind a light one.
struct CardShadow {
    double radius = 0;   // blur, points
    double offset = 0;   // downward, points
    double opacity = 0;  // black's
};
CardShadow cardShadow(double k, bool darkStudio);

}  // namespace tessaron
