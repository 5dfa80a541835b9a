// A sample tape for the tape piece tests: a song with an artist, two made shapes, four levels and a palette.
#pragma once

#include <algorithm>
#include <chrono>
#include <string>

#include "tapes/tape_facts.h"
#include "tapes/tape_painter.h"

namespace tessaron {

inline TapeFacts sampleTape() {
    using namespace std::chrono;
    TapeFacts f;
    f.id = Uuid::derived("sample tape");
    f.title = "Night Drive";
    f.artist = "Lumen Field";
    f.length = "3:25";
    f.made = {{"Reel", "1080 \u00D7 1920"}, {"Square", "1080 \u00D7 1080"}};
    f.code = "TES-012";
    f.date = sys_days{year{2025} / 12 / 12} + hours{15};
    f.colours = TapeColours::sunset();
    f.levels = {0.2, 0.9, 0.5, 0.7};
    return f;
}

// What a painter drew of one kind whose name is `what`.
inline long drawnCount(const TapePainter& p, const std::string& what) {
    return std::count_if(p.drawn().begin(), p.drawn().end(),
                         [&](const TapePainter::Drawn& d) { return d.what == what; });
}

inline const TapePainter::Drawn* drawnText(const TapePainter& p, const std::string& text) {
    for (const TapePainter::Drawn& d : p.drawn())
        if (d.kind == TapePainter::Drawn::Kind::text && d.what == text) return &d;
    return nullptr;
}

}  // namespace tessaron
