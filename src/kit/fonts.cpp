// Faces are added once per atlas; the table below points into the atlas loaded last, which is the
// application's (tests load one per ImGui context). ImGui keeps the first glyph it finds for a code
// point, so merging DejaVu Sans after the display face only fills the display face's gaps.
//
// The atlas grows by the characters ImGui's widgets meet (growFonts): each face gets, per face file
// fontconfig chose, one more merged source whose glyph ranges list just those characters. A later growth
// widens that source's ranges rather than adding another, so the atlas's sources stay a handful and a
// rebuild rasterises what it did plus the new characters. The files' bytes are read once and lent to
// every source that uses them (a CJK collection is tens of megabytes).
#include "kit/fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <imgui_freetype.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cfloat>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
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

// What the atlas loadFonts() filled last has grown by.
struct Growth {
    const ImFontAtlas* atlas = nullptr;
    std::bitset<0x10000> known;  // met before: grown, waiting, or in no face
    std::bitset<0x10000> grown;
    std::vector<ImWchar> waiting;
    // One merged source of the atlas: the characters a face file gives one font, and the ranges its
    // configuration points to.
    struct Source {
        ImFont* font = nullptr;
        std::string file;
        int index = 0;
        int config = 0;  // in the atlas's ConfigData
        std::vector<ImWchar> characters;
        std::vector<ImWchar> ranges;
    };
    std::deque<Source> sources;
};
Growth g_growth;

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

// Notes `c` for the next growth when the atlas lacks it (all its faces hold the same characters, so the
// interface face answers for them).
void meet(unsigned int c) {
    if (c < 0x20) return;  // control characters: ImGui handles those it shows
    if (c > 0xFFFF) c = IM_UNICODE_CODEPOINT_INVALID;
    Growth& growth = g_growth;
    if (growth.known[c]) return;
    const ImFont* probe = g_fonts.ui13;
    if (!probe || (c < static_cast<unsigned>(probe->IndexLookup.Size) &&
                   probe->IndexLookup.Data[c] != static_cast<ImWchar>(-1)))
        return;
    growth.known[c] = true;
    growth.waiting.push_back(static_cast<ImWchar>(c));
}

// The bytes of a font file, read once and kept for the process; null when it cannot be read.
const std::vector<char>* fileBytes(const std::string& path) {
    static std::map<std::string, std::vector<char>> files;
    auto found = files.find(path);
    if (found == files.end()) {
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        found = files.emplace(path, std::move(bytes)).first;
    }
    return found->second.empty() ? nullptr : &found->second;
}

// A face in a font file.
struct FaceFile {
    std::string file;
    int index = 0;
    auto operator<=>(const FaceFile&) const = default;
};

// The faces fontconfig offers for a family, best first, as it orders them for text in that family.
class FamilyFaces {
public:
    explicit FamilyFaces(const char* family) {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
        if (!pattern) return;
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        m_set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
        FcPatternDestroy(pattern);
    }
    ~FamilyFaces() {
        if (m_set) FcFontSetDestroy(m_set);
    }
    FamilyFaces(const FamilyFaces&) = delete;
    FamilyFaces& operator=(const FamilyFaces&) = delete;

    // The first face that has `c`: outline faces only (the builder sizes outlines; a colour emoji face
    // holds bitmaps of one size).
    std::optional<FaceFile> faceFor(unsigned int c) const {
        for (int i = 0; m_set && i < m_set->nfont; ++i) {
            FcPattern* font = m_set->fonts[i];
            FcCharSet* characters = nullptr;
            FcBool scalable = FcTrue, colour = FcFalse;
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetCharSet(font, FC_CHARSET, 0, &characters) != FcResultMatch ||
                !FcCharSetHasChar(characters, c))
                continue;
            FcPatternGetBool(font, FC_SCALABLE, 0, &scalable);
            FcPatternGetBool(font, FC_COLOR, 0, &colour);
            if (!scalable || colour || FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
            FcPatternGetInteger(font, FC_INDEX, 0, &index);
            return FaceFile{reinterpret_cast<const char*>(file), index};
        }
        return std::nullopt;
    }

private:
    FcFontSet* m_set = nullptr;
};

// A face's ascender minus descender over its em, as FreeType reads them (what ImGui's FreeType builder fits
// to a font's size); 0 when the face cannot be read.
double heightPerEm(const void* data, int size, int index) {
    static FT_Library library = nullptr;
    if (!library && FT_Init_FreeType(&library) != 0) return 0;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, static_cast<const FT_Byte*>(data), size, index, &face) != 0) return 0;
    const double height = face->units_per_EM > 0
                              ? static_cast<double>(face->ascender - face->descender) / face->units_per_EM
                              : 0;
    FT_Done_Face(face);
    return height > 0 ? height : 0;
}

// The size a face file's glyphs are merged into `font` at so that their em is the font's own em: the
// builder fits each file's ascender-to-descender height to its size, and a taller face (Noto CJK's
// spans 1.45 em, DejaVu Sans's 1.16) would otherwise come out smaller than the letters beside it, and
// smaller than the kit's texts set it.
float mergedSize(const ImFontAtlas& atlas, const ImFont* font, const std::vector<char>& file, int index) {
    const double own = heightPerEm(file.data(), static_cast<int>(file.size()), index);
    for (const ImFontConfig& config : atlas.ConfigData)
        if (config.DstFont == font && !config.MergeMode) {
            const double primary = heightPerEm(config.FontData, config.FontDataSize, config.FontNo);
            if (own > 0 && primary > 0) return static_cast<float>(font->FontSize * own / primary);
            break;
        }
    return font->FontSize;
}

