// The View menu: the expanded stage, the mini player and its size, Live mode, the side panel, the stage's
// shape and quality, the display that also shows the stage, the picture's framing, the palette, and the
// window's own full screen. A choice list shows as a submenu of items with a check mark on the value in
// force; the setter it calls decides whether anything changes.
#include <string>
#include <utility>
#include <vector>

#include "app/app_model.h"
#include "app/menu_commands.h"
#include "kit/theme.h"

namespace tessaron {

namespace {

MiniLayout nextLayout(MiniLayout layout) {
    switch (layout) {
        case MiniLayout::portrait:
            return MiniLayout::landscape;
        case MiniLayout::landscape:
            return MiniLayout::stage;
        case MiniLayout::stage:
            return MiniLayout::player;
        case MiniLayout::player:
            break;
    }
    return MiniLayout::portrait;
}

// "Show Stage On": this window alone, or the output display on one of the other displays.
MenuEntry showStageOn(AppModel& model) {
    std::vector<MenuEntry> entries;
    entries.push_back(MenuEntry::toggle("This Window Only", model.output.get() == nullptr, [&model] {
        if (model.output.get()) model.setOutputScreen(std::nullopt);
    }));
    for (const WindowControl::Display& display : model.otherScreens()) {
        entries.push_back(
            MenuEntry::toggle(display.name, model.outputScreenIsCurrent(display), [&model, display] {
                model.setOutputScreen(model.outputScreenIsCurrent(display)
                                          ? std::nullopt
                                          : std::optional<WindowControl::Display>(display));
            }));
    }
    return MenuEntry::submenu("Show Stage On", std::move(entries));
}

MenuEntry palette(AppModel& model) {
    const std::string inUse = model.themeInUse();
    std::vector<MenuEntry> entries;
    for (const Theme* theme : Theme::all()) {
        // Choosing the palette in use changes nothing; choosing it also stops following the system.
        entries.push_back(MenuEntry::toggle(theme->name, theme->id == inUse, [&model, id = theme->id] {
            if (model.themeInUse() != id) model.choosePalette(id);
        }));
    }
    entries.push_back(MenuEntry::divider());
    entries.push_back(MenuEntry::toggle("Auto: Paper, or Graphite in Dark Mode", model.followsSystem.get(),
                                        [&model] { model.setFollowsSystem(!model.followsSystem.get()); }));
    return MenuEntry::submenu("Palette", std::move(entries));
}

}  // namespace

Menu viewMenu(const MenuContext& context) {
    AppModel& model = context.model;
    const bool mini = model.mini.get();
    const bool exportCard = model.exportStage.get().has_value();
    Menu menu{"View", {}};
    std::vector<MenuEntry>& e = menu.entries;

    e.push_back(MenuEntry::item(
        "Expand or Collapse Stage", [&model] { model.setExpanded(!model.expanded.get()); }, !mini,
        ctrl('e')));
    e.push_back(MenuEntry::item(
        mini ? "Full Window" : "Mini Player", [&model] { model.setMini(!model.mini.get()); }, !exportCard,
        altShift('m')));
    // While Live mode closes the row offers it again, which cancels the closing.
    const bool leaves = model.liveMode.get() && !model.liveLeaving.get();
    e.push_back(MenuEntry::item(
        leaves ? "Leave Live Mode" : "Live Mode",
        [&model] {
            const bool leaving = model.liveMode.get() && !model.liveLeaving.get();
            model.services().setLiveMode(model, !leaving);
        },
        !exportCard, altShift('l')));
    e.push_back(pickerEntry<MiniLayout>(
        "Mini Player Size",
        {{MiniLayout::portrait, "Portrait"},
         {MiniLayout::landscape, "Landscape"},
         {MiniLayout::stage, "Stage Only"},
         {MiniLayout::player, "Player Only"}},
        model.miniLayout.get(), [&model](MiniLayout layout) { model.setMiniLayout(layout); }, mini));
    e.push_back(MenuEntry::item(
        "Next Mini Player Size", [&model] { model.setMiniLayout(nextLayout(model.miniLayout.get())); }, mini,
        altShift('v')));
    e.push_back(MenuEntry::item(
        model.panelHidden.get() ? "Show Panel" : "Hide Panel",
        [&model] { model.setPanelHidden(!model.panelHidden.get()); }, true, altShift('s')));
    e.push_back(pickerEntry<StageShape>("Stage Shape", stageShapeChoices(), model.stageShape.get(),
                                        [&model](StageShape shape) { model.setStageShape(shape); }));
    e.push_back(pickerEntry<StageQuality>(
        "Stage Quality",
        {{StageQuality::full, "Full"}, {StageQuality::lighter, "Lighter: Easier on this computer"}},
        model.quality.get(), [&model](StageQuality quality) { model.setQuality(quality); }));
    e.push_back(showStageOn(model));
    const SourceSettings& source = model.stack.get().source;
    const bool framed = source.zoom != 1 || source.panX != 0 || source.panY != 0;
    e.push_back(MenuEntry::item(
        "Reset Framing", [&model] { model.resetFraming(); },
        model.sourceKind() == SourceKind::picture && framed));
    e.push_back(palette(model));
    e.push_back(MenuEntry::divider());

    // The window's own full screen. The mini player is a small floating window that never fills the
    // display, so the item rests while it shows.
    const WindowControl* window = model.mainWindow();
    e.push_back(MenuEntry::item(
        window && window->isFullScreen() ? "Exit Full Screen" : "Enter Full Screen",
        [&model] {
            if (WindowControl* w = model.mainWindow()) w->setFullScreen(!w->isFullScreen());
        },
        !mini, plain(KeyChord::f1 + 10)));
    return menu;
}

}  // namespace tessaron
