// The bar is laid out by hand: the right group is placed against the right edge at the width it took
// last frame (measured again as it draws), and the left column takes what is left, less the 24-point
// gap; the song text is cut at its tail to fit. Animated values live in the bar's kit state.
#include "chrome/header_view.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "app/app_model.h"
#include "cards/live_dots.h"
#include "chrome/icon_key.h"
#include "chrome/live_note.h"
#include "chrome/tempo_controls.h"
#include "chrome/tempo_dial.h"
#include "chrome/tempo_number.h"
#include "chrome/theme_select.h"
#include "chrome/update_badge.h"
#include "export_sheet/export_chip.h"
#include "kit/colour.h"
#include "kit/dot_glyph_views.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/panel_keys.h"
#include "kit/shaped_text.h"
#include "kit/spring.h"
#include "kit/text_direction.h"
#include "onboarding/discover_chip.h"
#include "platform/core/uuid.h"
#include "platform/gl/current_context.h"
#include "platform/gl/texture.h"

namespace tessaron {

namespace {

constexpr float kGap = 24;           // least room between the left column and the right group
constexpr float kGroupSpacing = 24;  // between the right group's children
constexpr float kHeaderViewKeySpacing = 10;
constexpr float kTitleSpacing = 10;
constexpr float kColumnSpacing = 3;
constexpr float kSongSpacing = 8;
constexpr float kTempoPairSpacing = 10;   // between the tempo dial and the number
constexpr float kTempoGroupSpacing = 14;  // between the number and the tempo keys
constexpr float kArtwork = 18;
constexpr float kArtworkRadius = 2;
constexpr float kSlide = 3;  // points a new song line slides up by
constexpr double kHeaderViewTooltipDelay = 0.5;

std::optional<HeaderView::Layout>& recorded() {
    static std::optional<HeaderView::Layout> layout;
    return layout;
}

DotIcon icon(const DotIcon::Rows& rows) { return DotIcon::fromRows(rows); }

struct HeaderState {
    ShownTempo tempo;
    bool lit = false;
    Uuid token = Uuid::random();
    std::int64_t touches = 0;
    // The song line: the text on show, the one leaving, and how far the new one has come in (0…1).
    std::string song;
    std::string leaving;
    Animated arrival{1};
    Animated textX{0};  // the song text's left edge past the dot and the artwork
    Animated dot{0};    // the listening dot's opacity
    Animated tempoOpacity{1};
    Animated tempoShown{0};  // the tempo group fading in and out
    double tempoBPM = 0;     // the tempo the group shows, kept while it fades out
    Animated library{0};     // the library key's opacity
    float rightWidth = 0;
    float trayHeight = 0;
    // The artwork on show (kept while it fades out) and its texture, made once for that picture.
    std::shared_ptr<const MusicRemote::Picture> artwork;
    std::unique_ptr<gl::Texture> artworkTexture;
    Animated artworkShown{0};  // its opacity
    int artworkUploads = 0;
};

// The pixels to upload for a picture: premultiplied, as the painter draws textures, and averaged down
// box by box so that its shorter side is at most `shortSide` pixels (an 18-point frame at up to three
// pixels a point), which keeps a large cover smooth when drawn that small.
struct Shrunk {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};
Shrunk shrunkPremultiplied(const MusicRemote::Picture& picture, int shortSide = 54) {
    const int w = picture.width, h = picture.height;
    const double k = std::min(1.0, static_cast<double>(shortSide) / std::min(w, h));
    Shrunk out{std::max(1, static_cast<int>(std::lround(w * k))),
               std::max(1, static_cast<int>(std::lround(h * k))),
               {}};
    out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    for (int ty = 0; ty < out.height; ++ty) {
        const int y0 = ty * h / out.height, y1 = std::max(y0 + 1, (ty + 1) * h / out.height);
        for (int tx = 0; tx < out.width; ++tx) {
            const int x0 = tx * w / out.width, x1 = std::max(x0 + 1, (tx + 1) * w / out.width);
            std::uint64_t sum[4] = {0, 0, 0, 0};
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const std::uint8_t* p = &picture.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
                    for (int c = 0; c < 3; ++c) sum[c] += static_cast<std::uint64_t>(p[c]) * p[3];
                    sum[3] += p[3];
                }
            const std::uint64_t n = static_cast<std::uint64_t>(x1 - x0) * (y1 - y0);
            std::uint8_t* q = &out.rgba[(static_cast<std::size_t>(ty) * out.width + tx) * 4];
            for (int c = 0; c < 3; ++c) q[c] = static_cast<std::uint8_t>((sum[c] + n * 127) / (n * 255));
            q[3] = static_cast<std::uint8_t>((sum[3] + n / 2) / n);
        }
    }
    return out;
}

bool drawable(const MusicRemote::Picture& picture) {
    return picture.width > 0 && picture.height > 0 &&
           picture.rgba.size() >= static_cast<std::size_t>(picture.width) * picture.height * 4;
}

// A `side`-point square at `at` with corners of `radius`, as a polygon whose every point takes the UV of
// its place in the square; the picture (width × height) fills the square, its longer side cut evenly.
void roundedFill(ImVec2 at, float side, float radius, int width, int height, std::vector<ImVec2>& points,
                 std::vector<ImVec2>& uvs) {
    const double have = static_cast<double>(width) / height;
    float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
    if (have > 1) {
        u0 = static_cast<float>((1 - 1 / have) / 2);
        u1 = 1 - u0;
    } else {
        v0 = static_cast<float>((1 - have) / 2);
        v1 = 1 - v0;
    }
    const ImVec2 end{at.x + side, at.y + side};
    const ImVec2 centres[] = {{end.x - radius, at.y + radius},
                              {end.x - radius, end.y - radius},
                              {at.x + radius, end.y - radius},
                              {at.x + radius, at.y + radius}};
    constexpr int kSteps = 3;
    for (int corner = 0; corner < 4; ++corner) {
        for (int i = 0; i <= kSteps; ++i) {
            const double angle = (corner - 1 + static_cast<double>(i) / kSteps) * M_PI / 2;
            const ImVec2 p{centres[corner].x + radius * static_cast<float>(std::cos(angle)),
                           centres[corner].y + radius * static_cast<float>(std::sin(angle))};
            points.push_back(p);
            uvs.push_back({u0 + (u1 - u0) * (p.x - at.x) / side, v0 + (v1 - v0) * (p.y - at.y) / side});
        }
    }
}

void headerViewHelpTip(const std::string& help) {
    if (!help.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled) &&
        ImGui::GetCurrentContext()->HoveredIdTimer >= kHeaderViewTooltipDelay)
        showTooltip(help);
}