// ImGui's glyph ranges for `characters`: runs of neighbours, ended by a zero.
std::vector<ImWchar> rangesOf(std::vector<ImWchar> characters) {
    std::sort(characters.begin(), characters.end());
    characters.erase(std::unique(characters.begin(), characters.end()), characters.end());
    std::vector<ImWchar> ranges;
    for (ImWchar c : characters) {
        if (!ranges.empty() && ranges.back() + 1 == c) {
            ranges.back() = c;
        } else {
            ranges.push_back(c);
            ranges.push_back(c);
        }
    }
    ranges.push_back(0);
    return ranges;
}

}  // namespace

void atlasMeets(std::string_view text) {
    if (!g_growth.atlas) return;
    const char* s = text.data();
    const char* end = s + text.size();
    while (s < end) {
        if (static_cast<unsigned char>(*s) < 0x80) {
            ++s;
            continue;
        }
        unsigned int c = 0;
        s += ImTextCharFromUtf8(&c, s, end);
        meet(c);
    }
}

bool grownIntoAtlas(unsigned int c) { return c <= 0xFFFF && g_growth.grown[c]; }

bool growFonts(ImFontAtlas& atlas) {
    Growth& growth = g_growth;
    if (growth.atlas != &atlas || atlas.Locked) return false;
    // Characters typed since the last frame, before a field shows them.
    if (ImGui::GetCurrentContext() && ImGui::GetIO().Fonts == &atlas)
        for (ImWchar c : ImGui::GetIO().InputQueueCharacters) meet(c);
    if (growth.waiting.empty()) return false;
    std::vector<ImWchar> met;
    met.swap(growth.waiting);

    struct Target {
        ImFont* font;
        const char* family;
    };
    std::vector<Target> targets;
    for (const Target& target : {Target{g_fonts.ui13, "DejaVu Sans"}, Target{g_fonts.ui17, "DejaVu Sans"},
                                 Target{g_fonts.ui15, "DejaVu Sans"}, Target{g_fonts.ui10_5, "DejaVu Sans"},
                                 Target{g_fonts.mono12, "DejaVu Sans Mono"},
                                 Target{g_fonts.display17, "Inter"}, Target{g_fonts.display34, "Inter"}})
        if (target.font && std::none_of(targets.begin(), targets.end(),
                                        [&](const Target& t) { return t.font == target.font; }))
            targets.push_back(target);

    std::map<std::string, std::unique_ptr<FamilyFaces>> families;
    bool added = false;
    for (const Target& target : targets) {
        std::unique_ptr<FamilyFaces>& faces = families[target.family];
        if (!faces) faces = std::make_unique<FamilyFaces>(target.family);
        std::map<FaceFile, std::vector<ImWchar>> byFace;
        for (ImWchar c : met)
            if (const std::optional<FaceFile> face = faces->faceFor(c)) byFace[*face].push_back(c);
        for (auto& [face, characters] : byFace) {
            const std::vector<char>* bytes = fileBytes(face.file);
            if (!bytes) continue;
            auto source = std::find_if(growth.sources.begin(), growth.sources.end(), [&](const auto& s) {
                return s.font == target.font && s.file == face.file && s.index == face.index;
            });
            if (source == growth.sources.end()) {
                Growth::Source made{target.font, face.file, face.index, atlas.ConfigData.Size, {}, {0}};
                ImFontConfig config;
                config.MergeMode = true;
                config.PixelSnapH = false;
                config.DstFont = target.font;
                config.FontNo = face.index;
                config.FontDataOwnedByAtlas = false;
                atlas.AddFontFromMemoryTTF(const_cast<char*>(bytes->data()), static_cast<int>(bytes->size()),
                                           mergedSize(atlas, target.font, *bytes, face.index), &config,
                                           made.ranges.data());
                // Lent, not copied: the atlas neither keeps a copy nor frees the file's bytes.
                ImFontConfig& kept = atlas.ConfigData[made.config];
                if (kept.FontData != bytes->data()) {
                    if (kept.FontDataOwnedByAtlas) IM_FREE(kept.FontData);
                    kept.FontData = const_cast<char*>(bytes->data());
                }
                kept.FontDataOwnedByAtlas = false;
                growth.sources.push_back(std::move(made));
                source = std::prev(growth.sources.end());
            }
            source->characters.insert(source->characters.end(), characters.begin(), characters.end());
            source->ranges = rangesOf(source->characters);
            atlas.ConfigData[source->config].GlyphRanges = source->ranges.data();
            for (ImWchar c : characters) growth.grown[c] = true;
            added = true;
        }
    }
    if (!added) return false;
    // An emoji shows as the replacement mark where the faces have one, not as "?".
    if (growth.grown[IM_UNICODE_CODEPOINT_INVALID])
        for (const Target& target : targets) target.font->FallbackChar = IM_UNICODE_CODEPOINT_INVALID;
    atlas.Build();
    disc_sprites::bake(atlas);
    return true;
}

ImVec2 FontFace::measure(std::string_view text) const {
    if (!font) return {0, 0};
    if (!atlasDraws(*this, text)) return shaped_text::measure(*this, text);
    if (!text.data()) text = "";  // ImGui reads a null end as "up to the terminating zero"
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
    g_growth.known.reset();
    g_growth.grown.reset();
    g_growth.waiting.clear();
    g_growth.sources.clear();
    g_growth.atlas = &atlas;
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
