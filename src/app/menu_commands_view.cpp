// The View and Effects menus: empty for now, so the bar leaves them out.
#include "app/menu_commands.h"

namespace tessaron {

Menu viewMenu(const MenuContext&) { return Menu{"View", {}}; }

Menu effectsMenu(const MenuContext&) { return Menu{"Effects", {}}; }

}  // namespace tessaron
