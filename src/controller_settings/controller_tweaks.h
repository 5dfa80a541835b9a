// The part editor: the column beside the drawn controller in the Controllers pane. It lists the
// controllers to show, the own controller's finish, and for the part that was clicked what it sends, the
// job it does in Live mode (changed through a searchable menu of every job it can take) and, for a pad,
// the computer key that presses it; then how many parts differ from the default with the offer to put
// them back, the colours of the job families in use and the keys the controller sent that its model does
// not have. The pane makes it afresh each frame from what it shows; the editor keeps nothing of its own
// beyond two view flags (a confirmation asked, a key awaited), and changes everything through the model.
//
// The words and the choices (which sections show, their titles and rules, the menu's sections, the
// lines under the job) are plain functions, tested without drawing; `show` draws them. Main thread.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cards/actions_list.h"
#include "controllers/controller_job.h"
#include "controllers/controller_profile.h"
#include "controllers/controller_watch.h"
#include "model/view_choices.h"

namespace tessaron {

class AppModel;
class Painter;
struct KeyEvent;

struct ControllerTweaks {
    static constexpr float kPaddingH = 24;         // points left and right of the sections
    static constexpr float kPaddingTop = 22;       // points
    static constexpr float kPaddingBottom = 24;    // points
    static constexpr float kSectionPadding = 14;   // points above and below a section
    static constexpr float kTitleSpacing = 10;     // points between a section's title and its content
    static constexpr float kMenuWidth = 300;       // points: the job menu
    static constexpr float kSwatch = 10;           // points: a family's swatch
    static constexpr float kHeardCapHeight = 22;   // points
    static constexpr double kPickedSpring = 0.14;  // seconds: the response of the spring on a new pick
    static constexpr std::int32_t kOwnID = -1;     // the id that stands for the own controller

    AppModel& model;
    const ControllerWatch& watch;                  // whose keys heard are listed
    bool own = false;                              // the own controller is shown: its finish row appears
    std::vector<MIDIController> controllers = {};  // offered in the controller list; id −1 is the own
    std::optional<std::int32_t> shownID = std::nullopt;
    std::function<void(std::int32_t)> choose = nullptr;  // shows another controller
    // The shown model with its own jobs, and the same as it plays now (the chosen pad set laid on, the
    // same parts in the same order); none for a model Tessaron does not know.
    std::optional<ControllerProfile> standard = std::nullopt;
    std::optional<ControllerProfile> playing = std::nullopt;
    std::optional<int> picked = std::nullopt;            // index of the clicked part in the profile's parts
    std::optional<MIDIController> drawn = std::nullopt;  // the controller drawn; only its presence counts
    bool scrolls = false;                                // the column scrolls inside its own area

    // The editor's two view flags, kept while it is on screen.
    struct Flags {
        bool confirming = false;  // "Every part" asks before putting the parts back
        bool listening = false;   // the computer key of the picked pad is being captured
        int refusals = 0;         // keys refused during captures (each tints the cap)
        double refusedAt = -1e9;  // host seconds of the last refusal
    };

    // ---- Sections -----------------------------------------------------------------------------------

    enum class SectionKind {
        controller,  // the controller list
        finish,      // the own controller's finish
        layout,      // "Its layout": a controller Tessaron does not know
        pickPart,    // "Pick a part"
        screen,      // the screen's readout
        part,        // the picked part's job
        keyboard,    // "On the keyboard": the picked pad's computer key
        everyPart,   // putting the changed parts back
        colours,     // the families in use
        heard,       // "Also heard, not on the model"
    };
    struct Section {
        SectionKind kind;
        std::string title;
        bool rule = false;  // a rule along its bottom edge
        friend bool operator==(const Section&, const Section&) = default;
    };
    // The sections shown, in order, with their titles and rules.
    std::vector<Section> sections() const;

    // ---- Helpers shared by the sections -------------------------------------------------------------

    // How many parts with a key differ from their default: another job (or none) in the pad set played,
    // or another computer key than the model's default one. 0 for a model Tessaron does not know.
    int changedParts() const;
    // The heading of part `index` of `standard` ("Pad 3", "Dial 2", "Record key", "Screen"); none without
    // `standard`. The index must lie inside its parts.
    std::optional<std::string> partTitle(int index) const;
    // The picked part's sends line: "Sends note 36.", "Sends CC 70."; empty for a part without a key.
    std::string sendsLine(int index) const;
    // The hint of "Pick a part": about the screen when the model has one.
    std::string pickHint() const;
    // Whether part `index` of `standard` is a knob or a fader.
    bool continuousPart(int index) const;

    // ---- The job of the picked part -----------------------------------------------------------------

    // A job's words in the block: a card's job on a dial or fader reads as its mix; none reads empty.
    static std::string jobText(const std::optional<ControllerJob>& job, bool continuous);
    // The line under the job key: the sends line then " The default." when the job is the default one,
    // else " By default: ", the default job's words (or "nothing") and ".".
    static std::string defaultLine(const std::string& sends, const std::optional<ControllerJob>& job,
                                   const std::optional<ControllerJob>& defaultJob, bool continuous);
    // What a screen reader says of the job key of part `index`: "Pad 1: Scene 1. Change".
    std::string jobKeyLabel(int index, const std::optional<ControllerJob>& job, bool continuous) const;
    // The job menu of part `index` doing `current` now: a section per family (the numbered jobs of a list
    // as one item with a choice per number), then "Does nothing". Its entries run setPartJob.
    std::vector<ActionSection> jobSections(int index, const std::optional<ControllerJob>& current,
                                           bool continuous) const;
    // Ticks, then gives part `index` the job (none: nothing) in the model's chosen pad set. Nothing
    // more without `standard` or for a part without a key.
    void setPartJob(const std::optional<ControllerJob>& job, int index) const;

