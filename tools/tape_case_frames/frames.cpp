// How the passes are made from the drawn case (what tape_compose reads from them is said in
// src/library/tape_render.cpp): the case with its cards left out, with them plain white, with them plain
// black (white minus black is how much of a card's colour reaches each pixel), and the places of its
// faces, from which each pixel's card and its point on the J-card or label follow.
#include "frames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string_view>

#include "library/tape_case_drawing.h"
#include "library/tape_render.h"
#include "platform/core/file_io.h"
#include "platform/gl/framebuffer.h"
#include "platform/media/png_file.h"
#include "tapes/tape_case_faces.h"
#include "tapes/tape_cover.h"
#include "tapes/tape_jcard.h"
#include "tapes/tape_label.h"

namespace tessaron::tools {

namespace {

// Which card a pixel shows, for the uv pass's blue.
enum class Card { none, jcard, label };

// The default card, none, marks a place that shows no card, and u and v then mean nothing. cardAt
// does not clamp them, so a point just past a card's edge may fall a little outside the range
// until sample16 clamps it.
struct CardPoint {
    Card card = Card::none;
    double u = 0;  // across and down the J-card or label, 0…1
    double v = 0;
};

// The card at a point of a face (shares of its width and height), and where on its art it lies.
CardPoint cardAt(CaseSide side, double fx, double fy) {
    // The J-card is measured unfolded, from left to right: flap, spine, cover. The spine therefore
    // starts one flap width in, and the cover starts after the flap and the spine together.
    const double jw = TapeJCard::kWidth, jh = TapeJCard::kHeight;
    const double spineX = TapeFlap::kWidth;
    const double coverX = TapeFlap::kWidth + TapeSpine::kWidth;
    const double coverScale = 65.1 / TapeCover::kWidth;  // the cover's unit on the J-card
    // The cover is scaled evenly by its width, then centred in the J-card's height.
    const double coverY = (jh - TapeCover::kHeight * coverScale) / 2;
    switch (side) {
        case CaseSide::front: {
            // From a share of the face to case units, then to units from the cover's own corner.
            // At the cover's left edge x is 0 and u is coverX / jw; at its right edge the cover
            // has added 65.1 J-card units.
            const double x = fx * CaseLayout::kWidth - CaseFront::kCoverX;
            const double y = fy * CaseLayout::kHeight - CaseFront::kCoverY;
            return {Card::jcard, (coverX + x * coverScale) / jw, (coverY + y * coverScale) / jh};
        }
        case CaseSide::spine: {
            // The spine's units are the J-card's own, so unlike the cover it needs no scale.
            const double x = fx * CaseLayout::kDepth - CaseSpine::kCardX;
            const double y = fy * CaseLayout::kHeight - CaseSpine::kCardY;
            return {Card::jcard, (spineX + x) / jw, y / jh};
        }
        case CaseSide::back: {
            // The flap is tried first; whatever lies outside it on this face is taken as the
            // cassette's label.
            const double X = fx * CaseLayout::kWidth, Y = fy * CaseLayout::kHeight;
            const double fxl = X - CaseBack::kFlapX, fyl = Y - CaseBack::kFlapY;
            constexpr double margin = 0.5;  // units: the flap's own soft edge belongs to it
            if (fxl > -margin && fxl < TapeFlap::kWidth + margin && fyl > -margin &&
                fyl < TapeFlap::kHeight + margin)
                return {Card::jcard, fxl / jw, fyl / jh};
            // The cassette stands turned a quarter anticlockwise about its centre.
            const double cx = CaseBack::kCassetteCentreY - Y + LabelledTape::kWidth / 2;
            // With the quarter turn, going up the case moves right along the tape, and going right
            // moves down it. At the cassette's centre both differences are 0, which gives half the
            // tape's width and half its height.
            const double cy = X - CaseBack::kCassetteCentreX + LabelledTape::kHeight / 2;
            return {Card::label, (cx - LabelledTape::kLabelX) / TapeLabel::kWidth,
                    (cy - LabelledTape::kLabelY) / TapeLabel::kHeight};
        }
        // The edge carries no card, so it falls through to the empty point, which the caller
        // skips.
        case CaseSide::edge:
            break;
    }
    return {};
}

// Rounds to the nearest step after clamping: 0.5 gives 32767.5, stored as 32768, and -0.01 gives
// 0.
std::uint16_t sample16(double value) {
    return static_cast<std::uint16_t>(std::lround(std::clamp(value, 0.0, 1.0) * 65535));
}

// Premultiplied pixels to straight ones; a clear pixel takes the mean colour of its visible neighbours,
// so that filtering across the case's outline does not darken it.
StraightPicture straight(const std::vector<std::uint8_t>& premultiplied, int width, int height) {
    StraightPicture out{width, height, 8, std::vector<std::uint8_t>(premultiplied.size())};
    for (std::size_t i = 0; i + 3 < premultiplied.size(); i += 4) {
        const int a = premultiplied[i + 3];
        out.samples[i + 3] = static_cast<std::uint8_t>(a);
        // Adding a / 2 rounds the division to nearest: 64 at alpha 128 gives (16320 + 64) / 128 =
        // 128. The cap covers a channel larger than its alpha, and the test for 0 avoids dividing
        // by it.
        for (std::size_t c = 0; c < 3; ++c)
            out.samples[i + c] =
                a == 0 ? 0
                       : static_cast<std::uint8_t>(std::min(255, (premultiplied[i + c] * 255 + a / 2) / a));
    }
    // Neighbours are read from this copy, so a pixel filled below never counts as visible and the
    // colour spreads by exactly one pixel.
    const std::vector<std::uint8_t> seen = out.samples;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
            if (seen[i + 3] != 0) continue;
            int sum[3] = {0, 0, 0}, count = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                    const std::size_t j = (static_cast<std::size_t>(ny) * width + nx) * 4;
                    // This also passes over the pixel itself, whose alpha is 0. Each visible
                    // neighbour counts the same, however faint it is.
                    if (seen[j + 3] == 0) continue;
                    for (std::size_t c = 0; c < 3; ++c) sum[c] += seen[j + c];
                    ++count;
                }
            }
            if (count == 0) continue;
            // Only the colour is filled in; alpha stays 0, so the pixel remains invisible.
            for (std::size_t c = 0; c < 3; ++c)
                out.samples[i + c] = static_cast<std::uint8_t>(sum[c] / count);
        }
    }
    return out;
}

