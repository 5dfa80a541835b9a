/*
 * Ties the run of the application together: it builds the model with its services, sorts opened
 * files to it and carries a quit through to the end. The constructor fills the shell's empty
 * functions and creates the model; installHooks then connects the static AppDelegate hooks and
 * opens whatever was waiting. Files that arrive before that gather in a static list. A quit ends
 * at once in quitRequested or later through replyToTerminate, and both tell the model that the
 * window closes before calling terminate, which acts only once.
 */
#include "app/tessaron_app.h"

#include <algorithm>
#include <cctype>
#include <csignal>

#include "app/app_model.h"
#include "app/settings_reading.h"
#include "app/system_watchers.h"
#include "app/updater.h"
#include "desktop/file_types.h"
#include "platform/core/main_queue.h"

namespace tessaron {

// ---------------------------------------------------------------------------------------------------
// AppDelegate

std::function<void(const AppDelegate::URLs&)> AppDelegate::onOpenURLs;
std::function<TerminateReply()> AppDelegate::onShouldTerminate;

AppDelegate::URLs& AppDelegate::waitingURLs() {
    static URLs waiting;
    return waiting;
}

void AppDelegate::application(const URLs& urls) {
    TESSARON_ASSERT_MAIN();
    // Until the hook is set, files are appended in order of arrival, repeats included, and stay
    // there for installHooks.
    if (onOpenURLs) {
        onOpenURLs(urls);
    } else {
        URLs& waiting = waitingURLs();
        waiting.insert(waiting.end(), urls.begin(), urls.end());
    }
}

// With no hook there is nobody to ask for a delay, so the quit goes ahead.
TerminateReply AppDelegate::applicationShouldTerminate() {
    TESSARON_ASSERT_MAIN();
    return onShouldTerminate ? onShouldTerminate() : TerminateReply::now;
}

// This state is static and outlives any one TessaronApp, so hooks and waiting files are cleared
// together.
void AppDelegate::reset() {
    onOpenURLs = nullptr;
    onShouldTerminate = nullptr;
    waitingURLs().clear();
}

// ---------------------------------------------------------------------------------------------------
// TessaronApp

namespace {

// Gives the extension without its dot: "Mix.PNG" becomes "png", a name without an extension gives
// an empty text. The cast to unsigned char is needed because std::tolower is undefined for
// negative values.
std::string lowerExtension(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// A signal handler may interrupt the program at any point; this type can be written there without
// being seen half changed.
volatile std::sig_atomic_t g_terminationSignal = 0;

// Does nothing but set the flag, since saving or locking is not allowed inside a handler. The work
// is left to whoever polls terminationRequested.
extern "C" void noteTermination(int) { g_terminationSignal = 1; }

// Fills only the functions left empty, so the calls through m_shell below need no test of their
// own. The quit check is not among them: its default needs the application object and is set in
// the constructor.
TessaronApp::Shell withDefaults(TessaronApp::Shell shell) {
    if (!shell.openTemplateFile) {
        shell.openTemplateFile = [](AppModel& model, const std::vector<std::filesystem::path>& files) {
            model.openTemplateFile(files);
        };
    }
    if (!shell.openShareFiles) shell.openShareFiles = [](AppModel&, const auto&) {};
    if (!shell.openFiles) {
        shell.openFiles = [](AppModel& model, const std::vector<std::filesystem::path>& files) {
            model.openFiles(files);
        };
    }
    if (!shell.playPause) shell.playPause = [](AppModel& model) { model.playPause(); };
    if (!shell.refreshInputs) shell.refreshInputs = [](AppModel& model) { model.refreshInputs(); };
    return shell;
}

}  // namespace

// Entries are compared with the result of lowerExtension, so they match only when written in lower
// case and without a dot.
const std::vector<std::string>& TessaronApp::shareFileExtensions() {
    static const std::vector<std::string> list(kShareFileExtensions.begin(), kShareFileExtensions.end());
    return list;
}

TessaronApp::TessaronApp(Defaults& defaults, AppServices services, Shell shell)
    : m_shell(withDefaults(std::move(shell))) {
    TESSARON_ASSERT_MAIN();
    if (m_shell.startWatchers) m_watchers = m_shell.startWatchers();
    // Without watchers the services keep the functions they came with. With them, the lambdas hold
    // a raw pointer, so the watchers must outlive every call the model makes.
    if (m_watchers) {
        services.reduceMotion = [watchers = m_watchers.get()] { return watchers->reduceMotion.get(); };
        services.watchAppearance = [watchers = m_watchers.get()](std::function<void(bool)> report) {
            return watchers->watchAppearance(std::move(report));
        };
    }
    if (m_shell.watchAudioDevices) {
        // An existing watch makes a second call do nothing; if no sound server answered, the
        // handle is null and the next call tries again. The model is held weakly, so a refresh
        // after its end is dropped.
        services.watchAudioDevices = [refresh = m_shell.refreshInputs](AppModel& model) {
            if (model.inputsWatch) return;
            model.inputsWatch = SystemWatchers::watchAudioDevices([refresh, weak = model.weak()] {
                if (AppModel* m = weak.lock()) refresh(*m);
            });
        };
    }
    // The services are moved into the model, so every replacement above has to be made before this
    // line.
    m_model = std::make_unique<AppModel>(defaults, std::move(services));
    // The default check can answer at once through its return value or later through the callback,
    // which leads to replyToTerminate.
    if (!m_shell.quitCheck) {
        m_shell.quitCheck = [this](AppModel& model) {
            return model.quitCheck([this](bool quit) { replyToTerminate(quit); });
        };
    }
}

TessaronApp::~TessaronApp() {
    // The hooks hold the model: drop them first.
    AppDelegate::onOpenURLs = nullptr;
    AppDelegate::onShouldTerminate = nullptr;
}

Updater& TessaronApp::updater() {
    if (!m_updater) {
        m_updater = std::make_unique<Updater>(m_shell.updateFeed);
        // The automatic checks as the user left them, from now on.
        m_updater->setAutomaticallyChecks(readFlag(m_model->defaults(), settings::updatesAutomatic));
        // Started after the stored flag is applied, so that the first automatic check already
        // respects it.
        m_updater->startAutomaticChecks();
    }
    return *m_updater;
}

// The hooks go in before the waiting files are opened, so a file that arrives during that opening
// goes straight to open() and is not left in the list.
void TessaronApp::installHooks() {
    TESSARON_ASSERT_MAIN();
    updater();  // the updater runs from the first showing at the latest
    AppDelegate::onShouldTerminate = [this] { return m_shell.quitCheck(*m_model); };
    AppDelegate::onOpenURLs = [this](const AppDelegate::URLs& urls) { open(urls); };
    m_model->observeWindow();
    AppDelegate::URLs& waiting = AppDelegate::waitingURLs();
    if (!waiting.empty()) {
        // The list is taken out and emptied before opening. A moved-from vector is only promised
        // to be valid, not empty, hence the explicit clear().
        const AppDelegate::URLs list = std::move(waiting);
        waiting.clear();
        open(list);
    }
}

// Sorts the files into three groups and makes at most one call for each, none for an empty group.
// Order is kept within a group but not between them: picture, template, picture gives one template
// call, then one call with both pictures.
void TessaronApp::open(const std::vector<Path>& urls) {
    TESSARON_ASSERT_MAIN();
    const std::vector<std::string>& share = shareFileExtensions();
    std::vector<Path> templates, shares, rest;
    for (const Path& url : urls) {
        const std::string ext = lowerExtension(url);
        if (ext == kTemplateExtension) {
            templates.push_back(url);
        } else if (std::find(share.begin(), share.end(), ext) != share.end()) {
            shares.push_back(url);
        } else {
            rest.push_back(url);
        }
    }
    if (!templates.empty()) m_shell.openTemplateFile(*m_model, templates);
    if (!shares.empty()) m_shell.openShareFiles(*m_model, shares);
    if (!rest.empty()) m_shell.openFiles(*m_model, rest);
}

// Returns true only when the run has ended here; on any other reply than `now` nothing has been
// closed yet.
bool TessaronApp::quitRequested() {
    TESSARON_ASSERT_MAIN();
    // "Later": the check asks the user and answers through replyToTerminate; the window stays meanwhile.
    if (AppDelegate::applicationShouldTerminate() != TerminateReply::now) return false;
    // Closing the main window ends the run here: the window is told first, then the run ends.
    m_model->windowWillClose(WindowControl::Window::main);
    terminate();
    return true;
}

// A refusal changes nothing, and the next quit asks again. Since quitRequested has already
// returned false by now, m_closeRequested records that the window should close after all. The
// m_terminated test keeps a repeated answer from announcing the closing twice.
void TessaronApp::replyToTerminate(bool quit) {
    TESSARON_ASSERT_MAIN();
    if (!quit || m_terminated) return;
    m_model->windowWillClose(WindowControl::Window::main);
    terminate();
    m_closeRequested = true;
}

void TessaronApp::terminate() {
    TESSARON_ASSERT_MAIN();
    if (m_terminated) return;
    // Set before the model is told, so a call that comes back here from appWillTerminate returns
    // at once.
    m_terminated = true;
    m_model->appWillTerminate();
}

void TessaronApp::playPause() { m_shell.playPause(*m_model); }

// Each side is limited on its own: with 1920 × 720 usable, the full window's 1240 × 800 becomes
// 1240 × 720. A usable area with a zero or negative side is ignored.
std::pair<int, int> TessaronApp::minimumSize(bool mini, std::optional<std::pair<int, int>> usable) {
    std::pair<int, int> size = mini ? std::pair{100, 100} : std::pair{1240, 800};
    if (usable && usable->first > 0 && usable->second > 0) {
        size.first = std::min(size.first, usable->first);
        size.second = std::min(size.second, usable->second);
    }
    return size;
}

// The empty mask blocks no further signals during the handler, and with no flags set a blocking
// system call may return early with EINTR, which gives a waiting loop the chance to look at the
// flag.
void TessaronApp::catchTerminationSignal() {
    struct sigaction action {};
    action.sa_handler = noteTermination;
    sigemptyset(&action.sa_mask);
    // SIGTERM is what a shutdown sends, SIGHUP what the end of a session sends (the terminal or the
    // session going away); neither may end the run before the look is saved and the exports stopped.
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

// The flag is never set back, so once a signal has come this stays true for the rest of the run.
bool TessaronApp::terminationRequested() { return g_terminationSignal != 0; }

}  // namespace tessaron