    // ---- The computer key of the picked pad ----------------------------------------------------------

    static constexpr double kRefusalTint = 0.2;  // seconds a refused key tints the cap in the live colour
    static constexpr float kCapMinWidth = 26;    // points
    static constexpr float kCapHeight = 24;      // points

    // The pad's computer key now: the model's key under the part's pad-set key; none without one.
    std::optional<std::string> computerKey(int index) const;
    // The cap: "Press a key" while capturing, else the key in upper case, else "None".
    static std::string keyCapText(const std::optional<std::string>& current, bool listening);
    // What a screen reader says of the cap: "Waiting for a key", "Key Q", "Key none".
    static std::string keyCapLabel(const std::optional<std::string>& current, bool listening);
    // The help of "Change" and, while capturing, of "Cancel".
    static const char* keyCaptureHelp(bool listening);
    // The hint under the row while capturing.
    static const char* captureHint();
    // A key's character in upper case by the root locale's rules ("é" → "É").
    static std::string upperKey(std::string_view text);
    // Starts a capture of the next key for the pad sending `key` (nothing without `standard`), or ends
    // the one running. The capture's handler waits in the model's key listener and holds the flags weakly.
    void toggleKeyCapture(const std::shared_ptr<Flags>& flags, MIDIControlKey key) const;
    // One key down during a capture for the pad sending `key` of `modelName` (its `command`: Ctrl, Alt or
    // Super held as it came): Esc ends it; Space, or a key with such a modifier, is refused (counted, the cap
    // tinted) and it goes on; a key of one character ticks, becomes the pad's key and ends it; any other
    // key (one that types nothing) is refused.
    static void capturedKey(const KeyEvent& event, MIDIControlKey key, const std::string& modelName,
                            AppModel& model, Flags& flags);
    // Takes the pad's computer key away.
    void clearComputerKey(MIDIControlKey key) const;
    // The row (the cap, "Change" or "Cancel", "No key") and, while capturing, the hint under it; drawn at
    // the cursor `width` points wide.
    void keyCapture(const std::shared_ptr<Flags>& flags, const std::optional<std::string>& current,
                    MIDIControlKey key, float width) const;
    static float keyCaptureHeight(const Flags& flags, float width);

    // ---- The screen's readout -----------------------------------------------------------------------

    inline static const ImVec2 kScreenTile{136, 84};  // points
    static constexpr float kScreenColumnGap = 10;
    static constexpr float kScreenRowGap = 8;

    // The hint and the five tiles ("As the mini player", then one per face) in two columns; drawn at the
    // cursor `width` points wide. The chosen tile follows the model's controller face.
    void screenChoice(float width) const;
    float screenChoiceHeight(float width) const;
    // A live readout of `face` on glass in the own controller's finish seen on dark, 126 × 82 points
    // centred on `centre`; `id` names its meters' state.
    static void facePreview(AppModel& model, MiniFace face, ImVec2 centre, const char* id);

    // ---- Colours and keys heard ---------------------------------------------------------------------

    // The families of the jobs `playing` holds, in family order; empty without `playing` or when its
    // finish has its own ink (the own controller).
    std::vector<ControllerJob::Family> familiesInUse() const;
    // The keys the shown controller sent that no part of `standard` answers (a group's notes folded into
    // the first group, control changes never), in the order heard; empty without `standard`, without a
    // shown controller, or when the finish has its own ink.
    std::vector<MIDIControlKey> heardNotOnModel() const;

    // ---- Putting parts back -------------------------------------------------------------------------

    // "1 part does something other than the default." / "3 parts do something other than the default."
    static std::string resetHint(int count);
    // "Put the part you changed back?" / "Put all 3 parts you changed back?"
    static std::string confirmHint(int count);
    // "Put back": ends the confirmation, then puts every part and key of the model back.
    void putBack(Flags& flags) const;

    // ---- Drawing ------------------------------------------------------------------------------------

    // Draws the column at the cursor over `size` points (a height ≤ 0 takes what the window offers; without
    // `scrolls` it takes its full height) and acts on its controls. `id` names its state, which lives while
    // the column is drawn; when it goes, a key capture it started is dropped.
    void show(ImVec2 size, const char* id = "##controller tweaks") const;
    // The flags of the column `id` drawn in the current ID scope (fresh ones when it is not on screen).
    static std::shared_ptr<Flags> flags(const char* id = "##controller tweaks");

    // One legend row: the family's swatch and its title.
    static void familyRow(ControllerJob::Family family);
    static ImVec2 familyRowSize(ControllerJob::Family family);
    // One heard key on a small sunk cap ("CC 74").
    static void heardKeyCap(MIDIControlKey key);
    static ImVec2 heardKeyCapSize(MIDIControlKey key);
    // The label of the editor's key buttons ("Reset all", "Keep", "No key", "Use the default"): the title
    // at 13 points in ink 38 % towards bg, with its top-left corner at `at`.
    static void keyText(Painter& painter, ImVec2 at, const std::string& title);
    // A key button at the cursor (KeyStyle, 4 points above and below, 10 each side) labelled by keyText,
    // or in full ink with `fullInk`; `help` shows on hovering when not empty. True when clicked.
    static bool keyButton(const char* id, const std::string& title, const std::string& help = {},
                          bool fullInk = false, bool sunk = false);
    static ImVec2 keyButtonSize(const std::string& title);
    // The rows of "Every part": the count with "Reset all", and in its place while confirming the question
    // with "Keep" and "Put back". Each draws at the cursor `width` points wide; the heights are the drawn.
    void resetRow(Flags& flags, float width) const;
    void confirmRow(Flags& flags, float width) const;
    float everyPartHeight(const Flags& flags, float width) const;
};

}  // namespace tessaron
