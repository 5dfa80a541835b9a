/*
 * Turns typed text, runs of taps and stored values into tempi, giving an empty optional for
 * whatever cannot be used. Nothing is kept between calls: the caller owns the tap run, passes it
 * to addTap for each tap and then to tappedTempo. In a run built by addTap alone the times rise,
 * so the gaps that tappedTempo sorts are above zero.
 */
#include "sources/tempo_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/core/rounding.h"

namespace tessaron {

bool tempoAccepted(double bpm) { return std::isfinite(bpm) && bpm >= kSlowestTempo && bpm <= kFastestTempo; }

std::optional<double> parseTypedTempo(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text.empty()) {
        return std::nullopt;
    }
    // Only digits with at most one decimal point: from_chars in fixed form refuses "nan", "inf",
    // exponents and hexadecimal, and a sign is refused here as a tempo cannot be negative.
    if (text.find_first_not_of("0123456789.") != std::string_view::npos) {
        return std::nullopt;
    }
    double value = 0;
    auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // Parsing that stops early is refused too: "1.2.3" ends at the second point.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return std::clamp(roundToTenths(value), kSlowestTempo, kFastestTempo);
}

void addTap(std::vector<double>& taps, double t) {
    // The negated comparison also restarts the run when either time is NaN.
    if (!taps.empty() && (!(t > taps.back()) || t - taps.back() > kTapRestartGap)) {
        taps.clear();
    }
    taps.push_back(t);
    if (taps.size() > kTapsKept) {
        taps.erase(taps.begin());
    }
}

std::optional<double> tappedTempo(const std::vector<double>& taps, std::optional<double> heard) {
    if (taps.size() < kTapsNeeded) {
        return std::nullopt;
    }
    std::vector<double> gaps;
    for (std::size_t i = 1; i < taps.size(); ++i) {
        gaps.push_back(taps[i] - taps[i - 1]);
    }
    std::sort(gaps.begin(), gaps.end());
    // The middle gap shrugs off one missed tap: gaps of 0.5, 0.5 and 1.0 s give 0.5, so 120 BPM.
    double middle = gaps[gaps.size() / 2];
    if (!std::isfinite(middle) || middle <= 0) {
        return std::nullopt;
    }
    double tapped = 60 / middle;
    std::optional<double> tempo;
    if (heard && std::isfinite(*heard) && *heard > 0) {
        // The difference is relative to the candidate: with 120 heard and 61 tapped, 60 is tried
        // first and 1/60 is under 0.04, so 60 is taken.
        for (double x : {*heard * 0.5, *heard, *heard * 2}) {
            if (std::abs(x - tapped) / x < kTapSnap) {
                tempo = x;
                break;
            }
        }
    }
    if (!tempo) {
        tempo = roundToTenths(tapped);
    }
    // A snapped tempo is checked too: 25, from a heard 50, is refused.
    if (!tempoAccepted(*tempo)) {
        return std::nullopt;
    }
    return tempo;
}

std::optional<std::pair<double, double>> usableFix(const std::map<std::string, std::vector<double>>& fixes,
                                                   const std::string& song) {
    auto it = fixes.find(song);
    if (it == fixes.end() || it->second.size() != 2) {
        return std::nullopt;
    }
    double bpm = it->second[0];
    double offset = it->second[1];
    if (!std::isfinite(bpm) || bpm <= 0 || !std::isfinite(offset)) {
        return std::nullopt;
    }
    return std::make_pair(bpm, offset);
}

}  // namespace tessaron
