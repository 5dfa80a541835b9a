// The shared fonts, drawn by ImGui's FreeType builder: DejaVu Sans at 17, 15, 13 and 10.5 points, DejaVu
// Sans Mono at 12, and the display face (Inter Regular, found by path) at 17 and 34 with DejaVu Sans
// merged in for the signs it lacks. The atlas also carries the dashes, arrows, guillemets, ellipses and
// key signs the panels show, and the drop veil's "+" alone in DejaVu Sans ExtraLight at 72. Main thread.
#pragma once

#include <imgui.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaron {

// A font at a size in points; ImGui scales the atlas's glyphs to it.
struct FontFace {
    ImFont* font = nullptr;
    float size = 13;

    // The size of `text` in this face, in points.
    ImVec2 measure(std::string_view text) const;
};

// Where the font files are.
struct FontFiles {
    std::string sans;     // the interface face
    std::string mono;     // the monospaced face
    std::string display;  // the display face

    // Debian's DejaVu Sans, DejaVu Sans Mono and Inter Regular.
    static FontFiles system();
};

struct Font {
    static FontFace ui17();
    static FontFace ui15();
    static FontFace ui13();
    static FontFace ui10_5();
    static FontFace mono12();
    static FontFace glyphic17();
    // The display face at `size`, scaled from the nearest loaded size at or above it (the largest when
    // none is); DejaVu Sans when the display face's file is missing.
    static FontFace glyphic(float size);
    // The "+" alone in DejaVu Sans ExtraLight at 72 points (the sibling of the interface face's file);
    // none when that file is missing.
    static std::optional<FontFace> plus72();
};

// `text` as it fits in `width` points of `face` on one line: whole when it fits, else its start and its
// end kept, as much of each as fits, joined by "…" (the cut falls between whole characters).
std::string middleTruncated(const FontFace& face, std::string_view text, float width);

// `text` as it fits in `width` points of `face` on one line: whole when it fits, else as much of its
// start as fits (without trailing spaces) followed by "…"; a cut never splits a character.
std::string tailTruncated(const FontFace& face, std::string_view text, float width);

// `text` broken at spaces into lines no wider than `width` points of `face` (a word wider than that
// gets a line of its own); each line without its trailing spaces and line breaks. Views that wrap
// measure and draw through the same lines, so a measured height is the drawn one.
std::vector<std::string_view> wrappedLines(const FontFace& face, std::string_view text, float width);

// ImGui's own widgets (menus, text fields and their hints) draw from the atlas alone, a character after
// another. A text one of them is about to show is handed to atlasMeets() first: the characters of it the
// atlas lacks are added by growFonts() before the next frame, so the widget shows them from then on
// (plain ASCII costs a byte scan). Characters past U+FFFF (emoji) are out of ImGui's reach: its widgets
// show them as U+FFFD. Main thread.
void atlasMeets(std::string_view text);
// Between frames (no ImGui frame begun on `atlas`): adds to `atlas`, the one loadFonts() filled last, the
// characters met since the last call that it lacks. Each face of the atlas takes each character from the
// face fontconfig finds first for the face's family that has it (the family's own file when it has it,
// as DejaVu Sans has "ơ" and "ș"); the atlas is built again with them, its discs baked again. True when
// it was built again: its texture is to be made anew and the frame drawn whole. Characters met from the
// keyboard are met here too. A character no face has is not looked for again.
bool growFonts(ImFontAtlas& atlas);
// Whether the atlas holds `c` only because growFonts() added it: the kit's own texts still set it by
// Pango (shaped, in its direction), which the letter-by-letter atlas cannot.
bool grownIntoAtlas(unsigned int c);

// Whether the system's display-face file is there to load; looked at once per process.
bool registerFonts();

// Adds the shared fonts to `atlas` (whose ImGui context is current), sets the interface face at 13
// points as ImGui's default, and builds the atlas with FreeType. Call before the first frame; the
// faces stay valid for the atlas's life. A missing file falls back: the display face to DejaVu Sans,
// DejaVu to ImGui's own font. Returns whether the display face was loaded.
bool loadFonts(ImFontAtlas& atlas, const FontFiles& files = FontFiles::system());

}  // namespace tessaron
