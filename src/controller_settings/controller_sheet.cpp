// The controller sheet as a whole: which profile is drawn, how parts glow from the watch, where the case
// goes, the backdrop, the case, the selection ring and the caption, and the view with its settle task.
#include "controller_settings/controller_sheet.h"

#include <algorithm>
#include <cmath>

#include "controller_settings/sheet_shapes.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"

namespace tessaron {
using namespace sheet_shapes;

// Draws a controller flat, as a case with its parts, glowing by what the watch has heard.
// profile() decides what to draw, layout() fits its case into the canvas and partRect() places
// each part in it. draw() then paints from back to front: dots, case, parts, selection ring,
// caption. show() wraps this in an ImGui item and passes the kit's current time, against which the
// glows are measured. The watch is kept by pointer and read afresh at each call, so it must
// outlive the sheet.
ControllerSheet::ControllerSheet(const ControllerWatch& watch, std::optional<MIDIController> controller,
                                 std::optional<int> selected, bool solid,
                                 std::optional<ControllerProfile::PadJobs> jobs,
                                 std::optional<ControllerProfile> drawn)
    : m_watch(&watch),
      m_controller(std::move(controller)),
      m_selected(selected),
      m_solid(solid),
      m_jobs(std::move(jobs)),
      m_drawn(std::move(drawn)) {}

// Built once and returned as a copy. It starts from a learned profile with no keys and then sets
// what the empty picture needs, dropping any groups and form.
ControllerProfile ControllerSheet::placeholder() {
    static const ControllerProfile made = [] {
        ControllerProfile p = ControllerProfile::learned("No controller", "", {});
        p.model = "No controller";
        p.maker = "";
        p.size = {200, 120};
        p.corner = 8;
        p.parts.clear();
        // Two rows of four pads, 44 points apart across and 46 down. Pad 5 lies at x = 16 + 44 * 1
        // = 60, y = 16 + 46 = 62. The last column ends at 184, leaving the same 16 at the right of
        // the 200-point case.
        for (int i = 0; i < 8; ++i)
            p.parts.emplace_back(ControllerPart::Kind::Case::pad,
                                 ControllerPart::Frame{16.0 + 44 * (i % 4), 16.0 + 46 * (i / 4), 36, 36});
        p.summary = "Plug in a MIDI controller";
        p.source = "Waiting";
        p.measured = false;
        p.finish = ControllerFinish::plain(RGB::bytes(29, 29, 31), RGB::bytes(59, 59, 62),
                                           RGB::bytes(44, 44, 46), RGB::bytes(189, 189, 189), false, true);
        p.groups.reset();
        p.form = ControllerForm{};
        return p;
    }();
    return made;
}

// The first that applies wins: no controller gives the placeholder, then a profile handed in, then
// the known model by name, then one learned from the keys heard. A handed-in profile is used as it
// is, so m_jobs is not laid on it.
ControllerProfile ControllerSheet::profile() const {
    if (!m_controller) return placeholder();
    if (m_drawn) return *m_drawn;
    if (std::optional<ControllerProfile> known = ControllerProfile::matching(m_controller->name)) {
        // An empty set of jobs counts as none and leaves the known profile's own jobs in place.
        if (m_jobs && !m_jobs->empty()) return known->applying(*m_jobs);
        return *known;
    }
    // The learned profile is made anew at each call, so the drawing follows the keys the watch
    // holds at that time. A controller that has sent nothing gives an empty list.
    const auto& heard = m_watch->heard.get();
    const auto found = heard.find(m_controller->id);
    return ControllerProfile::learned(m_controller->name, m_controller->maker,
                                      found == heard.end() ? std::vector<MIDIControlKey>{} : found->second);
}

// The time of the newest strike over all keys of this controller, or none if it has no controller
// or no strikes. The empty case returns early, so the starting value of minus infinity never gets
// out.
std::optional<double> ControllerSheet::lastStrike() const {
    if (!m_controller) return std::nullopt;
    const auto& struck = m_watch->struck.get();
    const auto found = struck.find(m_controller->id);
    if (found == struck.end() || found->second.empty()) return std::nullopt;
    double latest = -INFINITY;
    for (const auto& [key, strike] : found->second) latest = std::max(latest, strike.at);
    return latest;
}

bool ControllerSheet::isHeld() const {
    if (!m_controller) return false;
    const auto& held = m_watch->held.get();
    const auto found = held.find(m_controller->id);
    return found != held.end() && !found->second.empty();
}

bool ControllerSheet::paused(double now) const {
    if (isHeld()) return false;
    const std::optional<double> last = lastStrike();
    return !last || now - *last >= 1.0;
}

// Takes the strongest of the part's sources, not their sum, so a part with several keys gets no
// brighter for having them. The date must be on the same clock as the strike times. An index
// outside the profile gives 0.
double ControllerSheet::partGlow(const ControllerProfile& p, int index, double date) const {
    if (!m_controller || index < 0 || index >= static_cast<int>(p.parts.size())) return 0;
    const auto& struckAll = m_watch->struck.get();
    const auto struckFound = struckAll.find(m_controller->id);
    // A squared fall over 0.9 s: 1 at the strike, 0.25 after 0.45 s, 0 from 0.9 s on.
    const auto fade = [date](double at) {
        const double age = date - at;
        return age < 0.9 ? std::pow(1 - age / 0.9, 2) : 0.0;
    };
    double glow = 0;
    // A note of a later group lights the part that stands for its group.
    if (p.groups && struckFound != struckAll.end()) {
        for (const auto& [key, strike] : struckFound->second) {
            const std::optional<ControllerProfile::Match> match = p.partIndex(key);
            if (!match || !match->group) continue;
            const int g = *match->group;
            // Only the part listed for this very group lights up; a group number with no part
            // listed is passed over.
            if (g < 0 || g >= static_cast<int>(p.groups->parts.size()) || p.groups->parts[g] != index)
                continue;
            // The level of the strike is left out here, so a soft note lights the group's part as
            // much as a hard one.
            glow = std::max(glow, fade(strike.at));
        }
    }
    const auto& heldAll = m_watch->held.get();
    const auto heldFound = heldAll.find(m_controller->id);
    for (const MIDIControlKey& key : p.keys(index)) {
        double own = 0;
        // Held notes are stored by number alone, so without the note test a control change with
        // number 60 would glow while note 60 is held.
        if (key.isNote() && heldFound != heldAll.end()) {
            const auto note = heldFound->second.find(key.number);
            // Even the softest held note glows at 0.4, so it can be seen. A level of 0.5 gives 0.4
            // + 0.6 * 0.5 = 0.7, and it stays there until the note is released.
            if (note != heldFound->second.end()) own = 0.4 + 0.6 * note->second;
        }
        if (struckFound != struckAll.end()) {
            const auto strike = struckFound->second.find(key);
            // The same scale by level, faded by age. A full-level strike 0.45 s old gives 0.25, so
            // a note still held at 0.7 keeps its 0.7.
            if (strike != struckFound->second.end() && date - strike->second.at < 0.9)
                own = std::max(own, fade(strike->second.at) * (0.4 + 0.6 * strike->second.level));
        }
        glow = std::max(glow, own);
    }
    return glow;
}

// The resting place depends on the reason: 0.7 when there is no controller or no control change to
// read, 0 when there is one but the watch has no value for it yet.
double ControllerSheet::faderValue(const ControllerPart& part) const {
    if (!m_controller || !part.key || part.key->isNote()) return 0.7;
    const auto& values = m_watch->values.get();
    const auto found = values.find(m_controller->id);
    if (found == values.end()) return 0;
    const auto value = found->second.find(part.key->number);
    return value == found->second.end() ? 0 : value->second;
}

std::string ControllerSheet::accessibilityLabel() const {
    return m_controller ? m_controller->name + ", drawn" : "No controller plugged in";
}

ControllerSheet::Layout ControllerSheet::layout(const ControllerProfile& p, ImVec2 size) {
    const float areaW = size.x - 96, areaH = size.y - 110;
    Layout out;
    // Keeps a profile with no size from dividing by zero; the limit of 3 then sets the scale.
    const double w = std::max(p.size.width, 1e-9), h = std::max(p.size.depth, 1e-9);
    out.scale = static_cast<float>(std::min({areaW / w, areaH / h, 3.0}));
    const float caseW = static_cast<float>(p.size.width) * out.scale;
    const float caseH = static_cast<float>(p.size.depth) * out.scale;
    out.caseMin = {48 + (areaW - caseW) / 2, 40 + (areaH - caseH) / 2};
    out.caseMax = {out.caseMin.x + caseW, out.caseMin.y + caseH};
    return out;
}

// The result is in whatever space the layout is in: relative to the canvas as layout() returns it,
// on screen once draw() has moved it. The index is not tested here, so the caller must keep it in
// range.
std::pair<ImVec2, ImVec2> ControllerSheet::partRect(const ControllerProfile& p, int index, const Layout& l) {
    const ControllerPart::Frame& f = p.parts[static_cast<std::size_t>(index)].frame;
    const ImVec2 min{l.caseMin.x + l.scale * static_cast<float>(f.x),
                     l.caseMin.y + l.scale * static_cast<float>(f.y)};
    return {min,
            {min.x + l.scale * static_cast<float>(f.width), min.y + l.scale * static_cast<float>(f.height)}};
}

void ControllerSheet::draw(Painter& painter, ImVec2 origin, ImVec2 size, double date,
                           const Theme& theme) const {
    const RGB muted = theme.ink.movedTowards(theme.bg, 0.38);
    // The backdrop's dots, 12 points apart.
    const RGB dotColour = theme.ink.movedTowards(theme.bg, 0.84);
    // Starts one step in and stops short of the far edges, so no dot is centred on the border.
    for (float y = 12; y < size.y; y += 12)
        for (float x = 12; x < size.x; x += 12)
            painter.circle({origin.x + x, origin.y + y}, 0.6f, dotColour, 0.7);

    const ControllerProfile p = profile();
    const auto offset = [origin](ImVec2 v) { return ImVec2{origin.x + v.x, origin.y + v.y}; };
    // A solid sheet draws no flat case or parts, only the dots and, with a controller, the caption
    // near the bottom edge.
    if (m_solid) {
        if (m_controller) drawCaption(painter, offset({size.x / 2, size.y - 34}), p, date, theme);
        return;
    }
    Layout l = layout(p, size);
    // A canvas smaller than its margins has no room for the case: the backdrop and the caption only.
    if (!(l.scale > 0)) {
        if (m_controller) drawCaption(painter, offset({size.x / 2, size.y - 34}), p, date, theme);
        return;
    }
    // Moved to the screen before the outline, the parts and the ring are worked out, since all of
    // them start from these corners.
    l.caseMin = offset(l.caseMin);
    l.caseMax = offset(l.caseMax);
    const float radius = static_cast<float>(p.corner) * l.scale;
    const std::vector<ImVec2> outline = roundedRect(l.caseMin, l.caseMax, radius);
    const ControllerFinish& f = p.finish;
    if (!m_controller) {
        dashed(painter, outline, theme.ink.movedTowards(theme.bg, 0.66));
    } else {
        const bool light = f.light;
        if (ImDrawList* list = painter.list())
            FaceShadow{FaceShadow::Kind::drop, {black, light ? 0.22 : 0.45}, blur(22), {0, 14}}.cast(
                list, FaceShape{l.caseMin, l.caseMax, radius});
        // The stops are distances in points from the top of the case: a little lighter at the top,
        // the plain body colour halfway, a little darker at the bottom.
        const float top = l.caseMin.y, height = l.caseMax.y - l.caseMin.y;
        painter.fillPolygon(outline, {0, top}, {0, l.caseMax.y},
                            {stop(0, f.body.movedTowards(white, 0.07)), stop(height / 2, f.body),
                             stop(height, f.body.movedTowards(black, 0.1))});
        const std::vector<ImVec2> rim = roundedRect({l.caseMin.x + 0.75f, l.caseMin.y + 0.75f},
                                                    {l.caseMax.x - 0.75f, l.caseMax.y - 0.75f}, radius);
        painter.strokePolygon(rim, true, 1.2f, {0, top}, {0, top + 40},
                              {stop(0, white, light ? 0.7 : 0.16), stop(40, white, 0)});
        painter.strokePolygon(outline, true, 0.6f, {0, 0}, {0, 1}, flat(black, light ? 0.18 : 0.5));
    }

    // Each drawing points at the part and the finish inside p, so p must stay alive and unchanged
    // through the loop. The placeholder's pads pass through here too, with a glow of 0.
    for (int i = 0; i < static_cast<int>(p.parts.size()); ++i) {
        const ControllerPart& part = p.parts[static_cast<std::size_t>(i)];
        PartDrawing d;
        d.part = &part;
        std::tie(d.min, d.max) = partRect(p, i, l);
        d.glow = partGlow(p, i, date);
        // Without a role the job colour keeps its default.
        if (part.role) d.jobColour = familyRGB(part.role->family());
        d.groupPart =
            p.groups && std::find(p.groups->parts.begin(), p.groups->parts.end(), i) != p.groups->parts.end();
        d.finish = &f;
        d.caseMin = l.caseMin;
        d.caseMax = l.caseMax;
        d.caseRadius = radius;
        d.scale = l.scale;
        drawPart(painter, d, theme);
    }

    // The selection is an index picked elsewhere, and the profile drawn now may have fewer parts,
    // so it is tested first. The ring comes after the parts so that no neighbour covers it.
    if (m_selected && *m_selected >= 0 && *m_selected < static_cast<int>(p.parts.size())) {
        auto [min, max] = partRect(p, *m_selected, l);
        min = {min.x - 4, min.y - 4};
        max = {max.x + 4, max.y + 4};
        const ControllerPart::Kind::Case kind = p.parts[static_cast<std::size_t>(*m_selected)].kind.is;
        // The ring follows the part's shape: an ellipse for knobs and round parts, else a
        // rectangle with corners of a fifth of its shorter side, so a 44 by 60 ring gets a radius
        // of 8.8.
        const bool oval =
            kind == ControllerPart::Kind::Case::knob || kind == ControllerPart::Kind::Case::round;
        const std::vector<ImVec2> ring =
            oval ? ellipse(min, max) : roundedRect(min, max, 0.2f * std::min(max.x - min.x, max.y - min.y));
        painter.strokePolygon(ring, true, 2, {0, 0}, {0, 1},
                              {f.light ? stop(0, black, 0.85) : stop(0, white, 0.9)});
    }

    // Hangs 34 points below the case and fits in the 70 that layout() keeps free there. In its
    // example the case ends at 388.2 and the caption is centred at 422.2 of 480.
    const ImVec2 caption{(l.caseMin.x + l.caseMax.x) / 2, l.caseMax.y + 34};
    if (!m_controller) {
        const FontFace face = Font::ui13();
        const std::string words = "Plug in a MIDI controller";
        const ImVec2 measured = face.measure(words);
        painter.text(face, {caption.x - measured.x / 2, caption.y - measured.y / 2}, words, muted);
    } else {
        drawCaption(painter, caption, p, date, theme);
    }
}

// The point given is the middle of the caption. A name 100 wide centred at 300 starts at 250, and
// its dot is centred at 239.5, leaving 7 points between them.
void ControllerSheet::drawCaption(Painter& painter, ImVec2 at, const ControllerProfile& p, double date,
                                  const Theme& theme) const {
    const FontFace face = Font::ui13();
    const ImVec2 measured = face.measure(p.model);
    const float w = std::min(measured.x, 600.0f);
    const ImVec2 dot{at.x - w / 2 - 14 + 3.5f, at.y};
    painter.circle(dot, 3.5f, theme.ink.movedTowards(theme.bg, 0.38), 0.35);
    const std::optional<double> last = lastStrike();
    // Falls evenly from 1 to 0 in 0.4 s, so 0.1 s after a strike the live colour lies at 0.75 over
    // the faint dot.
    const double flash = last ? std::max(0.0, 1 - (date - *last) / 0.4) : 0;
    if (flash > 0) painter.circle(dot, 3.5f, theme.live, std::min(flash, 1.0));
    painter.text(face, {at.x - measured.x / 2, at.y - measured.y / 2}, p.model, theme.ink);
}

void ControllerSheet::show(ImVec2 size) const {
    KitContext& kit = KitContext::current();
    const ImGuiID id = ImGui::GetID("controller sheet");
    // The settle task: a strike wakes the sheet, and 1.05 s after the latest one it is known to rest.
    struct Settle {
        std::optional<double> strike;
        MainQueue::Token task = 0;
        int settled = 0;
    };
    Settle& settle = kit.state<Settle>(id);
    const std::optional<double> last = lastStrike();
    // Also true when the strikes go away or another controller's strike is the latest, since none
    // compares as different from any time.
    if (last != settle.strike) {
        settle.strike = last;
        // Dropping the earlier task leaves one waiting at most. With strikes at 0, 0.3 and 0.6 s
        // only the last one's runs, at about 1.65 s. The delay is just over the 1.0 s after which
        // paused() turns true.
        if (settle.task) MainQueue::shared().cancel(settle.task);
        // The task never outlives the state it raises (the kit drops both together).
        settle.task = kit.after(id, 1.05, [&settle] { ++settle.settled; });
    }

    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 end{at.x + size.x, at.y + size.y};
    Painter painter = Painter::window();
    const Theme& theme = kit.theme();
    // The corner radius is at most half the shorter side, so a very small sheet still gets a valid
    // shape.
    painter.rect(at, end, theme.chip, 1, std::min(10.0f, std::min(size.x, size.y) / 2));
    // Keeps the case's shadow and a long caption inside the sheet. The clip is pushed on the draw
    // list directly and popped from it in the same way.
    if (ImDrawList* list = painter.list()) list->PushClipRect(at, end, true);
    draw(painter, at, size, kit.now(), theme);
    if (ImDrawList* list = painter.list()) list->PopClipRect();
    // Painting does not move ImGui's cursor, so this claims the sheet's area in the layout.
    ImGui::Dummy(size);
}

}  // namespace tessaron
