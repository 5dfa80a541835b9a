#include "settings/update_settings.h"

#include "app/app_model.h"
#include "app/menu_commands.h"
#include "app/updater.h"
#include "kit/setting_switch.h"
#include "kit/spring.h"
#include "kit/unavailable.h"
#include "kit/with_spring.h"
#include "platform/store/defaults.h"
#include "settings/section_title.h"
#include "settings/setting_row.h"
#include "settings/settings_button.h"

namespace tessaron {

namespace {

constexpr const char* kAutomaticDetail =
    "Looks for a new version once a day and shows it here; nothing installs by itself.";
constexpr const char* kUpdateSettingsWhatsNewDetail = "What this version brought.";

}  // namespace

void UpdateSettings::show(float width) const {
    AppModel& m = model;
    Updater& u = updater;
    SectionTitle{"Updates"}.show();

    // Restart into the waiting update when it can be installed from here, else check now.
    const std::optional<RestartKey> restart = restartToUpdate(m, u);
    const SettingsButton key{restart ? restart->title : std::string("Check Now")};
    const bool off = restart ? !restart->enabled : !u.canCheck.get();
    bool clicked = false;
    SettingRow{.title = "Tessaron " + (version.empty() ? std::string(kNone) : version),
               .detail = "Build " + (build.empty() ? std::string(kNone) : build) + ".",
               .controlSize = key.size(),
               .control =
                   [&] {
                       unavailable(restart ? "restart" : "check now", off, "",
                                   [&] { clicked = key.show("key"); });
                   }}
        .show("version", width);
    if (clicked && !off) {
        if (restart)
            u.installUpdate();
        else
            u.checkForUpdates();
    }

    // Kept in the settings and handed to the updater at once; the updater tells no one, so the pane
    // reads it back on the next frame.
    const SettingSwitch automatic{
        .on = u.automaticallyChecks(), .label = "Check automatically", .action = [&m, &u](bool on) {
            m.defaults().set(settings::updatesAutomatic, on);
            u.setAutomaticallyChecks(on);
        }};
    SettingRow{.title = "Check automatically",
               .detail = kAutomaticDetail,
               .controlSize = SettingSwitch::kSize,
               .control = [&automatic] { automatic.show("switch"); }}
        .show("automatic", width);

    const SettingsButton show{"Show"};
    bool shown = false;
    SettingRow{.title = "What's new",
               .detail = kUpdateSettingsWhatsNewDetail,
               .last = true,
               .controlSize = show.size(),
               .control = [&] { shown = show.show("show"); }}
        .show("whats new", width);
    if (shown) {
        // The settings go first; the notes then open over the window.
        Animation::withSpring(Animation::uiSpring, [&m] { m.closeSettings(); });
        whatsNewOnRequest(m, currentNotes, builtInNotes);
    }
}

}  // namespace tessaron
