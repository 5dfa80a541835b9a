// The part editor drawn: each section is a titled block of items stacked by hand, measured first so that
// the column's full height is the one drawn. A new pick fades the sections from the part's on in on the
// tap spring. The column's state holds the editor's flags; when the column goes away its state goes with
// it and drops a key capture that was waiting.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "app/app_model.h"
#include "cards/dot_picture.h"
#include "controller_settings/controller_tweaks.h"
#include "kit/dropdown.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/spring.h"
#include "kit/style_alpha.h"
#include "kit/tab_path.h"
#include "mini/finish_discs.h"
#include "platform/core/haptics.h"

namespace tessaron {

namespace {

constexpr double kControllerTweaksViewTooltipDelay = 0.5;  // seconds of hovering before a key's help shows
constexpr float kListSpacing = 6;   // points between the controllers, the legend rows, the caps
constexpr float kBlockSpacing = 8;  // points between the items of the part's sections
constexpr float kControllerTweaksViewRowSpacing = 6;  // points between the keys of a row
constexpr float kLegendSpacing = 8;                   // points between a swatch and its title
constexpr float kControllerTweaksViewCapPadding = 8;  // points each side of a heard key's label
constexpr float kControllerTweaksViewCapRadius = 5;
constexpr float kSwatchRadius = 2.5f;
const KeyStyle::Padding kControllerTweaksViewKeyPadding{4, 10, 4, 10};

// JobKey
constexpr float kJobPicture = 16;  // points
constexpr float kJobSpacing = 9;
constexpr float kJobPadH = 11;
constexpr float kJobPadV = 8;
constexpr float kJobMinGap = 8;
constexpr const char* kJobChange = "Change ›";
constexpr const char* kJobHelp = "Change what it does";

constexpr const char* kLayoutHint =
    "Tessaron doesn't know this controller yet, so its parts can't be changed. It plays by Tessaron's own: "
    "notes 36 to 54, CC 70 to 73.";
constexpr const char* kResetHelp = "Every pad and dial back to the default pad set, and its keys";

// The 0.38 is how far the ink moves towards the background, so a larger number gives a fainter
// colour. It is worked out from the theme passed in, so it follows a change of theme.
RGB muted(const Theme& theme) { return theme.ink.movedTowards(theme.bg, 0.38); }
RGB hintInk(const Theme& theme) { return theme.ink.movedTowards(theme.bg, 0.66); }

// Must be called straight after the control it explains, because IsItemHovered() reads the item
// submitted last. An empty help shows nothing. The text goes through "%s" so that a percent sign
// in it is printed and not read as a format.
void controllerTweaksViewHelpOnHover(const std::string& help) {
    if (!help.empty() && ImGui::IsItemHovered() &&
        ImGui::GetCurrentContext()->HoveredIdTimer >= kControllerTweaksViewTooltipDelay)
        ImGui::SetTooltip("%s", help.c_str());
}

// One item of a section: its height for a width, and what draws it with its top-left corner at a point.
struct Block {
    // Asked three times a frame with the same width: for the column's full height, for the
    // section's height and while stacking. It therefore has to be free of side effects and agree
    // with what draw fills.
    std::function<float(float width)> height;
    std::function<void(ImVec2 at, float width)> draw;
};

// Spacing goes between items only, so three items of 20 points with a spacing of 6 give 20 + 26 +
// 26 = 72. An empty list gives 0.
float stackHeight(const std::vector<Block>& blocks, float spacing, float width) {
    float h = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) h += blocks[i].height(width) + (i ? spacing : 0);
    return h;
}

void drawStack(const std::vector<Block>& blocks, float spacing, ImVec2 at, float width) {
    float y = at.y;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // The item's place in the stack becomes part of its ImGui ID, so two items can use the
        // same control name without sharing clicks.
        ImGui::PushID(static_cast<int>(i));
        blocks[i].draw({at.x, y}, width);
        ImGui::PopID();
        // The height is read after the draw, so an item whose click has just changed its flags
        // moves the next item by its new height. The section's own height was fixed by show()
        // before drawing.
        y += blocks[i].height(width) + spacing;
    }
}