// Encodes one pass of one frame and writes it under the pass's name and a four-digit frame number,
// such as _0007 for frame 7. An empty encoding is reported as a failed write; `error` may be null.
bool write(const std::filesystem::path& folder, std::string_view pass, int frame,
           const StraightPicture& picture, std::string* error) {
    char name[64];
    std::snprintf(name, sizeof name, "%.*s_%04d.png", static_cast<int>(pass.size()), pass.data(), frame);
    const std::vector<std::uint8_t> bytes = encodePng(picture);
    const FileResult written =
        bytes.empty()
            ? FileResult::fail(FileFailure::write, 0)
            : writeFileAtomically(
                  folder / name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!written.ok() && error) *error = std::string("could not write ") + name + ": " + describe(written);
    return written.ok();
}

TapeFacts plainFacts() {
    TapeFacts facts;
    facts.id = Uuid::derived("tape case frames");
    facts.title = "Tape";
    facts.length = "0:00";
    facts.code = "TES-000";
    facts.colours = TapeColours::sunset();
    return facts;
}

}  // namespace

// Sizes the frame and finds where the drawn case's top-left corner goes in it. A width of 400
// gives a height of 520, and widths below 16 count as 16. The offsets can be negative when the
// drawing is larger than the frame, so whoever places it must clip.
TapeFramesLayout TapeFramesLayout::of(int width) {
    TapeFramesLayout layout;
    layout.width = std::max(width, 16);
    layout.height = static_cast<int>(std::lround(layout.width * 1.3));
    layout.caseWidth = layout.width * kCaseShare;
    const double u = CaseLayout::unit(layout.caseWidth);
    layout.offsetX = static_cast<int>(std::lround((layout.width - CaseLayout::kFrameWidth * u) / 2));
    // The floor lies below the middle of the drawing by the shadow's drop; offsetY puts that line
    // at the share kFloor of the frame's height.
    const double floorInCase = CaseLayout::kFrameHeight * u / 2 + CaseLayout::kShadowDrop * u;
    layout.offsetY = static_cast<int>(std::lround(kFloor * layout.height - floorInCase));
    return layout;
}

