// The pictures of the pad-set gallery's cards: a still of the controller with the set's jobs lit, by a key
// made of the few things the picture shows (model, case and lit colours, the jobs), so sets that differ
// only elsewhere share one picture. A card asks for its picture at every drawing; a missing one is drawn
// on the stills' thread (stills_thread.h) by a renderer kept there for the run and handed back through
// the main queue. Also the hook that gives a shared pad set its picture, drawn on the same thread. Main
// thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "controllers/controller_profile.h"
#include "platform/gl/framebuffer.h"

namespace tessaron {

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
    // The picture of `profile` when drawn; else gives none and, when the application draws with GL
    // (ModelDevice::shared()) and the picture was not asked for already, queues its render. A picture
    // that could not be drawn is queued once more at the next asking (the next drawing of the gallery),
    // and after a second failure no more by this cache. A render whose cache has gone when its turn
    // comes draws nothing. Make the cache with std::make_shared.
    std::shared_ptr<const gl::Image> still(const ControllerProfile& profile);
    // Whether the picture of `profile` is on its way: asked for, not drawn and not given up on.
    bool waiting(const ControllerProfile& profile) const;

    // Draws `withJobs` as a pad-set picture of width × height points on the stills' thread and waits for
    // it: none when that thread has no GL context or renderer, or the still cannot be made. Any thread
    // but the stills' thread.
    static std::optional<gl::Image> drawNow(const ControllerProfile& withJobs, double width, double height);

    // A seam for tests: when set, what draws a picture on the stills' thread instead of its renderer.
    struct Hooks {
        std::function<std::optional<gl::Image>(const ControllerProfile& withJobs, double width,
                                               double height)>
            draw;
    };
    static Hooks& hooks();

    const std::map<std::string, std::shared_ptr<const gl::Image>>& drawn() const { return m_drawn; }
    bool isQueued(const std::string& key) const { return m_queued.count(key) != 0; }
    // Whether the picture of `key` failed, and was given up on (failed twice).
    bool failed(const std::string& key) const { return m_failed.count(key) != 0; }
    bool givenUp(const std::string& key) const {
        const auto found = m_failed.find(key);
        return found != m_failed.end() && found->second >= kAttempts;
    }
    static constexpr int kAttempts = 2;  // renders of a picture before it is given up on

private:
    void arrived(const std::string& key, std::optional<gl::Image> picture);

    std::map<std::string, std::shared_ptr<const gl::Image>> m_drawn;
    std::set<std::string> m_queued;
    std::map<std::string, int> m_failed;  // the renders that failed, by key
};

// Gives shared pad sets their picture: a still of the set at the share size, drawn on the stills' thread
// (none when it cannot draw). Main thread, at start-up.
void installPadSetShareStill();

}  // namespace tessaron
