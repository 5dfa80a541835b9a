// AppModel's settings of the own controller's look: the finish it is drawn in, which follows the
// application's palette until one is chosen, and the readout of its screen.
#include "app/app_model.h"
#include "kit/theme.h"
#include "platform/store/defaults.h"

namespace tessaron {

Theme AppModel::ownControllerFinish() const {
    // A stored id the catalogue no longer holds counts as no choice (and stays stored).
    if (std::optional<Theme> chosen = Theme::finish(controllerFinish.get())) return *chosen;
    const Theme& palette = theme();
    for (const Theme& app : Theme::appPalettes())
        if (app.id == palette.id) return app;
    return palette.isLight ? Theme::paper() : Theme::graphite();
}

void AppModel::setControllerFinish(const std::optional<std::string>& id) {
    TESSARON_ASSERT_MAIN();
    if (controllerFinish.get() == id) return;
    controllerFinish.set(id);
    if (id) {
        m_defaults.set(settings::controllerFinish, *id);
    } else {
        m_defaults.remove(settings::controllerFinish);
    }
}

void AppModel::setControllerFace(std::optional<MiniFace> face) {
    TESSARON_ASSERT_MAIN();
    if (controllerFace.get() == face) return;
    controllerFace.set(face);
    if (face) {
        m_defaults.set(settings::controllerFace, std::string(enumName(*face)));
    } else {
        m_defaults.remove(settings::controllerFace);
    }
}

}  // namespace tessaron
