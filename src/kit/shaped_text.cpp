// Each line is one PangoLayout on the thread's Pango context (72 dots an inch, unhinted, glyph positions
// unrounded, so a line measures the same at every pixel scale), set with automatic direction: a line
// whose first strong letter is Arabic or Hebrew runs right to left from its right edge, as it is
// written, and its runs of other scripts keep their own order inside it. The line's baseline sits where
// the atlas puts a baseline (its ascent below the top), so a shaped text lines up with atlas texts
// beside it; marks and faces taller than the kit's (Arabic, Thai, emoji) overhang the line as they do
// in any text, and the picture covers their ink.
#include "kit/shaped_text.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fribidi.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "kit/colour.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/pango_faces.h"
#include "kit/text_direction.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/texture.h"

namespace tessaron {

namespace {

// Pango takes nothing but UTF-8; the atlas reads a broken byte as U+FFFD, as this does.
std::string valid(std::string_view text) {
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return std::string(text);
    gchar* mended = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string out(mended);
    g_free(mended);
    return out;
}

}  // namespace

bool atlasDraws(const FontFace& face, std::string_view text) {
    if (!face.font) return false;
    const ImFont& font = *face.font;
    const char* s = text.data();
    const char* end = s + text.size();
    while (s < end) {
        unsigned int c = static_cast<unsigned char>(*s);
        if (c < 0x80) {
            ++s;
            // Plain ASCII: the atlas holds all of it from the space on.
            if (c >= 0x20 && (c >= static_cast<unsigned>(font.IndexLookup.Size) ||
                              font.IndexLookup.Data[c] == static_cast<ImWchar>(-1)))
                return false;
            continue;
        }
        // A character past ImWchar's reach (four bytes) is not the atlas's; nor is one it grew by for
        // ImGui's widgets.
        if ((c & 0xF8) == 0xF0) return false;
        s += ImTextCharFromUtf8(&c, s, end);
        if (c >= static_cast<unsigned>(font.IndexLookup.Size) ||
            font.IndexLookup.Data[c] == static_cast<ImWchar>(-1) || grownIntoAtlas(c))
            return false;
    }
    return true;
}

void textUnformatted(std::string_view text) {
    const FontFace face{ImGui::GetFont(), ImGui::GetFontSize()};
    if (atlasDraws(face, text)) {
        ImGui::TextUnformatted(text.data(), text.data() + text.size());
        return;
    }
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return;
    const ImVec2 at{window->DC.CursorPos.x, window->DC.CursorPos.y + window->DC.CurrLineTextBaseOffset};
    const float wrap = window->DC.TextWrapPos;
    const std::vector<std::string_view> lines =
        wrap >= 0 ? wrappedLines(face, text, ImGui::CalcWrapWidthForPos(at, wrap)) : std::vector{text};
    const ImVec4 colour = ImGui::GetStyleColorVec4(ImGuiCol_Text);
    Painter painter(window->DrawList);
    float width = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        painter.text(face, {at.x, at.y + face.size * static_cast<float>(i)}, lines[i],
                     RGB{colour.x, colour.y, colour.z}, colour.w);
        width = std::max(width, face.measure(lines[i]).x);
    }
    ImGui::Dummy({width, face.size * static_cast<float>(std::max<std::size_t>(lines.size(), 1))});
}

ImVec2 measureWrapped(const FontFace& face, std::string_view text, float width) {
    if (!face.font) return {0, 0};
    if (atlasDraws(face, text))
        return face.font->CalcTextSizeA(face.size, FLT_MAX, width, text.data(), text.data() + text.size());
    const std::vector<std::string_view> lines = wrappedLines(face, text, width);
    float widest = 0;
    for (std::string_view line : lines) widest = std::max(widest, face.measure(line).x);
    return {widest, face.size * static_cast<float>(lines.size())};
}

