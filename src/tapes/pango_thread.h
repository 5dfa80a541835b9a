// Text layout with Pango off the window: each thread lays out with a font map and context of its own
// (Pango's are not shared across threads), at 72 dots an inch, unhinted, with grey antialiasing and glyph
// positions left unrounded, so a text measures the same at every scale. The tape art and the controllers'
// printed pictures both lay out through it.
#pragma once

#include <pango/pangocairo.h>

#include <memory>

namespace tessaron {

// The calling thread's Pango context, made on the thread's first call.
PangoContext* pangoThreadContext();

struct PangoLayoutDeleter {
    void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using PangoLayoutPtr = std::unique_ptr<PangoLayout, PangoLayoutDeleter>;

}  // namespace tessaron
