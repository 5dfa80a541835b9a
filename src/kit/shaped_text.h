// Texts the font atlas cannot draw, and the one way every text of the window is drawn.
//
// The atlas holds Latin (to Latin Extended-A), Greek, Cyrillic and the panels' signs: scripts drawn a
// character after another, left to right. A text with any character outside it (a Japanese title, an
// Arabic or Hebrew artist, "Sơn Tùng", "Ștefan", an emoji, digits of another script) is set whole by
// Pango instead: HarfBuzz shapes it, fribidi orders its runs as they are written (right to left where
// they run so), and fontconfig finds the desktop's faces for what the kit's families lack. The kit's
// text calls choose, so no view has to: FontFace::measure, the cutting and wrapping helpers and
// Painter::text ask atlasDraws() first, and
//   - when the atlas draws every character (the usual case, a byte scan for plain ASCII), nothing
//     changes: the draw list's glyph quads and the atlas's own measure, at today's cost;
//   - otherwise the text is measured by Pango (cached by text and face) and drawn as a picture Pango
//     made at the face's size and in its colour, uploaded once to a texture and kept while it is drawn
//     (TextPictures, dropped a few seconds after its last frame); on a Cairo target it is painted by
//     the same layout.
// Measure and picture come from one layout, so a text cut with "…" to the room it is measured in fits
// there as drawn. Pango sets the kit's family (DejaVu Sans, Inter, DejaVu Sans Mono) at the em ImGui's
// FreeType builder gives the face's size, so the Latin letters of a mixed title are as large as the
// atlas's; its advances are Pango's own, which the measure reports.
// Growing the atlas by every text's characters was the other way for these texts: but every new
// character rebuilds and uploads the whole atlas, a CJK library would need thousands of glyphs per size,
// and the atlas cannot shape or reorder, so Arabic, Hebrew, the Indic scripts and Thai would come out
// wrong. The atlas grows only by what ImGui's own widgets meet, which nothing else can draw.
// ImGui's own text items go through the same choice where views show names with them: showTooltip() in
// place of ImGui::SetTooltip and textUnformatted() in place of ImGui::TextUnformatted. ImGui's menus
// and text fields draw from the atlas, which grows by the characters they meet (atlasMeets, growFonts in
// kit/fonts.h); a menu's label or a field's hint is given through widgetLabel(), in the order it shows.
// Main thread (the Cairo target: the thread drawing it).
#pragma once

#include <imgui.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "kit/fonts.h"
#include "kit/theme.h"

struct _cairo;

namespace tessaron {

class KitContext;
namespace gl {
class Texture;
}

// Whether the atlas has a glyph for every character of `text` in `face` (control characters count as
// drawn: ImGui handles them); false without a font.
bool atlasDraws(const FontFace& face, std::string_view text);

// The kit context views draw into, or null when there is none.
KitContext* currentKitContext();

// What an ImGui widget that draws from the atlas (a menu, a menu item, a field's hint) is given to show
// `text`: `text` itself when the atlas draws it; else its characters in the order they show, right-to-left
// runs turned and Arabic letters in the forms they take joined, as a letter-by-letter atlas can show
// them, met (atlasMeets) so that the atlas grows by them. What follows "##" (the hidden part of ImGui's
// labels) is kept as it is.
std::string widgetLabel(std::string_view text);

// ImGui's tooltip (as ImGui::SetTooltip makes it, in place of any other this frame) holding `text`, set
// as the kit's texts are.
void showTooltip(std::string_view text);
// The size of `text` in `face` broken into lines no wider than `width` points: as ImGui's wrapping
// measures it when the atlas draws the text, else as wrappedLines() breaks it.
ImVec2 measureWrapped(const FontFace& face, std::string_view text, float width);
// Draws `text` so broken, from `topLeft`, in `colour` at `opacity` (times ImGui's style alpha).
void drawWrapped(ImDrawList* list, const FontFace& face, ImVec2 topLeft, std::string_view text, float width,
                 const RGB& colour, double opacity = 1);
// ImGui::TextUnformatted at the cursor, in ImGui's font, text colour and wrap position, set as the kit's
// texts are.
void textUnformatted(std::string_view text);

namespace shaped_text {

// The size of `text` set by Pango in `face`: its widest line's advance, points, and a size a line (as
// the atlas measures). Cached by text and face. Any thread.
ImVec2 measure(const FontFace& face, std::string_view text);

// Draws `text` with its top left at `topLeft` (started on a whole point, as the atlas starts a text) into
// `list`, each line a picture from the current kit context's TextPictures; draws nothing without a kit
// context or a GL context. `opacity` 0…1 multiplies the picture.
void draw(ImDrawList* list, const FontFace& face, ImVec2 topLeft, std::string_view text, const RGB& colour,
          double opacity);

// Paints `text` on a Cairo context as draw() places it.
void paint(_cairo* cr, const FontFace& face, ImVec2 topLeft, std::string_view text, const RGB& colour,
           double opacity);

}  // namespace shaped_text

// The pictures of the lines of text the atlas cannot draw, each a texture of the GL context current when
// it was made, by line, face, colour and pixel scale. A picture not drawn for kForgetFrames frames is
// deleted at the end of a frame (so a title that scrolled away or a colour that faded past frees its
// texture). One set a kit context, made on its first use, which the kit context deletes as it ends,
// with its GL context current. Main thread.
class TextPictures {
public:
    static constexpr std::uint64_t kForgetFrames = 180;

    // The pictures of `kit`.
    static TextPictures& of(const KitContext& kit);
    // Deletes the pictures of `kit`, if it has any.
    static void drop(const KitContext& kit);

    TextPictures();
    ~TextPictures();
    TextPictures(const TextPictures&) = delete;
    TextPictures& operator=(const TextPictures&) = delete;

    struct Picture {
        std::unique_ptr<gl::Texture> texture;
        ImVec2 offset;  // the picture's top left from the line's top left, points
        ImVec2 size;    // points
        std::uint64_t lastFrame = 0;
    };
    // The picture of `line` (no line breaks) in `face` and `colour` at `scale` pixels a point, made on its
    // first use in frame `frame`; null when it has no ink or no GL context is current.
    const Picture* picture(const FontFace& face, std::string_view line, const RGB& colour, float scale,
                           std::uint64_t frame);
    // Deletes the pictures last drawn kForgetFrames or more before `frame`.
    void forget(std::uint64_t frame);

    std::size_t size() const { return m_pictures.size(); }
    int made() const { return m_made; }  // pictures made since start

private:
    std::unordered_map<std::string, Picture> m_pictures;
    int m_made = 0;
};

}  // namespace tessaron
