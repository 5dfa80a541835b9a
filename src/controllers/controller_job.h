// What one part of a controller does in Live mode: recall a scene, show a picture, switch a card or a
// layer, hold the stage, tap the tempo, drive a master or a crossfade and so on. A plain value with its
// words (titles, short labels printed on drawn parts, the picker's captions), its family (which groups
// jobs in the pickers and colours a part's light), the titled sections in which the pickers offer jobs,
// and its JSON form: an object with one member named after the job, holding {"_0": N} for a numbered job
// and {} otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/json.h"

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

inline std::optional<ControllerJob> ControllerJob::fromJSON(const Json& value) { return read(value).job; }

}  // namespace tessaron

template <>
struct std::hash<tessaron::ControllerJob> {
    std::size_t operator()(const tessaron::ControllerJob& job) const noexcept {
        const std::size_t kind = static_cast<std::size_t>(job.kind());
        return std::hash<std::int64_t>{}(job.number()) * 31u + kind;
    }
};
