// The pictures of the pad-set gallery's cards: a still of the controller with the set's jobs lit, by a key
// made of the few things the picture shows (model, case and lit colours, the jobs), so sets that differ
// only elsewhere share one picture. A card asks for its picture at every drawing; a missing one is drawn
// on a later turn of the main queue, one picture a turn, by one renderer the cache keeps. Also the hook
// that gives a shared pad set its picture. Main thread.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "controllers/controller_profile.h"
#include "platform/gl/framebuffer.h"

namespace tessaron {

class ControllerRenderer;

class PadSetStills : public std::enable_shared_from_this<PadSetStills> {
public:
    static constexpr double kWidth = 320;  // points of a card's still
    static constexpr double kHeight = 240;

    PadSetStills();
    ~PadSetStills();
    PadSetStills(const PadSetStills&) = delete;
    PadSetStills& operator=(const PadSetStills&) = delete;

    // The picture's key: the model, the case's colour, the lit colour (empty without one) and every
    // part's job in part order ("-" for none), space and comma apart.
    static std::string key(const ControllerProfile& profile);
    // The picture of `profile` when drawn; else queues its render (once: on a later main-queue turn that
    // does nothing once this cache has gone) and gives none. Make the cache with std::make_shared.
    std::shared_ptr<const gl::Image> still(const ControllerProfile& profile);
    // Draws `profile` now and keeps its picture under `key`: the renderer made on the first render in the
    // window's GL context. Without one, or without a still, nothing is kept and nothing is reported.
    void render(const ControllerProfile& profile, const std::string& key);

    const std::map<std::string, std::shared_ptr<const gl::Image>>& drawn() const { return m_drawn; }
    bool isQueued(const std::string& key) const { return m_queued.count(key) != 0; }
    ControllerRenderer* renderer() const { return m_renderer.get(); }
    int renders = 0;  // stills drawn, kept or not

private:
    std::shared_ptr<ControllerRenderer> m_renderer;
    std::map<std::string, std::shared_ptr<const gl::Image>> m_drawn;
    std::set<std::string> m_queued;
};

// Gives shared pad sets their picture: a still of the set at the share size drawn by a renderer made for
// it in the window's GL context (none without one). Main thread, at start-up.
void installPadSetShareStill();

}  // namespace tessaron