// The editor's hint: wrapped at 10.5 points in ink 66 % towards bg, never cut.
Block hintBlock(std::string text) {
    // Both closures hold the same string. The wrapped lines are views, so the text they are cut
    // from has to stay alive while they are drawn.
    auto shared = std::make_shared<std::string>(std::move(text));
    return {[shared](float width) {
                const FontFace face = Font::ui10_5();
                // Height is the face size times the number of lines with nothing added between
                // them, the same step the drawing loop takes. Three lines at 10.5 points come to
                // 31.5. Change both together or the next item will overlap the text.
                return face.size * static_cast<float>(wrappedLines(face, *shared, width).size());
            },
            [shared](ImVec2 at, float width) {
                const FontFace face = Font::ui10_5();
                Painter painter = Painter::window();
                const RGB ink = hintInk(KitContext::current().theme());
                float y = at.y;
                for (const std::string_view line : wrappedLines(face, *shared, width)) {
                    painter.text(face, {at.x, y}, line, ink);
                    y += face.size;
                }
            }};
}

// For items that don't stretch: the column's width is ignored when measuring and when drawing.
// Only size.y is used, so size.x has no effect on the layout.
Block fixedBlock(ImVec2 size, std::function<void(ImVec2 at)> draw) {
    return {[size](float) { return size.y; }, [draw = std::move(draw)](ImVec2 at, float) { draw(at); }};
}

// The column's state: the editor's flags, the pick last drawn, the fade of a new pick.
struct ColumnState {
    // Shared so that the closures of a frame and the callers of flags() can go on using the flags
    // if this state moves or goes away.
    std::shared_ptr<ControllerTweaks::Flags> flags = std::make_shared<ControllerTweaks::Flags>();
    // The outer optional says whether a pick has been drawn yet, and the inner one is the pick
    // itself, empty when no part is picked. Both are needed to tell "first frame" from "nothing
    // picked".
    std::optional<std::optional<int>> picked;  // none before the first frame
    // Weak, so the state doesn't keep the model alive and the destructor can find out whether it
    // is still there. It is empty until show() has run once.
    std::optional<AppModel::Weak> model;
    // Starts fully shown, so the column's first appearance has no fade.
    Animated reveal{1};

    // Ends a key capture: nothing waits for a key any more.
    void dropCapture() {
        // The flag is cleared even when the model has gone, since others may still hold these
        // flags.
        flags->listening = false;
        if (model)
            if (AppModel* m = model->lock()) m->padKeyListener = nullptr;
    }
    ColumnState() = default;
    // Copying is off because the destructor has an effect: a temporary copy going away would clear
    // the model's key listener while the column was still waiting for a key.
    ColumnState(const ColumnState&) = delete;
    ColumnState& operator=(const ColumnState&) = delete;
    ~ColumnState() { dropCapture(); }
};

// ---- JobKey ---------------------------------------------------------------------------------------

struct JobKey {
    ControllerJob::DotRows picture;
    std::string title;

    // The taller of picture and title decides: with a 13-point face that is 16 + 2 × 8 = 32
    // points. The section measures with this same function, so the key drawn and the space kept
    // for it agree.
    static float height() { return std::max(kJobPicture, Font::ui13().size) + 2 * kJobPadV; }

