// Sharing works on the model's state only: the pad-set book, the devices, the focus of the Controllers
// pane, the settings window and the message line. The share menu is the export card's (Show in Folder,
// Copy Paths), since the desktop has no share picker to hand the files to.
#include "device_views/sharing.h"

#include <algorithm>

#include "app/app_model.h"
#include "chrome/menu_anchor.h"
#include "controllers/controller_profile.h"
#include "devices/share/share_files.h"
#include "devices/shared_import.h"
#include "export_sheet/exporting_card.h"
#include "platform/dbus/show_in_folder.h"
#include "tapes/tape_painter.h"

namespace tessaron::Sharing {

namespace {

const char* const kPadSetUnreadable = "That pad set file couldn't be read.";
const char* const kDeviceUnreadable = "That device file couldn't be read.";

// Sets the store has no room left for, named as their files name them.
std::string padSetsFullMessage(const std::vector<std::string>& names) {
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return "Couldn't keep " + list + ": your pad sets have no room left for " +
           (names.size() == 1 ? "it." : "them.");
}

}  // namespace

Hooks& hooks() {
    static Hooks shared{
        .still = nullptr,
        .showInFolder = [](const std::vector<std::string>& paths) { tessaron::showInFolder(paths); },
    };
    return shared;
}

std::vector<std::filesystem::path> share(AppModel& model, const Uuid& padSetID,
                                         const ControllerProfile& profile, const MenuAnchor* anchor,
                                         const SharePicture::Colours& colours) {
    TESSARON_ASSERT_MAIN();
    const std::vector<PadSet>& sets = model.padBook.get().sets;
    const auto set =
        std::find_if(sets.begin(), sets.end(), [&](const PadSet& s) { return s.id == padSetID; });
    if (set == sets.end()) return {};
    const PadSet padSet = *set;
    const std::optional<std::string> text = padSetFileText(padSet);
    if (!text) return {};
    const std::optional<std::filesystem::path> folder = shareFolder();
    if (!folder) return {};

    std::optional<gl::Image> still;
    if (hooks().still) still = hooks().still(profile.applying(padSet.jobs));
    std::optional<TapePainter> painter;
    std::optional<PictureBytes> picture;
    if (still) {
        painter.emplace(SharePicture::kSide, SharePicture::kSide, 1);
        SharePicture{std::move(still), padSet.name, "A pad set for " + profile.model, colours}.draw(*painter);
        picture = pictureBytes(*painter);
    }
    const std::vector<std::filesystem::path> written =
        writeFiles(*folder, padSet.name, picture, *text, kPadSetExtension);
    if (anchor != nullptr && !written.empty())
        openShareMenu(*anchor, written, hooks().showInFolder,
                      [weak = model.weak()](const std::string& message) {
                          if (AppModel* m = weak.lock()) m->showMessage(message);
                      });
    return written;
}

void open(AppModel& model, const std::vector<std::filesystem::path>& files) {
    TESSARON_ASSERT_MAIN();
    std::vector<std::string> imported;
    std::vector<std::string> refused;  // pad sets the store had no room for
    std::optional<SettingsSection> section;
    for (const std::filesystem::path& file : files) {
        const std::optional<FileKind> kind = fileKind(file);
        if (!kind) continue;
        std::string bytes;
        const bool read = readShareFile(file, bytes);
        if (*kind == FileKind::device) {
            const std::optional<MiniDevice> device = read ? readDeviceFile(bytes) : std::nullopt;
            if (!device) {
                model.showMessage(kDeviceUnreadable);
                continue;
            }
            imported.push_back(addSharedDevice(model, *device).name);
            section = SettingsSection::mini;
        } else {
            const std::optional<PadSet> padSet = read ? readPadSetFile(bytes) : std::nullopt;
            if (!padSet) {
                model.showMessage(kPadSetUnreadable);
                continue;
            }
            const std::optional<PadSet> added = addSharedPadSet(model, *padSet);
            if (!added) {
                refused.push_back(padtext::prefix(nameLine(padSet->name), 40));
                continue;
            }
            model.controllerFocus.set(added->model);
            imported.push_back(added->name);
            if (!section) section = SettingsSection::controllers;
        }
    }
    // What could not be kept is said above all else, so that nothing goes unsaid.
    if (!refused.empty()) model.message.set(padSetsFullMessage(refused));
    if (!section) return;
    model.openSettings(*section);
    if (imported.size() == 1 && refused.empty())
        model.showMessage(imported.front() + " is in your " +
                          (*section == SettingsSection::mini ? "devices" : "pad sets"));
}

}  // namespace tessaron::Sharing