void drawWrapped(ImDrawList* list, const FontFace& face, ImVec2 topLeft, std::string_view text, float width,
                 const RGB& colour, double opacity) {
    if (!list || !face.font) return;
    if (atlasDraws(face, text)) {
        const double alpha = opacity * (ImGui::GetCurrentContext() ? ImGui::GetStyle().Alpha : 1.0f);
        list->AddText(face.font, face.size, topLeft, toImColour(colour, alpha), text.data(),
                      text.data() + text.size(), width);
        return;
    }
    Painter painter(list);
    const std::vector<std::string_view> lines = wrappedLines(face, text, width);
    for (std::size_t i = 0; i < lines.size(); ++i)
        painter.text(face, {topLeft.x, topLeft.y + face.size * static_cast<float>(i)}, lines[i], colour,
                     opacity);
}

std::string widgetLabel(std::string_view text) {
    const std::size_t hidden = std::min(text.find("##"), text.size());
    const std::string_view shown = text.substr(0, hidden);
    if (atlasDraws(Font::ui13(), shown)) return std::string(text);
    // The characters in the order they show: right-to-left runs turned, Arabic letters in the forms
    // they take joined to their neighbours (fribidi's Unicode bidirectional algorithm and Arabic shaping).
    const std::string logical = valid(shown);
    std::vector<FriBidiChar> characters(logical.size() + 1);
    const FriBidiStrIndex length =
        fribidi_charset_to_unicode(FRIBIDI_CHAR_SET_UTF8, logical.data(),
                                   static_cast<FriBidiStrIndex>(logical.size()), characters.data());
    std::vector<FriBidiChar> visual(static_cast<std::size_t>(length) + 1);
    FriBidiParType direction = FRIBIDI_PAR_ON;  // as its first strong letter runs
    std::string out;
    if (length > 0 &&
        fribidi_log2vis(characters.data(), length, &direction, visual.data(), nullptr, nullptr, nullptr)) {
        out.resize(static_cast<std::size_t>(length) * 4 + 1);
        out.resize(static_cast<std::size_t>(
            fribidi_unicode_to_charset(FRIBIDI_CHAR_SET_UTF8, visual.data(), length, out.data())));
    } else {
        out = logical;
    }
    atlasMeets(out);
    out.append(text.substr(hidden));
    return out;
}

bool runsRightToLeft(std::string_view text) {
    const std::string logical = valid(text);
    std::vector<FriBidiChar> characters(logical.size() + 1);
    const FriBidiStrIndex length =
        fribidi_charset_to_unicode(FRIBIDI_CHAR_SET_UTF8, logical.data(),
                                   static_cast<FriBidiStrIndex>(logical.size()), characters.data());
    for (FriBidiStrIndex i = 0; i < length; ++i) {
        const FriBidiCharType type = fribidi_get_bidi_type(characters[static_cast<std::size_t>(i)]);
        if (FRIBIDI_IS_STRONG(type) && FRIBIDI_IS_LETTER(type)) return FRIBIDI_IS_RTL(type);
    }
    return false;
}

void showTooltip(std::string_view text) {
    ImGui::BeginTooltipEx(ImGuiTooltipFlags_OverridePreviousTooltip, ImGuiWindowFlags_None);
    textUnformatted(text);
    ImGui::EndTooltip();
}

