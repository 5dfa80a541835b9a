// What one part of a controller does in Live mode: recall a scene, show a picture, switch a card or a
// layer, hold the stage, tap the tempo, drive a master or a crossfade and so on. A plain value with its
// words (titles, short labels printed on drawn parts, the picker's captions), its family (which groups
// jobs in the pickers and colours a part's light), the titled sections in which the pickers offer jobs,
// and its JSON form: an object with one member named after the job, holding {"_0": N} for a numbered job
// and {} otherwise.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/theme.h"
#include "platform/core/json_fwd.h"

namespace tessaron {

class ControllerJob {
public:
    // The 24 jobs in their declared order, which is also the order of their JSON names. Six carry a
    // number N (counted from 1 as the user sees it): scene, picture, card, solo, layer, layerMix.
    enum class Kind : std::uint8_t {
        scene,
        freeze,
        blackout,
        bypass,
        nextPicture,
        previousPicture,
        picture,
        tap,
        nudgeBack,
        nudgeOn,
        card,
        solo,
        layer,
        layerMix,
        intensity,
        master,
        crossfade,
        sceneSweep,
        glideLength,
        play,
        loop,
        record,
        pin,
        nextPadSet,
    };
    static constexpr int kindCount = 24;

    // Groups jobs in the pickers and gives each part's light its colour; in this order.
    enum class Family : std::uint8_t { scenes, holds, pictures, tempo, cards, masters, song, padSets };
    static constexpr int familyCount = 8;

    // A titled list of jobs that a picker offers (defined below).
    struct MenuSection;
    // The result of reading a job: the job, or the description of why it could not be read (below).
    struct Reading;

    // A job of this kind; `number` is kept only for the six numbered kinds. Implicit, so that a kind
    // without a number reads as its job: `ControllerJob::Kind::freeze`.
    constexpr ControllerJob(Kind kind, std::int64_t number = 0)
        : m_kind(kind), m_number(isNumbered(kind) ? number : 0) {}

    static constexpr ControllerJob scene(std::int64_t n) { return {Kind::scene, n}; }
    static constexpr ControllerJob picture(std::int64_t n) { return {Kind::picture, n}; }
    static constexpr ControllerJob card(std::int64_t n) { return {Kind::card, n}; }
    static constexpr ControllerJob solo(std::int64_t n) { return {Kind::solo, n}; }
    static constexpr ControllerJob layer(std::int64_t n) { return {Kind::layer, n}; }
    static constexpr ControllerJob layerMix(std::int64_t n) { return {Kind::layerMix, n}; }

    static constexpr bool isNumbered(Kind kind) {
        return kind == Kind::scene || kind == Kind::picture || kind == Kind::card || kind == Kind::solo ||
               kind == Kind::layer || kind == Kind::layerMix;
    }

    Kind kind() const { return m_kind; }
    // N of a numbered job; 0 for the others.
    std::int64_t number() const { return m_number; }

    // The job's name in JSON: "scene", "freeze", … "nextPadSet".
    static const char* name(Kind kind);

    // The job's title, as the controllers pane and the Live screen show it ("Card 5 on and off").
    std::string title() const;
    // The title for one part: a card's job on a knob or a fader reads "Card N's mix"; else the title.
    std::string partTitle(bool continuous) const;
    // The short label printed on a drawn part ("Card 5", "Nudge −", "A ↔ B").
    std::string shortLabel() const;
    // The picker's caption: the number alone for a numbered job, else the short label.
    std::string keyCaption() const;
    Family family() const;

    // The job's one-line explanation. `continuous` is true for a job held by a knob or a fader; only a
    // card's job reads differently there. The number of a numbered job is not in it.
    std::string explanation(bool continuous) const;

    // A picture of dots: rows from the top, each row's flags from the left, true for a lit dot. Pictures
    // differ in size (4, 5, 7 or 12 wide; 7 to 12 high): whoever draws one centres it.
    using DotRows = std::vector<std::vector<bool>>;
    // The job's picture; `lit` (its job in effect: the song plays, the loop is on, a hold is held)
    // changes the picture of freeze, blackout, bypass, play and loop only.
    DotRows dotRows(bool lit) const;
    // The picture that stands for every number of a numbered job's kind (scene, picture, card or solo,
    // layer or its mix) in the picker; the unlit picture for the other jobs.
    DotRows groupDots() const;

    // The sections in which a picker offers jobs: nine for buttons (pads, keys, buttons), four for knobs
    // and faders (continuous parts).
    static std::vector<MenuSection> menuSections(bool continuous);

    // The canonical JSON form.
    Json toJSON() const;
    // Reads a job. Of the object's members only those named after a job count, and there must be exactly
    // one; a numbered job's value must be an object holding a whole number under "_0" (other members
    // ignored), any other job's value an object of any content. Never throws. Any thread.
    static Reading read(const Json& value);
    // As read, dropping the description.
    static std::optional<ControllerJob> fromJSON(const Json& value);

    friend bool operator==(const ControllerJob&, const ControllerJob&) = default;

private:
    Kind m_kind;
    std::int64_t m_number;
};

struct ControllerJob::MenuSection {
    std::string title;
    std::vector<ControllerJob> jobs;
    friend bool operator==(const MenuSection&, const MenuSection&) = default;
};

struct ControllerJob::Reading {
    std::optional<ControllerJob> job;
    std::string failure;  // empty when read
};

// A family's title ("Scenes", "Held while pressed", …) and the colour its parts light in.
const char* familyTitle(ControllerJob::Family family);
RGB familyRGB(ControllerJob::Family family);
// Every family, in order: scenes first, pad sets last.
const std::array<ControllerJob::Family, ControllerJob::familyCount>& allFamilies();

// A picture written as text rows: one row of flags per row, one flag per byte, lit exactly at "X" (any
// other byte, "." included, is dark). An empty row stays empty.
ControllerJob::DotRows dotMatrix(const std::vector<std::string>& rows);
// Rows of twelve flags from masks: flag i (from the left) is bit 11 − i.
ControllerJob::DotRows dotMaskRows(const std::vector<std::uint16_t>& masks);
// One decimal digit as seven rows of five "X" or ".": n is clamped to 0…9, drawn in the dot font.
std::vector<std::string> digitDotRows(std::int64_t n);

inline std::optional<ControllerJob> ControllerJob::fromJSON(const Json& value) { return read(value).job; }

}  // namespace tessaron

template <>
struct std::hash<tessaron::ControllerJob> {
    std::size_t operator()(const tessaron::ControllerJob& job) const noexcept {
        const std::size_t kind = static_cast<std::size_t>(job.kind());
        return std::hash<std::int64_t>{}(job.number()) * 31u + kind;
    }
};
