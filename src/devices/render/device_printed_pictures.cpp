// The printed pictures. The canvas draws Cairo's premultiplied BGRA; the device's pictures are RGBA.
#include "devices/render/device_printed_pictures.h"

#include <algorithm>
#include <cmath>

#include "devices/render/device_stage_picture.h"
#include "models3d/print_canvas.h"

namespace tessaron {
namespace {

// The sizes in the PrintedDevicePictures methods are in points and are multiplied by S as they
// reach the canvas, so every coordinate and length handed over needs the factor. drawStagePicture
// works in pixels and leaves it out.
constexpr double S = PrintedDevicePictures::kScale;

DevicePicture fromCanvas(PrintCanvas& canvas) {
    PrintPicture drawn = canvas.picture();
    DevicePicture picture{drawn.width, drawn.height, std::move(drawn.pixels)};
    // Exchanges blue and red in place and leaves green and alpha alone, so the colours stay
    // premultiplied. Writing the bound as i + 3 < size keeps an empty picture from wrapping below
    // zero, which size - 3 would do.
    for (std::size_t i = 0; i + 3 < picture.rgba.size(); i += 4)
        std::swap(picture.rgba[i], picture.rgba[i + 2]);
    return picture;
}

// The play triangle and the pause bars of the play key.
constexpr GlyphPicture kPlay{0x000, 0x100, 0x180, 0x1E0, 0x1F0, 0x1FC,
                             0x1FC, 0x1F0, 0x1E0, 0x180, 0x100, 0x000};
// Bit 11 is the leftmost column, so 0x198 (bits 8, 7, 4 and 3) sets columns 3, 4, 7 and 8: two
// bars, two dots wide each.
constexpr GlyphPicture kPause{0x000, 0x198, 0x198, 0x198, 0x198, 0x198,
                              0x198, 0x198, 0x198, 0x198, 0x198, 0x000};

// Inside a rounded rectangle of corner radius r.
bool insideRounded(double x, double y, double left, double top, double w, double h, double r) {
    // qx and qy measure how far the point lies beyond the rectangle shrunk by r, and are zero
    // inside it, so the circle test bites at the corners. In a 100 × 60 box with r 5, the point
    // (1, 1) gives 4 and 4, and 32 > 25 puts it outside; (2, 2) gives 3 and 3, and 18 puts it
    // inside.
    const double qx = std::max(std::abs(x - (left + w / 2)) - (w / 2 - r), 0.0);
    const double qy = std::max(std::abs(y - (top + h / 2)) - (h / 2 - r), 0.0);
    return qx * qx + qy * qy <= r * r && std::abs(x - (left + w / 2)) <= w / 2 &&
           std::abs(y - (top + h / 2)) <= h / 2;
}

}  // namespace

std::optional<DevicePicture> PrintedDevicePictures::keyTop(const KeyPrint& print) {
    PrintCanvas canvas(28 * S, 28 * S);
    if (print.kind == KeyPrint::Kind::digit) {
        canvas.text(print.text, PrintFont::regular, 15 * S, 14 * S, 14 * S, PrintAnchor::centre,
                    print.colour);
        return fromCanvas(canvas);
    }
    // The play key picks its glyph by progress alone, pause from 0.5 up, and ignores print.on.
    const GlyphPicture picture = print.kind == KeyPrint::Kind::playPause
                                     ? (print.progress >= 0.5 ? kPause : kPlay)
                                     : print.glyph.picture(print.on);
    std::vector<PrintCanvas::Point> dots;
    // Twelve dots at 1.5 points fill the 18-point frame. Their centres run from 5.75 to 22.25,
    // even about the key's middle at 14.
    const double pitch = 18.0 / 12;
    for (int row = 0; row < 12; ++row)
        for (int column = 0; column < 12; ++column)
            if (picture[static_cast<std::size_t>(row)] & (1u << (11 - column)))
                dots.push_back({(5 + (column + 0.5) * pitch) * S, (5 + (row + 0.5) * pitch) * S});
    canvas.fillCircles(dots, 0.96 * pitch * S, print.colour, 1);
    return fromCanvas(canvas);
}

std::optional<DevicePicture> PrintedDevicePictures::backPrint(double width, double height) {
    if (width < 1 || height < 1) return std::nullopt;
    PrintCanvas canvas(width * S, height * S);
    const double p = std::min(0.043 * height, 17.0);
    // The stack: the mark's clear 7p square, p of space, the name; centred, raised by 1.1 p.
    const double textHeight = 1.2 * p;
    // The stack is 9.2 p high. For a height of 200, p is 8.6, top is 50.98 and the name's centre
    // lands at 124.94, which is 2.9 p below the middle.
    const double stack = 7 * p + p + textHeight;
    const double top = height / 2 - 1.1 * p - stack / 2;
    canvas.text("Tessaron", PrintFont::wordmark, p * S, width / 2 * S, (top + 8 * p + textHeight / 2) * S,
                PrintAnchor::centre, {0, 0, 0});
    if (height > 300) {
        // The margin stops growing at a height of 375. At 400, bottom is 370, the second line of
        // kBackLines centres at 364.9 and the first, above it, at 351.7.
        const double bottom = height - std::min(0.08 * height, 30.0);
        const double line = 8.5 * 1.2;
        canvas.text(kBackLines[1], PrintFont::regular, 8.5 * S, width / 2 * S, (bottom - line / 2) * S,
                    PrintAnchor::centre, {0, 0, 0});
        canvas.text(kBackLines[0], PrintFont::regular, 8.5 * S, width / 2 * S,
                    (bottom - line - 3 - line / 2) * S, PrintAnchor::centre, {0, 0, 0});
    }
    return fromCanvas(canvas);
}

std::optional<DevicePicture> PrintedDevicePictures::stageStill(const Theme& finish, double width,
                                                               double height) {
    if (width < 1 || height < 1) return std::nullopt;
    PrintCanvas canvas(width * S, height * S);
    canvas.fillRoundedRect(0, 0, width * S, height * S, 9 * S, {0, 0, 0});
    const double w = width - 8, h = height - 8;
    // A fixed time of 0 makes the still depend on the palette and the size, not on when it is
    // drawn.
    const DeviceStagePicture stage{finish.palette, 0};
    for (const DeviceStagePicture::Bar& bar : stage.bars(w, h)) {
        // A bar is kept or dropped whole by its centre, so the rounding goes in steps of a bar.
        // The test runs in the inset's own coordinates; the 4 points are added when drawing.
        if (!insideRounded(bar.x + bar.width / 2, bar.y + bar.height / 2, 0, 0, w, h, 5)) continue;
        canvas.fillRect((4 + bar.x) * S, (4 + bar.y) * S, bar.width * S, bar.height * S, bar.colour,
                        bar.opacity);
    }
    return fromCanvas(canvas);
}

std::optional<gl::Image> drawStagePicture(const std::vector<RGB>& palette, double time, int width,
                                          int height) {
    if (width < 1 || height < 1) return std::nullopt;
    PrintCanvas canvas(width, height);
    // The black goes down first because the bars are laid over it with their own opacity. No
    // corner is rounded here, unlike in stageStill.
    canvas.fillRect(0, 0, width, height, {0, 0, 0});
    for (const DeviceStagePicture::Bar& bar : DeviceStagePicture{palette, time}.bars(width, height))
        canvas.fillRect(bar.x, bar.y, bar.width, bar.height, bar.colour, bar.opacity);
    DevicePicture picture = fromCanvas(canvas);
    return gl::Image{picture.width, picture.height, std::move(picture.rgba)};
}

}  // namespace tessaron
