/*
 * Turns a device, its finish and a card's size into the plain strings, colours and numbers that
 * the card is drawn from. No function keeps state, so each answer depends on its arguments and the
 * finish catalogue alone. The fade runs as a chain: cardFade places the bands for a height and
 * scale, fadeStops turns those bands into blur stops for the same height, and blurAmountAt reads a
 * strength between the stops.
 */
#include "devices/trading_card.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kit/theme.h"

namespace tessaron {

std::string_view title(CardStyle style) { return style == CardStyle::spec ? "Spec" : "Colour"; }

std::string_view title(CardShot shot) {
    // Indexed by the enum's value, so the order here must stay that of CardShot.
    static constexpr std::array<std::string_view, 5> titles{"Front", "Back", "Crown", "Both", "Yours"};
    return titles[static_cast<std::size_t>(shot)];
}

DeviceStudio cardStudio(CardStyle style, const Theme& finish) {
    DeviceStudio studio;
    const RGBA clear{RGB{0, 0, 0}, 0};
    studio.outline = studio.outlineHover = studio.panel = clear;
    studio.pool = 0;
    // The fact sheet looks the same for every finish: this branch returns without reading
    // `finish`.
    if (style == CardStyle::spec) {
        studio.dark = false;
        studio.backdrop = {0.96f, 0.96f, 0.97f};
        studio.shadow = 0.16f;
        studio.title = {RGB{0.12, 0.12, 0.12}, 1};
        studio.body = {RGB{0.5, 0.5, 0.5}, 1};
        studio.faint = {RGB{0.62, 0.62, 0.62}, 1};
        studio.chrome = Theme::paper();
        return studio;
    }
    studio.dark = !finish.isLight;
    studio.backdrop = {static_cast<float>(finish.bg.r), static_cast<float>(finish.bg.g),
                       static_cast<float>(finish.bg.b)};
    studio.shadow = finish.isLight ? 0.22f : 0.5f;
    studio.title = {finish.ink, 1};
    studio.body = {finish.ink, 0.66};
    studio.faint = {finish.ink, 0.5};
    studio.chrome = finish;
    return studio;
}

std::string CardTexts::displayName(const MiniDevice& device, const std::optional<std::string>& naming) {
    if (!naming) return device.name;
    // typedDeviceName only decides whether the field counts as blank; a field that does not is
    // shown exactly as typed.
    if (typedDeviceName(*naming).empty()) return device.theme().name;
    return *naming;
}

std::string CardTexts::cardNumber(const MiniDevice& device) {
    const std::vector<Theme>& finishes = Theme::finishes();
    const std::string id = device.theme().id;
    // Starting at 1 lets a finish missing from the catalogue show as its first entry. Index 1 of
    // ten finishes gives "02 / 10".
    int position = 1;
    for (std::size_t i = 0; i < finishes.size(); ++i)
        if (finishes[i].id == id) {
            position = static_cast<int>(i) + 1;
            break;
        }
    char text[32];
    std::snprintf(text, sizeof text, "%02d / %02d", position, static_cast<int>(finishes.size()));
    return text;
}

std::string capitalised(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

std::string CardTexts::finishLine(const MiniDevice& device, const std::string& shownName) {
    const Theme finish = device.theme();
    const std::string description(Theme::finishDescription(finish.id));
    if (shownName != finish.name) return finish.name + " \u00B7 " + description;
    return capitalised(description);
}

std::string CardTexts::finishKind(const Theme& finish) {
    // Matte is tested before the Paper id, so a matte finish is "matte paint" whatever its id.
    if (finish.matte) return "matte paint";
    if (finish.id == Theme::paper().id) return "painted";
    return "anodised";
}

std::string CardTexts::shape(const MiniDevice& device) { return std::string(title(device.layout)); }

std::string CardTexts::readout(const MiniDevice& device) {
    if (device.layout == MiniLayout::stage) return "None";
    return std::string(title(device.face));
}

std::string CardTexts::key(const MiniDevice& device) { return std::string(title(device.key)); }

std::string CardTexts::factsLine(const MiniDevice& device) {
    std::string line = shape(device);
    if (device.layout != MiniLayout::stage) line += " \u00B7 " + std::string(title(device.face));
    return line + " \u00B7 " + key(device);
}

// The two maxima keep a <= b <= c even when the name stands very high. With height 1512, k 1 and
// no name line, a is 302.4, c is 1058.4 - 12 = 1046.4 and b is 1046.4 - 362.88 = 683.52.
CardFade cardFade(double height, double k, std::optional<double> nameTop) {
    CardFade fade;
    fade.a = 0.2 * height;
    fade.c = std::max(fade.a + 40 * k, nameTop.value_or(0.7 * height) - 12 * k);
    fade.b = std::max(fade.a, fade.c - 0.24 * height);
    return fade;
}

std::vector<BlurStop> fadeStops(double height, const CardFade& fade, double q) {
    const double d = std::max(height, 1.0);
    // Locations are fractions of the height. For the bands of a 1512 high card at scale 1 without
    // a name line, t is 0.26, s about 0.392 and z about 0.692.
    const double t = 1.3 * fade.a / d;
    const double s = std::max(t, (fade.b - 0.06 * height) / d);
    const double z = fade.c / d;
    std::vector<BlurStop> stops;
    stops.reserve(21);
    // The ease is turned round here: blur is full at the top edge and reaches 0 at t. The second
    // ten rise from 0 at s to full at z.
    for (int i = 0; i < 10; ++i)
        stops.push_back({t * i / 9.0, std::pow(1 - kCardFadeEase[static_cast<std::size_t>(i)], q)});
    for (int i = 0; i < 10; ++i)
        stops.push_back({s + (z - s) * i / 9.0, std::pow(kCardFadeEase[static_cast<std::size_t>(i)], q)});
    // Equal in amount to the stop at z, so everything between c and the bottom edge stays fully
    // blurred.
    stops.push_back({1, 1});
    return stops;
}

double blurAmountAt(const std::vector<BlurStop>& stops, double location) {
    if (stops.empty()) return 0;
    if (location <= stops.front().location) return stops.front().amount;
    for (std::size_t i = 1; i < stops.size(); ++i) {
        const BlurStop& from = stops[i - 1];
        const BlurStop& to = stops[i];
        // Stops must be in rising order of location, as the first one at or beyond `location` ends
        // the search. Between (0.2, 0) and (0.4, 1), location 0.25 gives 0.25.
        if (location > to.location) continue;
        const double span = to.location - from.location;
        if (span <= 0) return to.amount;
        return from.amount + (to.amount - from.amount) * (location - from.location) / span;
    }
    return stops.back().amount;
}

std::optional<double> cardScale(double sideWidth, double sideHeight) {
    // Takes 32 points off each side: a 604 by 820 side leaves 540 by 756, which is scale 0.5 both
    // ways.
    const double w = sideWidth - 64, h = sideHeight - 64;
    const double k = std::min(w / kCardWidth, h / kCardHeight);
    // Written as a negation so that a NaN scale is refused along with zero and negative ones.
    if (!(k > 0) || !std::isfinite(k)) return std::nullopt;
    return k;
}

CardShadow cardShadow(double k, bool darkStudio) { return {44 * k, 20 * k, darkStudio ? 0.5 : 0.14}; }

}  // namespace tessaron
