// Views are immediate-mode functions, so "on screen" is known only by asking each frame: a view that
// asks for its state has been drawn. Tasks go through the main queue like every timed task, and carry
// their view's serial so that one left running when its view went away and came back is dropped.
#include "kit/kit_context.h"

#include <cassert>

#include "kit/dropdown.h"
#include "kit/glass.h"
#include "kit/shaped_text.h"
#include "platform/core/clock.h"
#include "platform/core/haptics.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/texture.h"

namespace tessaron {

namespace {
KitContext* g_current = nullptr;
}  // namespace

KitContext::KitContext() : m_themes{Theme::dusk()}, m_haptics(&Haptics::system()), m_previous(g_current) {
    g_current = this;
}

KitContext::~KitContext() {
    Dropdown::shared().drop();  // its content belongs to this kit's views
    for (auto& [id, view] : m_views) cancelTasks(view);
    TextPictures::drop(*this);  // their textures belong to this kit's GL context, current now
    if (g_current == this) g_current = m_previous;
}

KitContext& KitContext::current() {
    assert(g_current && "no kit context: make a KitContext before drawing kit views");
    return *g_current;
}

KitContext* currentKitContext() { return g_current; }

void KitContext::beginFrame(const Theme& theme, bool reduceMotion) {
    TESSARON_ASSERT_MAIN();
    const double now = hostSeconds();
    m_delta = m_started && now > m_now ? now - m_now : 0;
    m_now = now;
    m_date = referenceSeconds();
    m_started = true;
    ++m_frame;
    m_themes.assign(1, theme);
    m_reduceMotion = reduceMotion;
}

void KitContext::endFrame() {
    assert(m_themes.size() == 1 && "a theme scope was left open");
    Dropdown::shared().draw();  // in front of everything else, its views on screen like the others
    if (m_grainToWarm && Grain::drawUnseen(ImGui::GetForegroundDrawList(), theme())) {
        m_grainToWarm = false;
        m_grainWarmed = true;
    }
    for (auto it = m_views.begin(); it != m_views.end();) {
        if (it->second.lastFrame != m_frame) {
            cancelTasks(it->second);
            it = m_views.erase(it);
        } else {
            ++it;
        }
    }
    TextPictures::of(*this).forget(m_frame);
}

unsigned KitContext::texture(const std::string& key,
                             const std::function<std::unique_ptr<gl::Texture>()>& make) {
    if (const auto found = m_textures.find(key); found != m_textures.end()) return found->second->id();
    if (glGetString(GL_VERSION) == nullptr) return 0;  // no GL context: nothing can be drawn
    std::unique_ptr<gl::Texture> made = make();
    if (!made) return 0;
    const unsigned id = made->id();
    gl::markSteady(id);  // the views' shared textures are written once, when made
    m_textures.emplace(key, std::move(made));
    return id;
}

void KitContext::dropTexture(const std::string& key) { m_textures.erase(key); }

LiveEngine::Frame KitContext::musicFrame() const {
    return m_musicFrame ? m_musicFrame(m_date) : LiveEngine::Frame::empty();
}

void KitContext::popTheme() {
    assert(m_themes.size() > 1 && "popTheme without pushTheme");
    m_themes.pop_back();
}

KitContext::View& KitContext::touch(ImGuiID id, bool* appeared) {
    auto [it, made] = m_views.try_emplace(id);
    if (made) it->second.serial = m_nextSerial++;
    it->second.lastFrame = m_frame;
    if (appeared) *appeared = made;
    return it->second;
}

void KitContext::cancelTasks(View& view) {
    for (MainQueue::Token token : view.tasks) MainQueue::shared().cancel(token);
    view.tasks.clear();
}

MainQueue::Token KitContext::after(ImGuiID id, double seconds, std::function<void()> task) {
    auto it = m_views.find(id);
    assert(it != m_views.end() && "after() for a view with no state");
    if (it == m_views.end()) return 0;
    const std::uint64_t serial = it->second.serial;
    auto token = std::make_shared<MainQueue::Token>(0);
    *token = MainQueue::shared().postAfter(seconds, [this, id, serial, token, run = std::move(task)] {
        auto found = m_views.find(id);
        if (found == m_views.end() || found->second.serial != serial) return;
        std::erase(found->second.tasks, *token);
        run();
    });
    it->second.tasks.push_back(*token);
    return *token;
}

}  // namespace tessaron
