// The setting rows of the media layer card and the mix card: `labelledRow`, a row's label (read against
// the card's RowFocus) and its control side by side, 30 points high; and, for the mix card, a media
// layer's Blend row (three modes inline, the rest behind "More ›"), its Mix row (a dot slider that shows
// the music's push while the mix moves with it, a typed percentage and the diamond that lets the music
// move it) and, while the music moves it, the Moves with row. The rows keep nothing: every change is an
// undoable edit of the layer through the model. Main thread, inside an ImGui frame.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "model/layer_enums.h"
#include "model/media_layer.h"
#include "stage/live_engine.h"

namespace tessaron {

class AppModel;

// Draws `title`'s label at the cursor and `control` after it, both centred in a row 30 points high
// across the width available; `id` names the row.
void labelledRow(const char* id, const std::string& title, const std::function<void()>& control);

struct BlendMixRows {
    static constexpr const char* kMixHelp = "How much of this layer shows";

    // The mix as the music moves it: mix + push × the pulse's punch level, held to 0…1; none while the
    // mix does not move with the music.
    static std::optional<double> liveMix(const MediaLayer& layer, const LiveEngine::Frame& frame);
    // "57%" for 0.574: the nearest whole percent, halves away from zero.
    static std::string mixText(double mix);
    // The diamond's help: "Mix moves with Beat. Click to hold it still." or an offer to move it.
    static std::string diamondHelp(const MediaLayer& layer);
    // The name a drag of the layer's mix holds its card's row under: "Mix " and the layer's id.
    static std::string heldTitle(const MediaLayer& layer);

    // Draws the layer's rows one under another from the cursor, 4 points apart.
    static void show(AppModel& model, const MediaLayer& layer);
};

}  // namespace tessaron