namespace pango_faces {
namespace {

// The Pango family of a kit face.
const char* familyOf(const FontFace& face, bool* light) {
    *light = false;
    if (!face.font) return "DejaVu Sans";
    const ImFont* sans = Font::ui17().font;
    for (float size : {17.0f, 34.0f})
        if (face.font == Font::glyphic(size).font && Font::glyphic(size).font != sans &&
            Font::glyphic(size).font != Font::ui13().font)
            return "Inter";
    if (face.font == Font::mono12().font && face.font != Font::ui13().font) return "DejaVu Sans Mono";
    if (const std::optional<FontFace> plus = Font::plus72(); plus && face.font == plus->font) {
        *light = true;
        return "DejaVu Sans";
    }
    return "DejaVu Sans";
}

// The em of a font at size 1 as ImGui's FreeType builder sizes it: that builder fits the font's
// ascender minus descender to the size (not its em, as Pango does), so the em is units per em over
// (ascender − descender), read from the font fontconfig gives `description` (FreeType's own metrics,
// as the builder reads them). Looked up once a family and weight; any thread.
double emPerSize(PangoContext* context, const PangoFontDescription* description) {
    static std::mutex mutex;
    static std::map<std::string, double> known;
    const std::string key = std::string(pango_font_description_get_family(description)) + "/" +
                            std::to_string(pango_font_description_get_weight(description));
    const std::lock_guard lock(mutex);
    if (const auto found = known.find(key); found != known.end()) return found->second;
    double em = 1;
    if (PangoFont* font = pango_context_load_font(context, description)) {
        cairo_scaled_font_t* scaled =
            PANGO_IS_CAIRO_FONT(font) ? pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font)) : nullptr;
        if (scaled && cairo_scaled_font_get_type(scaled) == CAIRO_FONT_TYPE_FT) {
            if (FT_Face ft = cairo_ft_scaled_font_lock_face(scaled)) {
                if (ft->units_per_EM > 0 && ft->ascender - ft->descender > 0)
                    em = static_cast<double>(ft->units_per_EM) / (ft->ascender - ft->descender);
                cairo_ft_scaled_font_unlock_face(scaled);
            }
        }
        g_object_unref(font);
    }
    known.emplace(key, em);
    return em;
}

}  // namespace

PangoFontDescription* describe(PangoContext* context, const FontFace& face) {
    bool light = false;
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, familyOf(face, &light));
    if (light) pango_font_description_set_weight(description, PANGO_WEIGHT_ULTRALIGHT);
    pango_font_description_set_absolute_size(description,
                                             face.size * emPerSize(context, description) * PANGO_SCALE);
    return description;
}

}  // namespace pango_faces

namespace shaped_text {
namespace {

// The distance from a line's top to its baseline, as the atlas puts it.
double atlasAscent(const FontFace& face) {
    const ImFont* font = face.font && face.font->FontSize > 0 ? face.font : nullptr;
    return font ? font->Ascent * face.size / font->FontSize : face.size * 0.8;
}

// One line of `face` laid out by Pango, with its extents in points from the line's top left (on the
// atlas's whole point).
struct Line {
    PangoLayoutPtr layout;
    double top = 0;  // where the layout's own top goes, below the line's top
    double width = 0;
    PangoRectangle ink{};  // Pango units, from the layout's origin
};

Line layOut(const FontFace& face, std::string_view line) {
    PangoContext* context = pangoThreadContext();
    Line out;
    out.layout.reset(pango_layout_new(context));
    PangoFontDescription* description = pango_faces::describe(context, face);
    pango_layout_set_font_description(out.layout.get(), description);
    pango_font_description_free(description);
    const std::string text = valid(line);
    pango_layout_set_text(out.layout.get(), text.data(), static_cast<int>(text.size()));
    PangoRectangle logical{};
    pango_layout_get_extents(out.layout.get(), &out.ink, &logical);
    out.width = static_cast<double>(logical.width) / PANGO_SCALE;
    out.top =
        atlasAscent(face) - static_cast<double>(pango_layout_get_baseline(out.layout.get())) / PANGO_SCALE;
    return out;
}

// Each line of `text` (split at '\n', as the atlas splits it) with its index.
template <class F>
void eachLine(std::string_view text, F&& f) {
    std::size_t index = 0;
    for (std::size_t at = 0; at <= text.size(); ++index) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        f(text.substr(at, end - at), index);
        at = end + 1;
    }
}

// What a shaped line's measure and picture depend on: the family Pango sets, the size and where the atlas
// puts the baseline (a font pointer alone could name another atlas's face later).
std::string faceKey(const FontFace& face) {
    bool light = false;
    std::string key = pango_faces::familyOf(face, &light);
    key.push_back(light ? '\1' : '\0');
    const float values[] = {face.size, static_cast<float>(atlasAscent(face))};
    key.append(reinterpret_cast<const char*>(values), sizeof values);
    return key;
}

}  // namespace

