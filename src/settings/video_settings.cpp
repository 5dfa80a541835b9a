/*
 * Draws the starting choices for new videos as a line of introduction and four rows of keys. The
 * rows share one pattern: a KeyChoices gets the values, a function that titles them, the model's
 * present value as the chosen one and a callback to the model's setter, and the row then takes its
 * size and draws it. No choice is stored here, so a click shows only through what the model holds
 * when show() next reads it. Each KeyChoices is captured by reference and must outlive its row's
 * show().
 */
#include "settings/video_settings.h"

#include <cstdint>
#include <string>

#include "app/app_model.h"
#include "export/video_format.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "settings/key_choices.h"
#include "settings/section_title.h"
#include "settings/setting_row.h"

namespace tessaron {

namespace {

constexpr const char* kIntro = "What a new video starts with. The export card can change each one.";

std::string formatTitle(const VideoFormat& f) {
    switch (f) {
        case VideoFormat::stage:
            return "Stage";
        case VideoFormat::reel:
            return "Reel";
        case VideoFormat::post:
            return "Post";
        case VideoFormat::square:
            return "Square";
        case VideoFormat::wide:
            return "Wide";
    }
    // Reached only by a value outside the cases above, which then gets an empty title. With no
    // default case, a compiler can warn when a new format is missing from the switch.
    return {};
}

}  // namespace

void VideoSettings::show(float width) const {
    AppModel& m = model;
    SectionTitle{"Video"}.show();

    const FontFace small = Font::ui10_5();
    const Theme& theme = KitContext::current().theme();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    Painter::window().text(small, at, kIntro, theme.ink.movedTowards(theme.bg, 0.38));
    // The introduction is painted at a given position, so this item takes up its room in the
    // layout: text 13 points high takes 13 + 8 = 21 points.
    ImGui::Dummy({small.measure(kIntro).x, small.measure(kIntro).y + kIntroBelow});

    const KeyChoices<VideoFormat> format{.items = {VideoFormat::stage, VideoFormat::reel, VideoFormat::post,
                                                   VideoFormat::square, VideoFormat::wide},
                                         .title = formatTitle,
                                         .chosen = m.videoFormat.get(),
                                         .onSelect = [&m](const VideoFormat& f) { m.setVideoFormat(f); }};
    SettingRow{.title = "For", .controlSize = format.size(), .control = [&format] { format.show("keys"); }}
        .show("format", width);

    // Any value but hd is titled "4K", so another quality would need a title of its own.
    const KeyChoices<VideoQuality> size{
        .items = {VideoQuality::hd, VideoQuality::uhd},
        .title = [](const VideoQuality& q) { return std::string(q == VideoQuality::hd ? "1080p" : "4K"); },
        .chosen = m.videoQuality.get(),
        .onSelect = [&m](const VideoQuality& q) { m.setVideoQuality(q); }};
    SettingRow{.title = "Size", .controlSize = size.size(), .control = [&size] { size.show("keys"); }}.show(
        "size", width);

    // The values are the frame rates themselves, so a new rate needs only another item: its title
    // is the number as text.
    const KeyChoices<std::int64_t> rate{.items = {30, 60},
                                        .title = [](const std::int64_t& fps) { return std::to_string(fps); },
                                        .chosen = m.videoFPS.get(),
                                        .onSelect = [&m](const std::int64_t& fps) { m.setVideoFPS(fps); }};
    SettingRow{.title = "Rate",
               .detail = "Frames a second.",
               .controlSize = rate.size(),
               .control = [&rate] { rate.show("keys"); }}
        .show("rate", width);

    const KeyChoices<bool> sound{
        .items = {true, false},
        .title = [](const bool& on) { return std::string(on ? "With music" : "Silent"); },
        .chosen = m.exportSound.get(),
        .onSelect = [&m](const bool& on) { m.setExportSound(on); }};
    SettingRow{.title = "Sound",
               .detail = "The song in the video, or silent.",
               .last = true,
               .controlSize = sound.size(),
               .control = [&sound] { sound.show("keys"); }}
        .show("sound", width);
}

}  // namespace tessaron