// Steps `value` towards `target` on `spring`; `jump` puts it there at once.
void headerViewFollow(Animated& value, double target, Spring spring, bool jump, double dt) {
    if (jump) {
        value.jump(target);
    } else if (value.target() != target) {
        value.animate(target, spring);
    }
    value.step(dt);
}

}  // namespace

// [SECTION] The shown tempo

void ShownTempo::follow(std::optional<double> bpm, bool songCurrent, bool listening, bool analyzing) {
    if (!m_started) {
        m_started = true;
        value = bpm;
    } else if (listening != m_listening) {
        if (bpm) {
            value = bpm;
        } else if (!(m_listening && !listening && songCurrent)) {
            value.reset();
        }
    } else {
        if (bpm != m_bpm && bpm) value = bpm;
        // A song found to have no tempo, or one whose fixed tempo was taken away, shows none.
        const bool analysisEnded = m_analyzing && !analyzing;
        const bool becameUnknown = m_bpm && !bpm && !analyzing;
        if (!bpm && !listening && (analysisEnded || becameUnknown)) value.reset();
        if (m_songCurrent && !songCurrent && !listening) value.reset();
    }
    m_bpm = bpm;
    m_songCurrent = songCurrent;
    m_listening = listening;
    m_analyzing = analyzing;
}

// [SECTION] Icons