    // Takes the hover twice: the plain flag switches the key's face at once, while the sprung
    // value moves the key up by as much as half a point and darkens the word at the right. The
    // lift is left out of height(), so nothing below shifts.
    void draw(ImVec2 at, float width, bool hovering, double hover) const {
        KitContext& kit = KitContext::current();
        const Theme& theme = kit.theme();
        const float dy = static_cast<float>(-0.5 * hover);
        const ImVec2 min{at.x, at.y + dy}, max{at.x + width, at.y + height() + dy};
        KeyFace{.down = false, .lifted = hovering}.draw(ImGui::GetWindowDrawList(), min, max, theme);
        Painter painter = Painter::window();
        const FontFace face = Font::ui13();
        const float mid = (min.y + max.y) / 2;
        float x = min.x + kJobPadH;
        if (!picture.empty()) {
            DotPicture{.rows = picture, .colour = theme.ink}.draw(painter, {x, mid - kJobPicture / 2},
                                                                  {kJobPicture, kJobPicture});
            // Only a key with a picture indents its title: it starts 11 + 16 + 9 = 36 points in,
            // against 11 without one.
            x += kJobPicture + kJobSpacing;
        }
        painter.text(face, {x, mid - face.size / 2}, title, theme.ink);
        // The word at the right is measured first because it is placed back from the key's right
        // edge.
        const float change = face.measure(kJobChange).x;
        painter.text(face, {max.x - kJobPadH - change, mid - face.size / 2}, kJobChange,
                     muted(theme).mixed(theme.ink, hover));
    }
};

}  // namespace

// ---- Small rows -------------------------------------------------------------------------------------

void ControllerTweaks::keyText(Painter& painter, ImVec2 at, const std::string& title) {
    painter.text(Font::ui13(), at, title, muted(KitContext::current().theme()));
}

// Gives the size of a key before it is drawn, as the label plus the padding that keyButton() hands
// to KeyStyle. A 13-point face gives 13 + 4 + 4 = 21 points of height whatever the title. Keep the
// face and padding the same in both, or the stacked items will drift apart.
ImVec2 ControllerTweaks::keyButtonSize(const std::string& title) {
    const FontFace face = Font::ui13();
    return {face.measure(title).x + kControllerTweaksViewKeyPadding.leading +
                kControllerTweaksViewKeyPadding.trailing,
            face.size + kControllerTweaksViewKeyPadding.top + kControllerTweaksViewKeyPadding.bottom};
}

// The button gets the bare label size and adds its own padding, then calls back with the point
// where the label goes. fullInk affects only the label's colour and sunk only the key's face, so a
// caller can set either alone.
bool ControllerTweaks::keyButton(const char* id, const std::string& title, const std::string& help,
                                 bool fullInk, bool sunk) {
    const FontFace face = Font::ui13();
    const bool clicked = KeyStyle{.sunk = sunk, .padding = kControllerTweaksViewKeyPadding}.button(
        id, {face.measure(title).x, face.size}, [&](ImVec2 at) {
            Painter painter = Painter::window();
            if (fullInk)
                painter.text(face, at, title, KitContext::current().theme().ink);
            else
                keyText(painter, at, title);
        });
    // Has to follow the button with no other item in between, as the help is tied to the last
    // item.
    controllerTweaksViewHelpOnHover(help);
    return clicked;
}

ImVec2 ControllerTweaks::familyRowSize(ControllerJob::Family family) {
    const FontFace face = Font::ui10_5();
    return {kSwatch + kLegendSpacing + face.measure(familyTitle(family)).x, std::max(kSwatch, face.size)};
}

void ControllerTweaks::familyRow(ControllerJob::Family family) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 size = familyRowSize(family);
    // Swatch and title are both centred on this line, so the row stays even whichever of them is
    // the taller.
    const float mid = at.y + size.y / 2;
    Painter painter = Painter::window();
    painter.rect({at.x, mid - kSwatch / 2}, {at.x + kSwatch, mid + kSwatch / 2}, familyRGB(family), 1,
                 kSwatchRadius);
    const FontFace face = Font::ui10_5();
    painter.text(face, {at.x + kSwatch + kLegendSpacing, mid - face.size / 2}, familyTitle(family),
                 muted(KitContext::current().theme()));
    // The painter's shapes don't move ImGui's cursor or claim room. The dummy item does both, with
    // the size the section was measured with.
    ImGui::Dummy(size);
}

