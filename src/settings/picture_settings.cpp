// "Add…" closes the settings first and only then asks for the files, so the chooser (and whatever the
// files become) is seen over the stage, not behind the card.
#include "settings/picture_settings.h"

#include <string>

#include "app/app_model.h"
#include "kit/spring.h"
#include "kit/with_spring.h"
#include "model/clip_settings.h"
#include "settings/key_choices.h"
#include "settings/section_title.h"
#include "settings/setting_row.h"
#include "settings/settings_button.h"

namespace tessaron {

namespace {

constexpr const char* kAutoDetail =
    "Steps to the next image or video on its own, every so many bars, or on the hits.";
constexpr const char* kPaceDetail =
    "Their own speed, or kept to the beat. A video's own pace, set in the picture list, comes first.";
constexpr const char* kAddDetail =
    "Images and videos for the stage. Or drop them on the window. Ctrl+Shift+O";

// Only the 8 carries the unit, so the keys read as one run: 1, 2, 4, 8 bars. A value outside the
// enumerators falls through the switch and gives an empty title.
std::string autoTitle(const PictureAuto& a) {
    switch (a) {
        case PictureAuto::off:
            return "Off";
        case PictureAuto::bar1:
            return "1";
        case PictureAuto::bar2:
            return "2";
        case PictureAuto::bar4:
            return "4";
        case PictureAuto::bar8:
            return "8 bars";
        case PictureAuto::hits:
            return "Hits";
    }
    return {};
}

// Covers each pace offered by the keys in show; a value outside the enumerators gives an empty
// title.
std::string pictureSettingsPaceTitle(const VideoPace& p) {
    switch (p) {
        case VideoPace::own:
            return "Own speed";
        case VideoPace::half:
            return "Half";
        case VideoPace::beat:
            return "Beat";
        case VideoPace::double_:
            return "Double";
    }
    return {};
}

}  // namespace

void PictureSettings::show(float width) const {
    AppModel& m = model;
    SectionTitle{"Pictures"}.show();

    // Built anew each frame from the model's present value, so a change made elsewhere shows
    // without any syncing. The callback captures the model rather than this pane.
    const KeyChoices<PictureAuto> change{.items = {PictureAuto::off, PictureAuto::bar1, PictureAuto::bar2,
                                                   PictureAuto::bar4, PictureAuto::bar8, PictureAuto::hits},
                                         .title = autoTitle,
                                         .chosen = m.pictureAuto.get(),
                                         .onSelect = [&m](const PictureAuto& a) { m.setPictureAuto(a); }};
    // The row is a temporary drawn within this same statement, so its control may hold `change` by
    // reference. Both key rows use the ID "keys"; they stay apart because SettingRow::show pushes
    // the row's own ID around the control.
    SettingRow{.title = "Change the picture",
               .detail = kAutoDetail,
               .controlSize = change.size(),
               .control = [&change] { change.show("keys"); }}
        .show("auto", width);

    const KeyChoices<VideoPace> pace{
        .items = {VideoPace::own, VideoPace::half, VideoPace::beat, VideoPace::double_},
        .title = pictureSettingsPaceTitle,
        .chosen = m.videoPace.get(),
        .onSelect = [&m](const VideoPace& p) { m.setVideoPace(p); }};
    // The row lays its texts out around controlSize, so it has to come from the same KeyChoices
    // that the control draws.
    SettingRow{.title = "Videos play at",
               .detail = kPaceDetail,
               .controlSize = pace.size(),
               .control = [&pace] { pace.show("keys"); }}
        .show("pace", width);

    const SettingsButton add{"Add\u2026"};
    // Set from inside the row's control, which runs during show, and read once the row is
    // finished.
    bool pressed = false;
    SettingRow{.title = "Add pictures",
               .detail = kAddDetail,
               .last = true,
               .controlSize = add.size(),
               .control = [&] { pressed = add.show("add"); }}
        .show("add", width);
    // Acting here rather than in the control lets the row close its group and ID scope before the
    // settings are closed. Only the closing runs inside the spring; the chooser is asked for after
    // it.
    if (pressed) {
        Animation::withSpring(Animation::uiSpring, [&m] { m.closeSettings(); });
        m.services().pickPictures(m);
    }
}

}  // namespace tessaron
