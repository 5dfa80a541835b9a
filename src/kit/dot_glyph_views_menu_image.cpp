// The effect menus' pictures: each effect's first glyph frame drawn once with Cairo into a 32 × 32
// coverage mask, as the glyph would show framed 16 points square at 2 pixels a point. The mask becomes a
// white texture that ImGui's image tint colours like the menu's text, which is what a template image is.
// The cache and its textures live for the whole run; they are never freed, so nothing runs at exit
// against a GL context that has gone.
#include <cairo.h>

#include <map>

#include "kit/dot_glyph_views.h"
#include "platform/core/main_queue.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/texture.h"

namespace tessaron {

namespace {

std::optional<MenuImage> drawMenuImage(EffectKind kind) {
    constexpr int size = MenuImage::kSize;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, size, size);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return std::nullopt;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_tolerance(cr, 0.01);          // the dots are about a pixel across: flatten them closely
    cairo_set_source_rgba(cr, 0, 0, 0, 1);  // an A8 surface keeps only the coverage
    const double cell = static_cast<double>(size) / 12;
    const GlyphPicture picture = EffectGlyph::pictureAt(EffectGlyph::loop(kind), 0);
    for (int row = 0; row < 12; ++row)
        for (int column = 0; column < 12; ++column)
            if (picture[static_cast<std::size_t>(row)] >> (11 - column) & 1) {
                cairo_new_sub_path(cr);
                cairo_arc(cr, cell * (column + 0.5), cell * (row + 0.5), cell * 0.36, 0,
                          2 * 3.14159265358979323846);
            }
    cairo_fill(cr);
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    std::optional<MenuImage> image;
    if (drawn) {
        std::array<std::uint8_t, size * size> alpha{};
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                alpha[static_cast<std::size_t>(y) * size + x] =
                    data[static_cast<std::ptrdiff_t>(y) * stride + x];
        image.emplace(alpha);
    }
    cairo_surface_destroy(surface);
    return image;
}

}  // namespace

const MenuImage* EffectGlyph::menuImage(EffectKind kind) {
    TESSARON_ASSERT_MAIN();
    static auto* cache = new std::map<EffectKind, MenuImage>();  // never freed: see above
    if (const auto found = cache->find(kind); found != cache->end()) return &found->second;
    std::optional<MenuImage> made = drawMenuImage(kind);
    if (!made) return nullptr;  // tried again next time
    return &cache->emplace(kind, *made).first->second;
}

ImTextureID MenuImage::texture() const {
    if (m_texture == 0) {
        std::array<std::uint8_t, kSize * kSize * 4> rgba{};
        for (std::size_t i = 0; i < m_alpha.size(); ++i) {
            rgba[i * 4 + 0] = 255;
            rgba[i * 4 + 1] = 255;
            rgba[i * 4 + 2] = 255;
            rgba[i * 4 + 3] = m_alpha[i];
        }
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glGenTextures(1, &m_texture);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // Rows go up top first, so texture coordinate 0 is the picture's top, as ImGui's image expects.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        gl::markSteady(m_texture);  // made once, never written again
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    }
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(m_texture));
}

void MenuImage::show(float points) const {
    ImGui::Image(texture(), ImVec2(points, points), ImVec2(0, 0), ImVec2(1, 1),
                 ImGui::GetStyleColorVec4(ImGuiCol_Text));
}

void MenuImage::draw(ImDrawList& list, ImVec2 topLeft, float points, ImU32 tint) const {
    list.AddImage(texture(), topLeft, ImVec2(topLeft.x + points, topLeft.y + points), ImVec2(0, 0),
                  ImVec2(1, 1), tint);
}

}  // namespace tessaron
