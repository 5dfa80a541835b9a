/*
 * Gives each thread its own unhinted Pango font map and context, built on the first request and
 * released when the thread ends.
 */
#include "tapes/pango_thread.h"

namespace tessaron {

namespace {

struct ThreadFonts {
    PangoFontMap* map = nullptr;
    PangoContext* context = nullptr;

    ThreadFonts() {
        map = pango_cairo_font_map_new();
        context = pango_font_map_create_context(map);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        // At 72 dots an inch a point equals one drawing unit, so font sizes need no conversion.
        pango_cairo_context_set_resolution(context, 72);
        pango_context_set_round_glyph_positions(context, FALSE);
    }
    ~ThreadFonts() {
        g_object_unref(context);
        g_object_unref(map);
    }
    ThreadFonts(const ThreadFonts&) = delete;
    ThreadFonts& operator=(const ThreadFonts&) = delete;
};

}  // namespace

PangoContext* pangoThreadContext() {
    // The context is borrowed: a caller must not unref it, hand it to another thread or keep it
    // past the thread's end.
    thread_local ThreadFonts fonts;
    return fonts.context;
}

}  // namespace tessaron