ImVec2 measure(const FontFace& face, std::string_view text) {
    // Views measure the same texts every frame (and cutting measures each candidate): the widths are
    // kept, and all of them forgotten at once when there are many.
    static std::mutex mutex;
    static std::unordered_map<std::string, float> widths;
    std::string key = faceKey(face);
    key.append(text);
    float width = 0;
    {
        const std::lock_guard lock(mutex);
        if (const auto found = widths.find(key); found != widths.end())
            width = found->second;
        else
            width = -1;
    }
    std::size_t lines = 0;
    eachLine(text, [&](std::string_view, std::size_t) { ++lines; });
    if (width < 0) {
        width = 0;
        eachLine(text, [&](std::string_view line, std::size_t) {
            if (!line.empty()) width = std::max(width, static_cast<float>(layOut(face, line).width));
        });
        const std::lock_guard lock(mutex);
        if (widths.size() >= 8192) widths.clear();
        widths.emplace(std::move(key), width);
    }
    return {width, face.size * static_cast<float>(lines)};
}

void draw(ImDrawList* list, const FontFace& face, ImVec2 topLeft, std::string_view text, const RGB& colour,
          double opacity) {
    KitContext* kit = currentKitContext();
    if (!list || !kit || !(opacity > 0)) return;
    const float scale =
        ImGui::GetCurrentContext() ? std::max(ImGui::GetIO().DisplayFramebufferScale.x, 1.0f) : 1;
    const ImVec2 start{std::floor(topLeft.x), std::floor(topLeft.y)};
    const auto alpha = static_cast<int>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255));
    eachLine(text, [&](std::string_view line, std::size_t index) {
        if (line.empty()) return;
        const TextPictures::Picture* picture =
            TextPictures::of(*kit).picture(face, line, colour, scale, kit->frame());
        if (!picture) return;
        const ImVec2 min{start.x + picture->offset.x,
                         start.y + face.size * static_cast<float>(index) + picture->offset.y};
        list->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(picture->texture->id())),
                       min, {min.x + picture->size.x, min.y + picture->size.y}, {0, 0}, {1, 1},
                       IM_COL32(255, 255, 255, alpha));
    });
}

void paint(cairo_t* cr, const FontFace& face, ImVec2 topLeft, std::string_view text, const RGB& colour,
           double opacity) {
    const double x = std::floor(topLeft.x), y = std::floor(topLeft.y);
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_set_source_rgba(cr, std::clamp(colour.r, 0.0, 1.0), std::clamp(colour.g, 0.0, 1.0),
                          std::clamp(colour.b, 0.0, 1.0), std::clamp(opacity, 0.0, 1.0));
    eachLine(text, [&](std::string_view line, std::size_t index) {
        if (line.empty()) return;
        const Line laid = layOut(face, line);
        cairo_move_to(cr, x, y + face.size * static_cast<double>(index) + laid.top);
        pango_cairo_show_layout(cr, laid.layout.get());
    });
    cairo_restore(cr);
}

}  // namespace shaped_text

namespace {
std::unordered_map<const KitContext*, std::unique_ptr<TextPictures>>& allPictures() {
    static std::unordered_map<const KitContext*, std::unique_ptr<TextPictures>> all;
    return all;
}
}  // namespace

TextPictures& TextPictures::of(const KitContext& kit) {
    std::unique_ptr<TextPictures>& pictures = allPictures()[&kit];
    if (!pictures) pictures = std::make_unique<TextPictures>();
    return *pictures;
}

void TextPictures::drop(const KitContext& kit) { allPictures().erase(&kit); }

TextPictures::TextPictures() = default;
TextPictures::~TextPictures() = default;

