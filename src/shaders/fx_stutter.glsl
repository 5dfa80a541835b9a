#version 330 core
// Stutter: holds the picture on the beat, then lets it run. texture1 is the card's own output of the
// last frame; while the hold lasts the card shows that frame again, so the picture stands still.
// params: x Hold (the share of each step that the picture is held), y Every (Half, Beat, Bar: read by
// the renderer, which turns the song's beats into extra.x). extra.x is how far the current step has
// gone, 0…1; extra.y is 1 once the history holds a frame.
layout(std140) uniform Buffer0 {
    vec2 size; float time; float phase; vec4 params; vec4 levels;
    vec4 colourA; vec4 colourB; vec4 colourC; vec2 point; vec2 extra;
} u;
uniform sampler2D texture0;
uniform sampler2D texture1;
in vec2 vUv;
out vec4 fragColor;

void main() {
    float hold = clamp(u.params.x, 0.0, 1.0);
    bool held = u.extra.y > 0.5 && u.extra.x < hold;
    fragColor = held ? texture(texture1, vUv) : texture(texture0, vUv);
}
