// `StageView`: the stage column of the main window. A row of chips above the stage (the song chip at the
// left; the layer, stage and media chips at the right), the stage's place (`StageCanvas`, whose bounds
// the root view fits the stage into), and, out of Live mode, a row below with the chain label, the
// message, the notice with its undo key and countdown (or the saving mark), the scene keys and the pin
// key. `StageVeil` is the dark cover the stage layer lays over the picture for blackout and the Live
// mode master. The chips and the chain label come from other views and enter through `Chips`. Main
// thread, inside a kit frame.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tessaron {

class AppModel;
struct FontFace;
struct Stack;
struct LayerRef;
struct MediaLayer;

// Screen rectangles in points.
struct StageBox {
    ImVec2 min;
    ImVec2 max;
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
};

class StageView {
public:
    static constexpr float kPadding = 28;      // above, and below out of Live mode
    static constexpr float kSpacing = 16;      // between the rows and the stage's place
    static constexpr float kRowHeight = 28;    // the chip row and the lower row
    static constexpr float kChipSpacing = 28;  // between chips
    static constexpr float kLowerSpacing = 8;  // between the lower row's parts
    static constexpr double kNoticeLife = 6;   // seconds: a notice's life in the model

    // Views of other parts of the window, each drawn at the cursor; `width` answers its width in points
    // before it is drawn (so that the row can end at the right). Absent ones take no room.
    struct Slot {
        std::function<float()> width;
        std::function<void()> show;
    };
    struct Chips {
        Slot song, layer, stage, media, chainLabel;
        std::function<float(const MediaLayer&)> layerMediaWidth;
        std::function<void(const MediaLayer&)> layerMedia;  // the chip of a shown picture layer
    };
    Chips chips;

    // Where the column's parts lie in `slot`.
    struct Layout {
        StageBox chipRow;
        StageBox canvas;
        std::optional<StageBox> lowerRow;  // none in Live mode
    };
    static Layout layout(StageBox slot, bool liveMode);

    // What fills the chip row's media slot.
    enum class MediaSlot { none, mediaChip, layerMediaChip };
    struct ChipRow {
        bool layerChip = false;
        MediaSlot media = MediaSlot::none;
        std::optional<std::size_t> layerIndex;  // the shown picture layer, for layerMediaChip
    };
    static ChipRow chipRow(const Stack& stack, const LayerRef& shown);

    // The lower row's notice slot: the notice group wins over the saving mark.
    enum class NoticeSlot { none, notice, saving };
    static NoticeSlot noticeSlot(const AppModel& model);
    // "Saving into scene n" for slot index `slot`.
    static std::string savingText(std::int64_t slot);
    // Whether the stage's place is published: not while the export is being set up.
    static bool publishesAnchor(const AppModel& model);

    // `text` in lines of at most `width` points of `face`, broken at spaces, at most `most` lines: the
    // last one, and any single word too long for a line, cut with "…" at its end.
    static std::vector<std::string> messageLines(const FontFace& face, const std::string& text, float width,
                                                 int most);

    // Where the chips at the chip row's right end (layer, stage, media) were drawn in this frame or the
    // one before; none when none were. For notes that keep clear of them.
    static std::optional<StageBox> rightChips();

    // Draws the column over `slot`; answers the stage canvas's bounds, or none during export setup.
    std::optional<StageBox> show(AppModel& model, StageBox slot);

    // What the last frame drew, for tests.
    struct Drawn {
        Layout layout;
        ChipRow chips;
        NoticeSlot notice = NoticeSlot::none;
        bool message = false;
        bool messageTip = false;                // the cut message shown whole under the pointer
        std::vector<std::string> messageLines;  // as drawn, top first
        bool countdown = false;
        std::optional<StageBox> sceneKeys;
        std::optional<StageBox> pinKey;
    };
    const Drawn& drawn() const { return m_drawn; }

private:
    void drawChipRow(AppModel& model, StageBox row);
    void drawLowerRow(AppModel& model, StageBox row);

    Drawn m_drawn;
};

struct StageVeil {
    // 1 in blackout; 1 − master in Live mode; else 0.
    static double opacity(bool blackout, bool liveMode, double liveMaster);
    // Covers `box` in the theme's stage colour at the model's opacity, easing on the tap spring when
    // blackout changes; takes no pointer.
    static void draw(const AppModel& model, StageBox box, float corner = 0);
};

}  // namespace tessaron
