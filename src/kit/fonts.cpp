// Faces are added once per atlas; the table below points into the atlas loaded last, which is the
// application's (tests load one per ImGui context). ImGui keeps the first glyph it finds for a code
// point, so merging DejaVu Sans after the display face only fills the display face's gaps.
#include "kit/fonts.h"

#include <imgui_freetype.h>

#include <array>
#include <cfloat>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/disc_sprites.h"
#include "kit/shaped_text.h"

namespace tessaron {

namespace {

struct LoadedFonts {
    ImFont* ui17 = nullptr;
    ImFont* ui15 = nullptr;
    ImFont* ui13 = nullptr;
    ImFont* ui10_5 = nullptr;
    ImFont* mono12 = nullptr;
    ImFont* display17 = nullptr;  // null without the display face
    ImFont* display34 = nullptr;
    ImFont* plus72 = nullptr;  // null without DejaVu Sans ExtraLight
};
LoadedFonts g_fonts;

bool readable(const std::string& path) {
    if (path.empty()) return false;
    std::ifstream file(path, std::ios::binary);
    return file.good() && file.peek() != std::ifstream::traits_type::eof();
}

// The letters of songs' and artists' names in the Latin, Greek and Cyrillic scripts, the spaces ICU puts in
// dates, times and numbers, and the signs the panels show: – — ‘ ’ “ ” … ‹ › ← ↑ → ↓ ↔ ⇧ − ⋯ ▲ ▶ ▸ ▼ ◀ ✓ ⌘ ⌥.
const ImWchar* glyphRanges() {
    static const std::array<ImWchar, 39> ranges{0x0020, 0x017F,  // Basic Latin, Latin-1 and Latin Extended-A
                                                0x0370, 0x03FF,  // Greek
                                                0x0400, 0x04FF,  // Cyrillic
                                                0x2009, 0x2009,  // thin space
                                                0x2010, 0x2027,  // dashes, quotation marks, bullet, ellipsis
                                                0x202F, 0x202F,  // narrow no-break space (before AM / PM)
                                                0x2039, 0x203A,  // single guillemets
                                                0x2190, 0x2199,  // arrows
                                                0x21E7, 0x21E7,  // shift
                                                0x2212, 0x2212,  // minus
                                                0x22EF, 0x22EF,  // midline ellipsis
                                                0x2304, 0x2304,  // down arrowhead (dropdown keys)
                                                0x2318, 0x2318,  // command
                                                0x2325, 0x2325,  // option
                                                0x25B2, 0x25C0,  // triangles (keys, menu paths)
                                                0x2713, 0x2713,  // check mark
                                                0x0000, 0x0000, 0x0000, 0x0000, 0x0000};
    return ranges.data();
}

ImFont* addFont(ImFontAtlas& atlas, const std::string& path, float size, bool merge = false) {
    if (!readable(path)) return nullptr;
    ImFontConfig config;
    config.MergeMode = merge;
    config.PixelSnapH = false;
    return atlas.AddFontFromFileTTF(path.c_str(), size, &config, glyphRanges());
}

// The signs only DejaVu Sans Mono has (⌕, the search sign), merged into a sans face.
void mergeMonoSigns(ImFontAtlas& atlas, const std::string& mono, float size) {
    static const std::array<ImWchar, 3> signs{0x2315, 0x2315, 0x0000};
    if (!readable(mono)) return;
    ImFontConfig config;
    config.MergeMode = true;
    config.PixelSnapH = false;
    atlas.AddFontFromFileTTF(mono.c_str(), size, &config, signs.data());
}

FontFace face(ImFont* font, float size) {
    if (!font) font = ImGui::GetIO().FontDefault ? ImGui::GetIO().FontDefault : ImGui::GetFont();
    return {font, size};
}

}  // namespace

ImVec2 FontFace::measure(std::string_view text) const {
    if (!font) return {0, 0};
    if (!atlasDraws(*this, text)) return shaped_text::measure(*this, text);
    return font->CalcTextSizeA(size, FLT_MAX, 0, text.data(), text.data() + text.size());
}

std::string middleTruncated(const FontFace& face, std::string_view text, float width) {
    if (face.measure(text).x <= width) return std::string(text);
    // The starts of the characters, so a cut never splits one.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    const std::size_t n = starts.size();
    const auto head = [&](std::size_t k) { return text.substr(0, k < n ? starts[k] : text.size()); };
    const auto tail = [&](std::size_t k) { return text.substr(k == 0 ? text.size() : starts[n - k]); };
    constexpr std::string_view kEllipsis = "\u2026";
    // The most characters kept, shared between the ends (the start keeps the odd one).
    std::string best(kEllipsis);
    for (std::size_t kept = 1; kept < n; ++kept) {
        const std::size_t front = (kept + 1) / 2, back = kept / 2;
        std::string candidate = std::string(head(front)) + std::string(kEllipsis) + std::string(tail(back));
        if (face.measure(candidate).x > width) break;
        best = std::move(candidate);
    }
    return best;
}

std::string tailTruncated(const FontFace& face, std::string_view text, float width) {
    if (face.measure(text).x <= width) return std::string(text);
    constexpr std::string_view kEllipsis = "\u2026";
    std::string best(kEllipsis);
    for (std::size_t i = 1; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // inside a character
        std::string_view head = text.substr(0, i);
        while (!head.empty() && head.back() == ' ') head.remove_suffix(1);
        std::string candidate = std::string(head) + std::string(kEllipsis);
        if (face.measure(candidate).x > width) break;
        best = std::move(candidate);
    }
    return best;
}

std::vector<std::string_view> wrappedLines(const FontFace& face, std::string_view text, float width) {
    std::vector<std::string_view> lines;
    if (!face.font) return {text};
    if (!atlasDraws(face, text)) {
        // Set by Pango: whole words while they fit, measured as drawn (a line's words shape together).
        const auto blank = [](char c) { return c == ' ' || c == '\n'; };
        const std::size_t n = text.size();
        const auto wordEnd = [&](std::size_t i) {
            while (i < n && !blank(text[i])) ++i;
            return i;
        };
        std::size_t at = 0;
        while (at < n && blank(text[at])) ++at;
        while (at < n) {
            std::size_t end = wordEnd(at);  // a line holds at least its first word
            while (end < n && text[end] != '\n') {
                std::size_t next = end;
                while (next < n && text[next] == ' ') ++next;
                if (next >= n || text[next] == '\n') break;
                const std::size_t after = wordEnd(next);
                if (face.measure(text.substr(at, after - at)).x > width) break;
                end = after;
            }
            lines.push_back(text.substr(at, end - at));
            at = end;
            while (at < n && blank(text[at])) ++at;
        }
        return lines;
    }
    const float scale = face.size / face.font->FontSize;
    const char* at = text.data();
    const char* end = text.data() + text.size();
    while (at < end) {
        const char* next = face.font->CalcWordWrapPositionA(scale, at, end, width);
        if (next == at) next = at + 1;  // at least one character a line
        std::string_view line(at, static_cast<std::size_t>(next - at));
        while (!line.empty() && (line.back() == ' ' || line.back() == '\n')) line.remove_suffix(1);
        lines.push_back(line);
        at = next;
        while (at < end && (*at == ' ' || *at == '\n')) ++at;
    }
    return lines;
}

FontFiles FontFiles::system() {
    return {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
            "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
            "/usr/share/fonts/opentype/inter/Inter-Regular.otf"};
}

bool registerFonts() {
    static const bool present = readable(FontFiles::system().display);
    return present;
}

bool loadFonts(ImFontAtlas& atlas, const FontFiles& files) {
    atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    LoadedFonts fonts;
    fonts.ui13 = addFont(atlas, files.sans, 13);
    if (fonts.ui13) mergeMonoSigns(atlas, files.mono, 13);
    fonts.ui17 = addFont(atlas, files.sans, 17);
    fonts.ui15 = addFont(atlas, files.sans, 15);
    fonts.ui10_5 = addFont(atlas, files.sans, 10.5f);
    fonts.mono12 = addFont(atlas, files.mono, 12);
    const bool display =
        files.display == FontFiles::system().display ? registerFonts() : readable(files.display);
    if (display) {
        fonts.display17 = addFont(atlas, files.display, 17);
        addFont(atlas, files.sans, 17, true);
        fonts.display34 = addFont(atlas, files.display, 34);
        addFont(atlas, files.sans, 34, true);
    }
    {  // The drop veil's large "+": DejaVu Sans ExtraLight beside the interface face, that glyph alone.
        static const std::array<ImWchar, 3> plus{'+', '+', 0};
        const std::string light =
            (std::filesystem::path(files.sans).parent_path() / "DejaVuSans-ExtraLight.ttf").string();
        if (readable(light)) {
            ImFontConfig config;
            config.PixelSnapH = false;
            fonts.plus72 = atlas.AddFontFromFileTTF(light.c_str(), 72, &config, plus.data());
        }
    }
    if (!fonts.ui13) {
        ImFont* fallback = atlas.AddFontDefault();
        for (ImFont** font : {&fonts.ui13, &fonts.ui17, &fonts.ui15, &fonts.ui10_5}) *font = fallback;
    }
    if (!fonts.mono12) fonts.mono12 = fonts.ui13;
    disc_sprites::reserve(atlas);
    atlas.Build();
    disc_sprites::bake(atlas);
    ImGui::GetIO().FontDefault = fonts.ui13;
    g_fonts = fonts;
    return fonts.display17 != nullptr;
}

FontFace Font::ui17() { return face(g_fonts.ui17, 17); }
FontFace Font::ui15() { return face(g_fonts.ui15, 15); }
FontFace Font::ui13() { return face(g_fonts.ui13, 13); }
FontFace Font::ui10_5() { return face(g_fonts.ui10_5, 10.5f); }
FontFace Font::mono12() { return face(g_fonts.mono12, 12); }
FontFace Font::glyphic17() { return glyphic(17); }

std::optional<FontFace> Font::plus72() {
    if (!g_fonts.plus72) return std::nullopt;
    return FontFace{g_fonts.plus72, 72};
}

FontFace Font::glyphic(float size) {
    if (g_fonts.display17) return face(size <= 17 ? g_fonts.display17 : g_fonts.display34, size);
    // Without the display face: DejaVu Sans from the nearest size at or above.
    if (size <= 10.5f) return face(g_fonts.ui10_5, size);
    if (size <= 13) return face(g_fonts.ui13, size);
    if (size <= 15) return face(g_fonts.ui15, size);
    return face(g_fonts.ui17, size);
}

}  // namespace tessaron
