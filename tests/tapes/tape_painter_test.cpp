/*
 * Checks that a text keeps its full size in a box exactly as wide as itself, and shrinks once the
 * box is narrower.
 */
#include "tapes/tape_painter.h"

#include <gtest/gtest.h>

namespace tessaron {
namespace {

TEST(TapePainterTest, ATextExactlyAsWideAsItsBoxKeepsItsSizeAndLength) {
    for (double tracking : {0.0, 0.3, 1.0}) {
        for (const char* words : {"LUMEN FIELD", "Night Drive", "A B"}) {
            TapePainter p(100, 100, 1);
            TapeText t = TapeText::system(words, 3.12, TapeColours::ink, TapeWeight::semibold);
            t.tracking = tracking;
            // The second measurement must fit the width the first one gave, so any rounding
            // difference between them would show up as a shrink.
            t.width = p.measure(t).width;
            t.maxLines = 1;
            t.shrinkTo = 0.5;
            TapeTextBox box = p.measure(t);
            EXPECT_FALSE(box.cut) << words << " tracking " << tracking;
            EXPECT_EQ(box.scale, 1) << words << " tracking " << tracking;
            // A box a little narrower makes it shrink.
            t.width -= 0.5;
            EXPECT_LT(p.measure(t).scale, 1) << words << " tracking " << tracking;
        }
    }
}

}  // namespace
}  // namespace tessaron