const DotIcon& HeaderView::panelIcon() {
    static const DotIcon made =
        icon({"XXXXXXX", "X...XXX", "X...X.X", "X...XXX", "X...X.X", "X...XXX", "XXXXXXX"});
    return made;
}
const DotIcon& HeaderView::liveIcon() {
    static const DotIcon made =
        icon({"XXXXXXX", "X.....X", "XXXXXXX", ".......", "X.X.X.X", ".......", "X.X.X.X"});
    return made;
}
const DotIcon& HeaderView::miniIcon() {
    static const DotIcon made =
        icon({"XXXXXXX", "X.....X", "X.....X", "XXXXXXX", "X.X.X.X", "XXXXXXX", "......."});
    return made;
}
const DotIcon& HeaderView::expandIcon() {
    static const DotIcon made =
        icon({"XXX.XXX", "XX...XX", "X.....X", ".......", "X.....X", "XX...XX", "XXX.XXX"});
    return made;
}
const DotIcon& HeaderView::collapseIcon() {
    static const DotIcon made =
        icon({"..X.X..", "..X.X..", "XXX.XXX", ".......", "XXX.XXX", "..X.X..", "..X.X.."});
    return made;
}
const DotIcon& HeaderView::libraryIcon() {
    static const DotIcon made = [] {
        const DotIcon::Rows first{".......", "XX.....", "XX.XX..", "XX.XX.X",
                                  "XX.XX.X", "XX.XX.X", "XXXXXXX"};
        const DotIcon::Rows rest{".......", "XX.XX..", "XX.XX..", "XX.XX.X", "XX.XX.X", "XX....X", "XXXXXXX"};
        return DotIcon::fromFrames({first, rest, rest, rest});
    }();
    return made;
}
const DotIcon& HeaderView::settingsIcon() {
    static const DotIcon made = [] {
        const DotIcon::Rows second{".X...X.", ".X...X.", "XXX.XXX", ".X...X.",
                                   ".X...X.", ".X...X.", ".X...X."};
        return DotIcon::fromFrames(
            {{".X...X.", ".X..XXX", ".X...X.", "XXX..X.", ".X...X.", ".X...X.", ".X...X."},
             second,
             {".X...X.", "XXX..X.", ".X...X.", ".X..XXX", ".X...X.", ".X...X.", ".X...X."},
             second});
    }();
    return made;
}

// [SECTION] Reads and sizes

HeaderView::Reads& HeaderView::reads() {
    static Reads reads{
        .hasExportActivity = [](const AppModel& model) { return model.hasExportActivity(); },
    };
    return reads;
}

float HeaderView::height() {
    const float left = Font::ui17().measure("Tessaron").y + kColumnSpacing +
                       std::max(Font::glyphic17().measure("Tessaron").y, kArtwork);
    return kTop + std::max(left, IconKey::size().y) + kBottom;
}

std::optional<HeaderView::Layout> HeaderView::lastLayout() { return recorded(); }

std::string cutTail(const std::string& text, float width,
                    const std::function<float(const std::string&)>& measure) {
    if (measure(text) <= width) return text;
    static const std::string kEllipsis = "\u2026";
    std::size_t end = text.size();
    while (end > 0) {
        do {
            --end;
        } while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80);
        std::string cut = text.substr(0, end);
        while (!cut.empty() && cut.back() == ' ') cut.pop_back();
        cut += kEllipsis;
        if (measure(cut) <= width) return cut;
    }
    return measure(kEllipsis) <= width ? kEllipsis : std::string();
}

// [SECTION] The bar