// For each frame, draws the case four times with one input, places the pixels in the frame and
// writes three pictures. It stops at the first failure, leaving the files of earlier frames in the
// folder.
bool writeTapeCaseFrames(const std::filesystem::path& folder, int width, int frames, std::string* error) {
    const TapeFramesLayout layout = TapeFramesLayout::of(width);
    const int fw = layout.width, fh = layout.height;
    const std::size_t pixels = static_cast<std::size_t>(fw) * static_cast<std::size_t>(fh);
    const TapeFacts facts = plainFacts();
    TapeCaseDrawing drawing;
    for (int k = 0; k < std::max(frames, 1); ++k) {
        // The turn runs from 0 to half a circle with both ends included: five frames stand at 0,
        // 45, 90, 135 and 180 degrees. A single frame stays at 0, which also avoids dividing by
        // zero.
        const double turn = frames > 1 ? std::numbers::pi * k / (frames - 1) : 0;
        TapeCaseDrawing::Input input{facts, TapeStyle::classic, layout.caseWidth, turn, 1};
        input.shadow = false;
        auto drawn = [&](CaseCards cards) {
            input.cards = cards;
            input.places = false;
            return drawing.draw(input) ? drawing.read() : gl::Image{};
        };
        // These three must differ in nothing but the cards, since their pixels are compared one to
        // one below.
        const gl::Image absent = drawn(CaseCards::absent);
        const gl::Image white = drawn(CaseCards::white);
        const gl::Image black = drawn(CaseCards::black);
        input.places = true;
        input.cards = CaseCards::absent;
        const bool placed = drawing.draw(input) != nullptr;
        const std::vector<float> places = placed ? drawing.placesOf() : std::vector<float>{};
        // A failed draw shows up here as an empty picture or an empty list of places.
        if (absent.rgba.empty() || white.rgba.empty() || black.rgba.empty() || places.empty()) {
            if (error) *error = "the tape case could not be drawn";
            return false;
        }

        // The drawn pictures placed in the frame.
        std::vector<std::uint8_t> blackPass(pixels * 4, 0), whitePass(pixels * 4, 0);
        // Four channels of two bytes make 8 bytes a pixel. Pixels skipped below stay all zero,
        // which reads as no card.
        StraightPicture uv{fw, fh, 16, std::vector<std::uint8_t>(pixels * 8, 0)};
        auto* uvSamples = reinterpret_cast<std::uint16_t*>(uv.samples.data());
        for (int y = 0; y < absent.height; ++y) {
            const int ty = y + layout.offsetY;
            if (ty < 0 || ty >= fh) continue;
            for (int x = 0; x < absent.width; ++x) {
                const int tx = x + layout.offsetX;
                if (tx < 0 || tx >= fw) continue;
                const std::size_t to = static_cast<std::size_t>(ty) * fw + tx;
                const std::uint8_t* a = absent.pixel(x, y);
                const std::uint8_t* w = white.pixel(x, y);
                const std::uint8_t* b = black.pixel(x, y);
                std::copy(a, a + 4, blackPass.begin() + static_cast<std::ptrdiff_t>(to * 4));
                std::copy(w, w + 4, whitePass.begin() + static_cast<std::ptrdiff_t>(to * 4));
                // Averaged over the three channels: white at 200 and black at 20 throughout give
                // 180 / 255, about 0.71, stored in alpha as 46260.
                const double share = ((w[0] - b[0]) + (w[1] - b[1]) + (w[2] - b[2])) / (3.0 * 255);
                // Three floats a pixel, in the drawing's own size: the shares across and down the
                // face, then the face's number counted from 1.
                const float* place = places.data() + (static_cast<std::size_t>(y) * absent.width + x) * 3;
                const int face = static_cast<int>(std::lround(place[2]));
                // Differences under half a level are dropped: one channel off by 1 averages a
                // third of a level and goes, while two such channels make two thirds and stay.
                if (share < 0.5 / 255 || face < 1 || face > 4) continue;
                const CardPoint point = cardAt(static_cast<CaseSide>(face - 1), place[0], place[1]);
                if (point.card == Card::none) continue;
                std::uint16_t* out = uvSamples + to * 4;
                out[0] = sample16(point.u);
                out[1] = sample16(point.v);
                // Blue tells the cards apart: 0 for none, about half for the J-card, full for the
                // label.
                out[2] = point.card == Card::label ? 65535 : 32768;
                out[3] = sample16(share);
            }
        }
        // The uv pass skips straight() because its alpha is the card's share and its u and v were
        // never multiplied by it. The chain stops at the first pass that fails, so `error` keeps
        // that one's message.
        if (!write(folder, TapeRender::kPasses[0], k, straight(blackPass, fw, fh), error) ||
            !write(folder, TapeRender::kPasses[1], k, straight(whitePass, fw, fh), error) ||
            !write(folder, TapeRender::kPasses[2], k, uv, error))
            return false;
    }
    return true;
}

}  // namespace tessaron::tools