ImVec2 ControllerTweaks::heardKeyCapSize(MIDIControlKey key) {
    return {Font::mono12().measure(key.label()).x + 2 * kControllerTweaksViewCapPadding, kHeardCapHeight};
}

// Draws a pressed key face that can't be pressed: only a dummy item is submitted, so the cap takes
// up room but has no click.
void ControllerTweaks::heardKeyCap(MIDIControlKey key) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 size = heardKeyCapSize(key);
    const Theme& theme = KitContext::current().theme();
    Face{.shape = {at, {at.x + size.x, at.y + size.y}, kControllerTweaksViewCapRadius},
         .down = true,
         .lifted = false,
         .size = kHeardCapHeight}
        .draw(ImGui::GetWindowDrawList(), theme);
    const FontFace face = Font::mono12();
    Painter::window().text(face, {at.x + kControllerTweaksViewCapPadding, at.y + (size.y - face.size) / 2},
                           key.label(), muted(theme));
    ImGui::Dummy(size);
}

// Measures whichever of resetRow() and confirmRow() the flags call for. The two hints can wrap to
// different numbers of lines, so the height can change with confirming. "Keep" stands in for the
// other keys because a key's height doesn't depend on its title.
float ControllerTweaks::everyPartHeight(const Flags& flags, float width) const {
    const int count = changedParts();
    const std::string hint = flags.confirming ? confirmHint(count) : resetHint(count);
    const float hintHeight = hintBlock(hint).height(width);
    return hintHeight + kBlockSpacing + keyButtonSize("Keep").y;
}

void ControllerTweaks::resetRow(Flags& flags, float width) const {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const Block hint = hintBlock(resetHint(changedParts()));
    hint.draw(at, width);
    ImGui::SetCursorScreenPos({at.x, at.y + hint.height(width) + kBlockSpacing});
    // The click only sets the flag. The choice between the two rows has already been made for this
    // frame, so the question appears on the next one.
    if (keyButton("reset all", "Reset all", kResetHelp)) flags.confirming = true;
}

void ControllerTweaks::confirmRow(Flags& flags, float width) const {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const Block hint = hintBlock(confirmHint(changedParts()));
    hint.draw(at, width);
    const float y = at.y + hint.height(width) + kBlockSpacing;
    ImGui::SetCursorScreenPos({at.x, y});
    if (keyButton("keep", "Keep")) flags.confirming = false;
    // Submitting "Keep" moved the cursor to the next line, so the second key is placed by hand on
    // the same y, past the first key's width and a 6-point gap.
    ImGui::SetCursorScreenPos({at.x + keyButtonSize("Keep").x + kControllerTweaksViewRowSpacing, y});
    if (keyButton("put back", "Put back", {}, true)) putBack(flags);
}

// ---- The column -------------------------------------------------------------------------------------

std::shared_ptr<ControllerTweaks::Flags> ControllerTweaks::flags(const char* id) {
    KitContext& kit = KitContext::current();
    const ImGuiID key = ImGui::GetID(id);
    if (!kit.onScreen(key)) return std::make_shared<Flags>();
    return kit.state<ColumnState>(key).flags;
}