void HeaderView::show(AppModel& model, float width) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const bool motion = !kit.reduceMotion();
    const double dt = kit.deltaTime();
    ImGui::PushID("##header");
    const ImGuiID key = ImGui::GetID("##bar");
    bool appeared = false;
    HeaderState& state = kit.state<HeaderState>(key, &appeared);
    Painter painter = Painter::window();
    Layout layout;

    // What the bar derives.
    const auto& playlist = model.playlist.get();
    const std::int64_t index = model.index.get();
    const bool songCurrent = index >= 0 && index < static_cast<std::int64_t>(playlist.size());
    const bool listening = model.listening.get();
    const bool liveOn = model.liveMode.get() && !model.liveLeaving.get();
    const bool exportShows = model.exportStage.get().has_value();
    const bool libraryEmpty = model.exportShelf.get().empty();
    const std::optional<std::string> title = model.playingTitle();
    const std::optional<std::string> credit = model.songCredit();
    const std::string songText = title.value_or("") + credit.value_or("");

    // The shown tempo and its light.
    state.tempo.follow(model.currentBPM(), songCurrent, listening, model.analyzing.get());
    const std::int64_t touches = model.tempoTouches.get();
    if (appeared) {
        state.touches = touches;
    } else if (touches != state.touches) {
        state.touches = touches;
        const Uuid token = Uuid::random();
        state.token = token;
        state.lit = true;
        kit.after(key, kTempoLight, [&state, token] {
            if (state.token == token) state.lit = false;
        });
    }

    // The song line's transition.
    if (appeared) {
        state.song = songText;
    } else if (songText != state.song) {
        state.leaving = state.song;
        state.song = songText;
        state.arrival.jump(0);
        state.arrival.animate(1, Animation::uiSpring);
    }
    state.arrival.step(dt);
    if (!state.arrival.moving()) state.leaving.clear();

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float top = origin.y + kTop;
    const float right = origin.x + width;

    // The right group, against the right edge at last frame's width.
    const float rightLeft = right - state.rightWidth;
    float x = rightLeft;
    const float keyHeight = IconKey::size().y;
    const float groupHeight = std::max(keyHeight, state.trayHeight);
    auto centred = [&](float h) { return top + (groupHeight - h) / 2; };
    auto centre = [] {
        const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        return ImVec2{(min.x + max.x) / 2, (min.y + max.y) / 2};
    };
    if (reads().hasExportActivity && reads().hasExportActivity(model)) {
        // The export chip, first in the group, while exports go on behind a closed card.
        const ExportChip chip{model};
        const ImVec2 chipSize = chip.size();
        ImGui::SetCursorScreenPos({x, centred(chipSize.y)});
        chip.show("##export chip");
        layout.keys["export"] = centre();
        x += chipSize.x + kGroupSpacing;
    } else {
        ExportChip::putAway();
    }
    headerViewFollow(state.tempoOpacity, model.analyzing.get() ? 0.45 : 1, Animation::uiSpring, appeared, dt);
    headerViewFollow(state.tempoShown, state.tempo.value ? 1 : 0, Animation::uiSpring, appeared, dt);
    if (state.tempo.value) state.tempoBPM = *state.tempo.value;
    if (state.tempoShown.value() > 0.01) {
        // The tempo group: dial and number, then the nudge and tap keys; it fades in and out.
        const double shown = std::clamp(state.tempoShown.value(), 0.0, 1.0);
        ImGui::PushStyleVar(ImGuiStyleVar_Alpha,
                            ImGui::GetStyle().Alpha * static_cast<float>(state.tempoOpacity.value() * shown));
        const float groupLeft = x;
        const float dial = TempoDial::kSize + Knob::kMargin;
        ImGui::SetCursorScreenPos({x, centred(dial)});
        TempoDial{.bpm = state.tempoBPM}.show(model, "##dial");
        layout.tempoDialMin = ImGui::GetItemRectMin();
        layout.tempoDialMax = ImGui::GetItemRectMax();
        x += dial + kTempoPairSpacing;
        const ImVec2 number = TempoNumber::size();
        ImGui::SetCursorScreenPos({x, centred(number.y)});
        TempoNumber{.bpm = state.tempoBPM, .lit = state.lit}.show(model, "##number");
        layout.tempoNumberMin = {x, centred(number.y)};
        x += number.x + kTempoGroupSpacing;
        ImGui::SetCursorScreenPos({x, centred(TempoControls::kKey)});
        TempoControls{}.show(model, "##tempoKeys");
        x += TempoControls::size().x;
        ImGui::PopStyleVar();
        x = groupLeft + (x - groupLeft + kGroupSpacing) * static_cast<float>(shown);
    }
    layout.shownBPM = state.tempo.value;
    layout.tempoLit = state.lit;
    layout.tempoOpacity = state.tempoOpacity.value();

    // The keys.
    ImGui::BeginDisabled(exportShows);
    ImGui::SetCursorScreenPos({x, centred(state.trayHeight)});
    // The Panel key is lit only while the panel shows; chosen while it is hidden, it brings it back.
    enum TrayKey { noKey, panelKey, liveKey };
    KeyTray<TrayKey>{
        .items = {{panelKey, "Panel", &panelIcon(), "Back to the panel: the stage and its cards (Esc)"},
                  {liveKey, "Live", &liveIcon(), "Play the stage from a controller (Alt+Shift+L)"}},
        .selection = liveOn                    ? liveKey
                     : model.panelHidden.get() ? noKey
                                               : panelKey,
        .lamp = liveOn,
        .onSelect =
            [&model](const TrayKey& picked) {
                if (picked == panelKey && model.panelHidden.get()) model.setPanelHidden(false);
                model.services().setLiveMode(model, picked == liveKey);
            },
    }
        .show("##tray");
    ImGui::EndDisabled();
    layout.trayMin = ImGui::GetItemRectMin();
    layout.trayMax = ImGui::GetItemRectMax();
    state.trayHeight = layout.trayMax.y - layout.trayMin.y;
    {
        // The tray's two keys sit 3 points in from its edges and apart, each its icon, 7 points and its
        // title, padded 10 at the sides.
        const float panelWidth = DotIconView::kSize + 7 + Font::ui15().measure("Panel").x + 20;
        const float trayMiddle = (layout.trayMin.y + layout.trayMax.y) / 2;
        layout.keys["panel"] = {layout.trayMin.x + 3 + panelWidth / 2, trayMiddle};
        layout.keys["live"] = {layout.trayMin.x + 3 + panelWidth + 3 + 12, trayMiddle};
    }
    x = layout.trayMax.x + kHeaderViewKeySpacing;
    if (model.liveIntro.get() && liveOn) LiveNote::present(model, layout.trayMin, layout.trayMax);

    ImGui::SetCursorScreenPos({x, centred(keyHeight)});
    IconKey{&miniIcon(), "Mini player",
            "A small floating player: the stage, the readout and the keys (Alt+Shift+M)",
            [&model] { model.setMini(true); }}
        .show("##mini");
    layout.keys["mini"] = centre();
    x += IconKey::size().x + kHeaderViewKeySpacing;
    const bool expanded = model.expanded.get();
    ImGui::SetCursorScreenPos({x, centred(keyHeight)});
    IconKey{expanded ? &collapseIcon() : &expandIcon(), expanded ? "Collapse the stage" : "Expand the stage",
            expanded ? "Back to the window (Ctrl+E)" : "Give the stage the whole window (Ctrl+E)",
            [&model, expanded] { model.setExpanded(!expanded); }}
        .show("##expand");
    layout.keys["expand"] = centre();
    x += IconKey::size().x + kHeaderViewKeySpacing;
    ImGui::SetCursorScreenPos({x, centred(ThemeSelect::height())});
    ThemeSelect{}.show(model, "##palette");
    layout.keys["palette"] = centre();
    x = ImGui::GetItemRectMax().x + kHeaderViewKeySpacing;

    headerViewFollow(state.library, libraryEmpty ? 0 : 1, Animation::uiSpring, appeared, dt);
    if (state.library.value() > 0.01) {
        ImGui::PushStyleVar(ImGuiStyleVar_Alpha,
                            ImGui::GetStyle().Alpha * static_cast<float>(state.library.value()));
        ImGui::BeginDisabled(exportShows || libraryEmpty);
        ImGui::SetCursorScreenPos({x, centred(keyHeight)});
        IconKey{&libraryIcon(), "Library", "Every video you've saved (Ctrl+Alt+E)",
                [&model] { model.services().toggleExportsShelf(model); }}
            .show("##library");
        if (!libraryEmpty) layout.keys["library"] = centre();
        ImGui::EndDisabled();
        ImGui::PopStyleVar();
        x += (IconKey::size().x + kHeaderViewKeySpacing) *
             static_cast<float>(std::min(1.0, state.library.value()));
    }
    ImGui::BeginDisabled(exportShows);
    ImGui::SetCursorScreenPos({x, centred(keyHeight)});
    IconKey{&settingsIcon(), "Settings", "Settings (Ctrl+,)", [&model] { model.openSettings(std::nullopt); }}
        .show("##settings");
    layout.keys["settings"] = centre();
    ImGui::EndDisabled();
    x += IconKey::size().x;
    state.rightWidth = x - rightLeft;
    layout.rightMin = {rightLeft, top};
    layout.rightMax = {x, top + groupHeight};

    // The left column.
    const float leftRight = std::max(origin.x, right - state.rightWidth - kGap);
    layout.leftMin = {origin.x, top};
    ImGui::PushClipRect({origin.x, origin.y}, {leftRight, origin.y + height()}, true);
    const FontFace body = Font::ui17();
    const ImVec2 name = body.measure("Tessaron");
    painter.text(body, {origin.x, top}, "Tessaron", theme.ink);
    ImGui::SetCursorScreenPos({origin.x + name.x + kTitleSpacing, top});
    UpdateBadge{.updater = updater}.show(model, name.y, "##badge");
    // Discover's chip follows the badge (or the name, while no update waits).
    const std::optional<UpdateBadge::Shown> badge = UpdateBadge::shown("##badge");
    ImGui::SetCursorScreenPos(
        {badge ? badge->max.x + kTitleSpacing : origin.x + name.x + kTitleSpacing, top});
    DiscoverChip{.discovery = DiscoverChip::source(), .updater = updater}.show(model, name.y, "##discover");

    // The song line.
    const FontFace face = Font::glyphic17();
    const float lineTop = top + name.y + kColumnSpacing;
    const float lineHeight = std::max(face.measure("Tessaron").y, kArtwork);
    float leading = 0;
    headerViewFollow(state.dot, listening ? (model.listenSounding() ? 1 : 0.35) : 0, Animation::uiSpring,
                     appeared, dt);
    if (state.dot.value() > 0.01) {
        ImGui::PushStyleVar(ImGuiStyleVar_Alpha,
                            ImGui::GetStyle().Alpha * static_cast<float>(state.dot.value()));
        ImGui::SetCursorScreenPos({origin.x, lineTop + (lineHeight - LivePulseDot::kSize) / 2});
        LivePulseDot{.pulse = Pulse::beat}.show();
        ImGui::PopStyleVar();
        headerViewHelpTip("Listening to " + model.services().heardDescription(model));
        layout.dotShown = true;
        layout.dotOpacity = state.dot.value();
    }
    if (listening) leading += LivePulseDot::kSize + kSongSpacing;
    // The artwork: a new picture replaces the texture of the old one; a picture that goes stays on show
    // while it fades out, and its texture goes with it.
    const std::shared_ptr<const MusicRemote::Picture> heard = model.listenArtwork();
    const bool artworkHeard = heard && drawable(*heard);
    if (artworkHeard && heard != state.artwork) {
        state.artwork = heard;
        state.artworkTexture.reset();
    }
    headerViewFollow(state.artworkShown, artworkHeard ? 1 : 0, Animation::uiSpring, appeared, dt);
    if (!artworkHeard && state.artworkShown.value() <= 0.01) {
        state.artwork.reset();
        state.artworkTexture.reset();
    }
    if (state.artwork && !state.artworkTexture && gl::hasCurrentContext()) {
        const Shrunk pixels = shrunkPremultiplied(*state.artwork);
        state.artworkTexture =
            std::make_unique<gl::Texture>(pixels.width, pixels.height, gl::TextureFormat::rgba8);
        state.artworkTexture->upload(pixels.rgba.data());
        ++state.artworkUploads;
    }
    layout.artworkUploads = state.artworkUploads;
    if (state.artwork && state.artworkShown.value() > 0.01) {
        const ImVec2 at{origin.x + leading, lineTop + (lineHeight - kArtwork) / 2};
        std::vector<ImVec2> points, uvs;
        roundedFill(at, kArtwork, kArtworkRadius, state.artwork->width, state.artwork->height, points, uvs);
        const double opacity = std::clamp(state.artworkShown.value(), 0.0, 1.0);
        painter.premultipliedPolygon(state.artworkTexture ? state.artworkTexture->id() : 0, points, uvs,
                                     opacity, state.artwork.get());
        layout.artworkMin = at;
        layout.artworkMax = {at.x + kArtwork, at.y + kArtwork};
        layout.artworkOpacity = opacity;
        layout.artwork = state.artwork.get();
    }
    if (artworkHeard) leading += kArtwork + kSongSpacing;
    headerViewFollow(state.textX, leading, Animation::uiSpring, appeared, dt);

    const RGB quiet = theme.ink.movedTowards(theme.bg, 0.38);
    const RGB placeholder = theme.ink.movedTowards(theme.bg, 0.66);
    auto measure = [&face](const std::string& text) { return face.measure(text).x; };
    // Draws a song line's two runs from `at`, cut to the room left, and gives the text drawn.
    auto drawSong = [&](const std::optional<std::string>& first, const std::optional<std::string>& second,
                        ImVec2 at, double opacity) {
        const std::string head = first.value_or("Drop a song to begin");
        const std::string tail = second ? "  " + *second : std::string();
        const std::string shown = cutTail(head + tail, leftRight - at.x, measure);
        const RGB headColour = first ? theme.ink : placeholder;
        const float y = at.y + (lineHeight - face.measure(head).y) / 2;
        if (shown.size() <= head.size() || shown.compare(0, head.size(), head) != 0) {
            painter.text(face, {at.x, y}, shown, headColour, opacity);
        } else {
            // The gap is kept apart from the second run, which may run right to left; two runs that both
            // do read from the right, the first one there.
            std::string_view rest = std::string_view(shown).substr(head.size());
            const std::size_t gapEnd = std::min(rest.find_first_not_of(' '), rest.size());
            const float gap = measure(std::string(rest.substr(0, gapEnd)));
            rest.remove_prefix(gapEnd);
            const bool fromRight = runsRightToLeft(head) && runsRightToLeft(rest);
            const float restWidth = face.measure(rest).x;
            painter.text(face, {fromRight ? at.x + restWidth + gap : at.x, y}, head, headColour, opacity);
            painter.text(face, {fromRight ? at.x : at.x + measure(head) + gap, y}, rest, quiet, opacity);
        }
        return shown;
    };
    const double p = std::clamp(state.arrival.value(), 0.0, 1.0);
    const float textLeft = origin.x + static_cast<float>(state.textX.value());
    if (!state.leaving.empty() && p < 1) {
        // The old line leaves as it came: it fades and slides down. Its runs are no longer known apart.
        painter.text(face, {textLeft, lineTop + (motion ? kSlide * static_cast<float>(p) : 0)},
                     cutTail(state.leaving, leftRight - textLeft, measure), quiet, 1 - p);
    }
    const float songY = lineTop + (motion ? kSlide * static_cast<float>(1 - p) : 0);
    layout.songShown = drawSong(title, credit, {textLeft, songY}, p);
    layout.songMin = {textLeft, lineTop};
    layout.songMax = {textLeft + measure(layout.songShown), lineTop + lineHeight};
    ImGui::PopClipRect();
    layout.leftMax = {leftRight, lineTop + lineHeight};

    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy({width, height()});
    ImGui::PopID();
    recorded() = layout;
}

void HeaderView::showWindow(AppModel& model, const Updater& updater, ImVec2 topLeft, float width) {
    constexpr float kInset = 20;
    ImGui::SetNextWindowPos(topLeft);
    ImGui::SetNextWindowSize({width, height()});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, toImColour(KitContext::current().theme().bg, 1));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                   ImGuiWindowFlags_NoScrollWithMouse;
    ImGui::Begin("##header", nullptr, flags);
    ImGui::SetCursorScreenPos({topLeft.x + kInset, topLeft.y});
    HeaderView{.updater = &updater}.show(model, std::max(0.0f, width - 2 * kInset));
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
}

}  // namespace tessaron
