// Loading a profile into the renderer and taking still pictures of it. The view loads on every update,
// so a load compares one string and returns unless the model would look or play differently; a still
// draws one not-live frame into a target of its own and reads it back.
#include <charconv>
#include <cmath>

#include "models3d/controller_renderer.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/multisample_target.h"

namespace tessaron {

namespace {

using Case = ControllerPart::Kind::Case;

// The shortest decimal form that reads back as the same double.
void appendNumber(std::string& out, double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

void appendColour(std::string& out, const RGB& colour) {
    out += '(';
    appendNumber(out, colour.r);
    out += ',';
    appendNumber(out, colour.g);
    out += ',';
    appendNumber(out, colour.b);
    out += ')';
}

const char* kindName(const ControllerPart::Kind& kind) {
    switch (kind.is) {
        case Case::key:
            return kind.black ? "blackKey" : "key";
        case Case::pad:
            return "pad";
        case Case::round:
            return "round";
        case Case::button:
            return "button";
        case Case::knob:
            return "knob";
        case Case::joystick:
            return "joystick";
        case Case::screen:
            return "screen";
        case Case::grille:
            return "grille";
        case Case::panel:
            return "panel";
        case Case::fader:
            return "fader";
    }
    return "";
}

}  // namespace

std::string modelSignature(const ControllerProfile& profile) {
    std::string out = profile.model;
    out += ' ';
    out += std::to_string(profile.parts.size());
    out += ' ';
    appendNumber(out, profile.size.width);
    out += ' ';
    appendColour(out, profile.finish.body);
    out += ' ';
    if (profile.finish.live) appendColour(out, *profile.finish.live);
    out += ' ';
    for (std::size_t i = 0; i < profile.parts.size(); ++i) {
        const ControllerPart& part = profile.parts[i];
        if (i > 0) out += ',';
        if (part.role) {
            out += ControllerJob::name(part.role->kind());
            if (ControllerJob::isNumbered(part.role->kind()))
                out += "(" + std::to_string(part.role->number()) + ")";
        } else {
            out += '-';
        }
        out += '|';
        if (part.label) out += *part.label;
        // What the part is and what it sends: two controllers that differ only here must not share a
        // drawing (one would show knobs where the other has pads, and press with the wrong keys).
        out += '|';
        out += kindName(part.kind);
        for (const MIDIControlKey& key : profile.keys(static_cast<int>(i))) {
            out += '|';
            out += key.padSetKey();
        }
    }
    return out;
}

void ControllerRenderer::load(const ControllerProfile& newProfile) {
    std::string signature = modelSignature(newProfile);
    if (built && *built == signature) return;
    built = std::move(signature);
    profile = newProfile;
    build(*profile);
}

std::optional<gl::Image> ControllerRenderer::still(double now, double width, double height, double scale) {
    const double w = std::trunc(width * scale), h = std::trunc(height * scale);
    if (meshes.empty() || !device || !(w >= 1) || !(h >= 1) || w > 1 << 15 || h > 1 << 15)
        return std::nullopt;
    const int pixelsW = static_cast<int>(w), pixelsH = static_cast<int>(h);
    GLint drawFramebuffer = 0, readFramebuffer = 0, viewport[4] = {};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);
    const auto target = gl::MultisampleTarget::make(pixelsW, pixelsH, 4);
    if (!target) return std::nullopt;
    // The camera only takes the aspect, so the pixel size fits the model as the size in points would.
    encodeFrame(*target, now, false, pixelsW, pixelsH);
    gl::Image image = target->read();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (image.width != pixelsW || image.height != pixelsH) return std::nullopt;
    return image;
}

}  // namespace tessaron
