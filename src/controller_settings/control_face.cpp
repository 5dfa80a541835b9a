// The face is read afresh at every drawing: the job from the profile, the level from the model's dial
// values or the watch, so a turned dial moves its number and meter as it turns.
#include "controller_settings/control_face.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "app/app_model.h"
#include "cards/dot_picture.h"
#include "controller_settings/pad_set_screen.h"
#include "kit/dot_digits.h"
#include "kit/dot_glyph_views.h"
#include "kit/fonts.h"
#include "kit/painter.h"

namespace tessaron {

namespace {

constexpr float kFaceSpacerMin = 12;  // points, not scaled: between the title and what is at its right

RGB faceMutedInk(const Theme& theme) { return theme.ink.movedTowards(theme.bg, 0.38); }

}  // namespace

std::optional<KeyGlyph> JobPicture::keyGlyph(const ControllerJob& job) {
    using K = ControllerJob::Kind;
    switch (job.kind()) {
        case K::freeze:
            return KeyGlyph{KeyGlyph::Kind::freeze};
        case K::blackout:
            return KeyGlyph{KeyGlyph::Kind::blackout};
        case K::bypass:
            return KeyGlyph{KeyGlyph::Kind::bypass};
        case K::nextPicture:
            return KeyGlyph{KeyGlyph::Kind::next};
        case K::previousPicture:
            return KeyGlyph{KeyGlyph::Kind::previous};
        case K::play:
            return KeyGlyph{KeyGlyph::Kind::play};
        case K::loop:
            return KeyGlyph{KeyGlyph::Kind::loop};
        case K::record:
            return KeyGlyph{KeyGlyph::Kind::record};
        // No glyph is an ordinary answer: draw() then shows the job's dot picture instead.
        default:
            return std::nullopt;
    }
}

void JobPicture::draw(Painter& painter, ImVec2 topLeft, float scale, ImGuiID id) const {
    const float box = kBox * scale;
    if (const std::optional<KeyGlyph> glyph = keyGlyph(job)) {
        // A new view whenever `on` changes, so its turn-on sequence plays from the start.
        KeyGlyphView{.glyph = *glyph, .on = on, .colour = colour}.draw(painter, topLeft, box,
                                                                       ImHashData(&on, sizeof on, id));
        return;
    }
    const float side = kDotBox * scale;
    // Centres the smaller dot picture in the box: at scale 1 that is (18 - 15.4) / 2 = 1.3 points
    // on each side.
    const float inset = (box - side) / 2;
    DotPicture{.rows = job.dotRows(on), .colour = colour}.draw(
        painter, {topLeft.x + inset, topLeft.y + inset}, {side, side});
}

RGB ControlFace::jobColour(const ControllerJob& job, const Theme& theme) {
    using K = ControllerJob::Kind;
    switch (job.kind()) {
        case K::intensity:
        case K::master:
        case K::play:
        case K::loop:
        case K::record:
        case K::pin:
            return theme.ink;
        default:
            return familyRGB(job.family());
    }
}

std::string ControlFace::levelNumber(double level) { return std::to_string(std::lround(level * 100)); }

std::string ControlFace::percentText(double level) { return ", " + levelNumber(level) + " percent"; }

// Dot i stands for the level i / 19, so the first and last dots mark the two ends. At 0.5 dots 0
// to 9 are lit, since 9 / 19 is about 0.474 and 10 / 19 about 0.526. Level 0 lights none, though
// dot 0 would otherwise pass. The small tolerance keeps a dot lit when rounding leaves the level a
// hair short of it.
bool ControlFace::meterDotLit(int i, double level) {
    return level > 0 && static_cast<double>(i) / (kMeterDots - 1) <= level + 0.0001;
}

ControlFace::Content ControlFace::content(const Theme& theme) const {
    Content c;
    const std::optional<ControllerProfile::Match> match = profile.partIndex(key);
    const ControllerPart* part = nullptr;
    // The index is checked against the parts before it is used; one outside them counts as no
    // part, which leaves the face without job or level.
    if (match && match->index >= 0 && match->index < static_cast<int>(profile.parts.size())) {
        c.part = match->index;
        part = &profile.parts[static_cast<std::size_t>(match->index)];
        c.job = part->role;
        c.continuous = part->kind.is == ControllerPart::Kind::Case::knob ||
                       part->kind.is == ControllerPart::Kind::Case::fader;
    }
    if (c.continuous) {
        // The model's dial value comes first. The watch's last value for this controller and
        // control number stands in when there is no job or the model has no value for it. Notes
        // are left out, because their numbers would be looked up among the values of dials. If
        // neither source has a value, `level` stays empty and the face shows no number or meter.
        if (c.job) c.level = model.dialValue(*c.job);
        if (!c.level && !key.isNote()) {
            const auto& values = model.liveWatch->values.get();
            if (const auto mine = values.find(controller.id); mine != values.end())
                if (const auto value = mine->second.find(key.number); value != mine->second.end())
                    c.level = value->second;
        }
    }
    c.colour = c.job ? jobColour(*c.job, theme) : faceMutedInk(theme);
    if (c.job) {
        c.title = c.job->partTitle(c.continuous);
    } else {
        // An empty label counts as none, so the key's own label is used and the title never starts
        // with a blank name.
        const std::string label = part && part->label && !part->label->empty() ? *part->label : key.label();
        c.title = label + " does nothing";
    }
    return c;
}

std::string ControlFace::accessibilityLabel(const Theme& theme) const {
    const Content c = content(theme);
    if (c.job && c.level) return c.title + percentText(*c.level);
    return c.title;
}

void ControlFace::draw(Painter& painter, ImVec2 min, ImVec2 max, const Theme& theme, ImGuiID id) const {
    // Worked out once, so the title, number, picture and meter of one drawing agree with each
    // other.
    const Content c = content(theme);
    const auto kf = static_cast<float>(k);
    painter.rect(min, max, RGB{0, 0, 0});

    // What stands at the right of the title: the level's number, else the job's picture.
    std::optional<DotDigits> digits;
    ImVec2 rightSize{0, 0};
    // What goes on the right is measured before the title, which is fitted to the room left over.
    // A level takes the place of the picture.
    if (c.level) {
        digits = DotDigits{.text = levelNumber(*c.level),
                           .pitch = 2.6f * kf,
                           .dot = 1.8f * kf,
                           .grid = true,
                           .alignment = DotDigits::Alignment::trailing};
        rightSize = digits->size();
    } else if (c.part && c.job) {
        rightSize = {28.8f * kf, 28.8f * kf};
    }
    const FontFace face = Font::glyphic(17 * kf);
    // The gap is taken off only when something stands on the right: 200 points wide at k = 1 with
    // a picture leaves 200 - 28.8 - 12 = 159.2 for the title. The floor of 1 keeps the width
    // positive on a very narrow face.
    const float titleRoom =
        std::max(1.0f, max.x - min.x - (rightSize.x > 0 ? rightSize.x + kFaceSpacerMin : 0.0f));
    const FittedText title = fitOneLine(face, c.title, titleRoom, 1);
    const ImVec2 titleSize = title.face.measure(title.text);
    // The row is as high as the taller of the two, and both are centred on its middle, so a title
    // in a smaller fitted font still lines up.
    const float rowHeight = std::max(titleSize.y, rightSize.y);
    const float rowMid = min.y + rowHeight / 2;
    painter.text(title.face, {min.x, rowMid - titleSize.y / 2}, title.text,
                 c.job ? theme.ink : faceMutedInk(theme));
    const ImVec2 right{max.x - rightSize.x, rowMid - rightSize.y / 2};
    if (digits) {
        digits->draw(painter, right, theme);
    } else if (c.part && c.job) {
        // The parts in effect are given as indices into the profile's parts, the same index that
        // content() stored.
        const bool on = model.partsInEffect(profile).count(*c.part) != 0;
        // The 18-point picture scaled by 1.6k about the centre of its 28.8k box.
        const float scale = 1.6f * kf;
        JobPicture{.job = *c.job, .on = on, .colour = c.colour}.draw(painter, right, scale, id);
    }

    // The meter: 20 dots, each centred in an equal share of the width.
    if (c.level) {
        const float top = min.y + rowHeight + 10 * kf;
        const float share = (max.x - min.x) / kMeterDots;
        // The centre lies one lit radius below `top`, so the lit dots touch that line; the smaller
        // unlit ones share their centre.
        const float centreY = top + 3 * kf;
        for (int i = 0; i < kMeterDots; ++i) {
            // The half share centres a dot in its slot: over 200 points a share is 10, so dot 0
            // sits at 5 and dot 19 at 195.
            const ImVec2 centre{min.x + share * (static_cast<float>(i) + 0.5f), centreY};
            if (meterDotLit(i, *c.level))
                painter.circle(centre, 3 * kf, c.colour);
            else
                painter.circle(centre, 2.2f * kf, theme.orbEmpty);
        }
    }
}

}  // namespace tessaron