// Works in passes: it settles the state for the current pick, gathers every section as blocks,
// adds up their heights and then draws. Controls act during the drawing pass, after the sections
// have been chosen, so a change that adds or removes a section or item shows on the next frame.
void ControllerTweaks::show(ImVec2 size, const char* id) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();

    bool appeared = false;
    ColumnState& state = kit.state<ColumnState>(ImGui::GetID(id), &appeared);
    if (!state.model) state.model = model.weak();
    // Compares optionals, so going from no part to part 4, from part 4 to part 5 or back to none
    // all count as a new pick.
    if (!state.picked || *state.picked != picked) {
        // A new pick drops a key capture and fades the sections in; the first value does neither.
        if (state.picked) {
            state.dropCapture();
            if (kit.reduceMotion()) {
                // Jumping to the end also finishes a fade that was still running when reduced
                // motion came on.
                state.reveal.jump(1);
            } else {
                // Back to 0 first, so a pick made halfway through an earlier fade starts again
                // from nothing.
                state.reveal.jump(0);
                state.reveal.animate(1, Spring{kPickedSpring});
            }
        }
        // Without this the comparison above would hold on every frame, and the fade would restart
        // each time and never get anywhere.
        state.picked = picked;
    }
    // Stepped once a frame, after any restart and before the drawing, so all fading sections share
    // one value.
    state.reveal.step(kit.deltaTime());
    const std::shared_ptr<Flags> flags = state.flags;  // the state may move while controls act

    // Each section: its title, its rule, its items and their spacing.
    struct Drawn {
        Section section;
        std::vector<Block> blocks = {};
        float spacing = 0;
        bool fades = false;  // it comes with the pick
    };
    // Lives for this frame only. The blocks are drawn after the switch has ended, so their
    // closures copy the locals they need and don't refer to them.
    std::vector<Drawn> all;
    for (const Section& section : sections()) {
        Drawn d{.section = section};
        switch (section.kind) {
            case SectionKind::controller:
                d.spacing = kListSpacing;
                for (const MIDIController& c : controllers) {
                    // With no shownID no controller is marked as selected, and so each of them can
                    // be clicked.
                    const bool selected = shownID && *shownID == c.id;
                    const std::string name = c.id == kOwnID ? "Tessaron's own" : c.name;
                    d.blocks.push_back(fixedBlock(keyButtonSize(name), [this, c, selected, name](ImVec2 at) {
                        ImGui::SetCursorScreenPos(at);
                        ImGui::PushID(c.id);
                        // The selected controller is drawn sunk and in full ink. A click on it is
                        // ignored, so it gives no haptic and doesn't call choose again.
                        if (keyButton("controller", name, {}, selected, selected) && !selected) {
                            KitContext::current().haptics().perform(Haptics::Pattern::alignment);
                            if (choose) choose(c.id);
                        }
                        ImGui::PopID();
                    }));
                }
                break;
            case SectionKind::finish: {
                const FinishDiscs discs{.forController = true};
                // Measured once here, and the same discs value is copied into the drawing closure,
                // so height and picture come from the same settings.
                const float height = discs.size(model).y;
                d.blocks.push_back({[height](float) { return height; },
                                    [this, discs](ImVec2 at, float width) {
                                        ImGui::SetCursorScreenPos(at);
                                        discs.show(model, "finish", width);
                                    }});
                break;
            }
            case SectionKind::layout:
                d.blocks.push_back(hintBlock(kLayoutHint));
                break;
            case SectionKind::pickPart:
                d.fades = true;
                d.blocks.push_back(hintBlock(pickHint()));
                break;
            case SectionKind::screen:
                d.fades = true;
                d.blocks.push_back({[this](float w) { return screenChoiceHeight(w); },
                                    [this](ImVec2 at, float w) {
                                        ImGui::SetCursorScreenPos(at);
                                        screenChoice(w);
                                    }});
                break;
            case SectionKind::part: {
                d.fades = true;
                d.spacing = kBlockSpacing;
                // Reads picked, playing and standard without a test, so sections() may list this
                // kind only when all three are set and the index lies within both part lists.
                const int index = *picked;
                const bool continuous = continuousPart(index);
                // The job in force comes from playing and the one to go back to from standard.
                // Either can be empty, which stands for a part that does nothing.
                const std::optional<ControllerJob> job = playing->parts[static_cast<std::size_t>(index)].role;
                const std::optional<ControllerJob> defaultJob =
                    standard->parts[static_cast<std::size_t>(index)].role;
                d.blocks.push_back({[](float) { return JobKey::height(); },
                                    [this, index, job, continuous](ImVec2 at, float width) {
                                        ImGui::SetCursorScreenPos(at);
                                        const JobKey key{job ? job->dotRows(false) : ControllerJob::DotRows{},
                                                         job ? jobText(job, continuous) : "Does nothing"};
                                        const ImGuiID hoverID = ImGui::GetID("job key hover");
                                        // These closures are built anew each frame, so the hover
                                        // spring has to be kept in the kit's state for its
                                        // movement to carry on.
                                        Animated& hover = KitContext::current().state<Animated>(hoverID);
                                        DropdownButton{
                                            .trailing = false,
                                            .help = kJobHelp,
                                            .labelSize = {width, JobKey::height()},
                                            .label =
                                                [&](ImVec2 topLeft, bool) {
                                                    const bool hovering = ImGui::IsItemHovered();
                                                    hover.animate(hovering ? 1 : 0, Spring{kPickedSpring});
                                                    hover.step(KitContext::current().deltaTime());
                                                    key.draw(topLeft, width, hovering, hover.value());
                                                },
                                            .content =
                                                [sections = jobSections(index, job, continuous),
                                                 list = std::make_shared<std::optional<ActionsList>>()](
                                                    const Dropdown::CloseAction& close) {
                                                    if (!*list)
                                                        *list = ActionsList{.sections = sections,
                                                                            .searchable = true,
                                                                            .width = kMenuWidth,
                                                                            .done = close};
                                                    (*list)->show("jobs");
                                                }}
                                            .show("job");
                                    }});
                d.blocks.push_back(hintBlock(defaultLine(sendsLine(index), job, defaultJob, continuous)));
                // The key is there only when the part differs from its default, so an unchanged
                // part has two items here and a changed one three. Two empty jobs count as equal.
                if (job != defaultJob)
                    d.blocks.push_back(
                        fixedBlock(keyButtonSize("Use the default"), [this, defaultJob, index](ImVec2 at) {
                            ImGui::SetCursorScreenPos(at);
                            if (keyButton("use the default", "Use the default"))
                                setPartJob(defaultJob, index);
                        }));
                break;
            }
            case SectionKind::keyboard: {
                d.fades = true;
                const int index = *picked;
                // The part's key is read straight from its optional, so this section may be listed
                // only for a picked part that has one in the standard layout.
                const MIDIControlKey key = *standard->parts[static_cast<std::size_t>(index)].key;
                const std::optional<std::string> current = computerKey(index);
                // Height and drawing look at the same live flags, so the item can take another
                // size while it waits for a key.
                d.blocks.push_back({[flags](float w) { return keyCaptureHeight(*flags, w); },
                                    [this, flags, current, key](ImVec2 at, float w) {
                                        ImGui::SetCursorScreenPos(at);
                                        keyCapture(flags, current, key, w);
                                    }});
                break;
            }
            case SectionKind::everyPart:
                d.fades = true;
                d.blocks.push_back({[this, flags](float width) { return everyPartHeight(*flags, width); },
                                    [this, flags](ImVec2 at, float width) {
                                        ImGui::SetCursorScreenPos(at);
                                        // Tested when drawn, on the same flags that
                                        // everyPartHeight() measured with.
                                        if (flags->confirming)
                                            confirmRow(*flags, width);
                                        else
                                            resetRow(*flags, width);
                                    }});
                break;
            case SectionKind::colours:
                d.fades = true;
                d.spacing = kListSpacing;
                for (const ControllerJob::Family family : familiesInUse())
                    d.blocks.push_back(fixedBlock(familyRowSize(family), [family](ImVec2 at) {
                        ImGui::SetCursorScreenPos(at);
                        familyRow(family);
                    }));
                break;
            case SectionKind::heard: {
                d.fades = true;
                const std::vector<MIDIControlKey> keys = heardNotOnModel();
                // All the caps form one item in a single row. The width of 0 is harmless because
                // fixedBlock() reads only the height, and the row keeps that height even with no
                // keys.
                d.blocks.push_back(fixedBlock({0, kHeardCapHeight}, [keys](ImVec2 at) {
                    float x = at.x;
                    for (const MIDIControlKey key : keys) {
                        ImGui::SetCursorScreenPos({x, at.y});
                        // Each cap's ID comes from its key and not its place, so it doesn't change
                        // when keys are added before it.
                        ImGui::PushID(key.padSetKey().c_str());
                        heardKeyCap(key);
                        ImGui::PopID();
                        x += heardKeyCapSize(key).x + kListSpacing;
                    }
                }));
                break;
            }
        }
        all.push_back(std::move(d));
    }

    const float columnWidth = size.x;
    // Measuring and drawing must both use this inner width, since wrapped hints change height with
    // it.
    const float width = columnWidth - 2 * kPaddingH;
    const FontFace titleFace = Font::ui10_5();
    // Padding, title, gap, items and padding again. The drawing loop below places the title and
    // the stack by the same terms, so a change here needs one there.
    auto sectionHeight = [&](const Drawn& d) {
        return kSectionPadding + titleFace.size + kTitleSpacing + stackHeight(d.blocks, d.spacing, width) +
               kSectionPadding;
    };
    float full = kPaddingTop + kPaddingBottom;
    for (const Drawn& d : all) full += sectionHeight(d);

    // A height of 0 or less asks for what is left of the window, but only a scrolling column keeps
    // it. With 600 points left and 900 of content, a scrolling column is 600 high and any other
    // 900.
    if (size.y <= 0) size.y = ImGui::GetContentRegionAvail().y;
    if (!scrolls) size.y = full;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImGui::PushID(id);
    if (scrolls) {
        ImGui::PushStyleColor(ImGuiCol_ChildBg, 0);
        ImGui::BeginChild("##scroll", size, false, ImGuiWindowFlags_NoBackground);
    }
    // Read again after BeginChild, because inside the child the cursor includes the scroll offset.
    // origin stays the place outside it.
    const ImVec2 top = ImGui::GetCursorScreenPos();
    Painter painter = Painter::window();
    // Takes the larger height so that the background covers a short column's empty end as well as
    // a long one's whole content.
    painter.rect(top, {top.x + columnWidth, top.y + std::max(size.y, full)}, theme.bg);

    float y = top.y + kPaddingTop;
    for (const Drawn& d : all) {
        const float sectionTop = y;
        // Measured before the items are drawn, so a click that changes a flag in this section
        // can't move the sections below it within the same frame.
        const float h = sectionHeight(d);
        std::optional<StyleAlpha> fade;
        // The fade lasts until the end of this turn of the loop, so it covers the title, the items
        // and the rule, and is gone before the next section.
        if (d.fades) fade.emplace(state.reveal.value());
        // The kind is the section's ID, which holds only while sections() lists each kind at most
        // once.
        ImGui::PushID(static_cast<int>(d.section.kind));
        painter.text(titleFace, {top.x + kPaddingH, y + kSectionPadding}, d.section.title, muted(theme));
        drawStack(d.blocks, d.spacing,
                  {top.x + kPaddingH, y + kSectionPadding + titleFace.size + kTitleSpacing}, width);
        ImGui::PopID();
        y = sectionTop + h;
        if (d.section.rule) {
            // The rule is drawn over the section's last point, so it adds nothing to the measured
            // height.
            ImGui::SetCursorScreenPos({top.x + kPaddingH, y - 1});
            Rule{}.show(width);
        }
    }
    ImGui::SetCursorScreenPos(top);
    // Items were placed by hand, so this one item as high as the whole content tells ImGui how far
    // the column reaches and can scroll.
    ImGui::Dummy({columnWidth, full});
    if (scrolls) {
        // EndChild is owed whatever BeginChild returned, and the colour pushed before it is popped
        // in turn.
        ImGui::EndChild();
        ImGui::PopStyleColor();
    }
    ImGui::SetCursorScreenPos(origin);
    // Back outside, the column is claimed as one item of its final size, so whatever the caller
    // draws next starts below it.
    ImGui::Dummy(size);
    ImGui::PopID();
}

}  // namespace tessaron