const TextPictures::Picture* TextPictures::picture(const FontFace& face, std::string_view line,
                                                   const RGB& colour, float scale, std::uint64_t frame) {
    // The colour goes into the picture (a colour emoji keeps its own), to 8 bits a channel.
    std::string key = shaped_text::faceKey(face);
    std::array<std::uint8_t, 3> bytes{};
    for (std::size_t i = 0; i < 3; ++i) {
        bytes[i] = static_cast<std::uint8_t>(
            std::lround(std::clamp(std::array{colour.r, colour.g, colour.b}[i], 0.0, 1.0) * 255));
        key.push_back(static_cast<char>(bytes[i]));
    }
    key.append(reinterpret_cast<const char*>(&scale), sizeof scale);
    key.append(line);
    if (const auto found = m_pictures.find(key); found != m_pictures.end()) {
        found->second.lastFrame = frame;
        return &found->second;
    }
    if (glGetString(GL_VERSION) == nullptr) return nullptr;  // no GL context: nothing can be drawn
    const shaped_text::Line laid = shaped_text::layOut(face, line);
    // The ink's box in pixels from the line's top left, a pixel wider each way for the antialiasing.
    const double inkLeft = static_cast<double>(laid.ink.x) / PANGO_SCALE;
    const double inkTop = laid.top + static_cast<double>(laid.ink.y) / PANGO_SCALE;
    const int x0 = static_cast<int>(std::floor(inkLeft * scale)) - 1;
    const int y0 = static_cast<int>(std::floor(inkTop * scale)) - 1;
    const int x1 =
        static_cast<int>(std::ceil((inkLeft + static_cast<double>(laid.ink.width) / PANGO_SCALE) * scale)) +
        1;
    const int y1 =
        static_cast<int>(std::ceil((inkTop + static_cast<double>(laid.ink.height) / PANGO_SCALE) * scale)) +
        1;
    if (laid.ink.width <= 0 || laid.ink.height <= 0 || x1 <= x0 || y1 <= y0) return nullptr;
    const int width = x1 - x0, height = y1 - y0;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_translate(cr, -x0, -y0);
    cairo_scale(cr, scale, scale);
    cairo_set_source_rgb(cr, bytes[0] / 255.0, bytes[1] / 255.0, bytes[2] / 255.0);
    cairo_move_to(cr, 0, laid.top);
    pango_cairo_show_layout(cr, laid.layout.get());
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    // Cairo's premultiplied native-endian words to the straight RGBA the draw list blends, top row first.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint32_t p = 0;
            std::memcpy(
                &p, data + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x) * 4, 4);
            const unsigned a = p >> 24;
            std::uint8_t* out = rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                               static_cast<std::size_t>(x)) *
                                                  4;
            // A clear pixel keeps the text's colour, so filtering at the ink's edge does not darken it.
            const auto straight = [a](unsigned c, std::uint8_t clear) {
                return a == 0 ? clear : static_cast<std::uint8_t>(std::min(255u, (c * 255 + a / 2) / a));
            };
            out[0] = straight((p >> 16) & 0xFF, bytes[0]);
            out[1] = straight((p >> 8) & 0xFF, bytes[1]);
            out[2] = straight(p & 0xFF, bytes[2]);
            out[3] = static_cast<std::uint8_t>(a);
        }
    cairo_surface_destroy(surface);
    Picture made;
    made.texture = std::make_unique<gl::Texture>(width, height, gl::TextureFormat::rgba8);
    made.texture->upload(rgba.data());   // rows from the top: texture coordinate 0 is the top
    gl::markSteady(made.texture->id());  // written once: a window redrawing only what changed keeps it
    made.offset = {static_cast<float>(x0) / scale, static_cast<float>(y0) / scale};
    made.size = {static_cast<float>(width) / scale, static_cast<float>(height) / scale};
    made.lastFrame = frame;
    ++m_made;
    return &m_pictures.emplace(std::move(key), std::move(made)).first->second;
}

void TextPictures::forget(std::uint64_t frame) {
    std::erase_if(m_pictures,
                  [frame](const auto& entry) { return entry.second.lastFrame + kForgetFrames <= frame; });
}

}  // namespace tessaron
