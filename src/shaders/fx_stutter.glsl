// Stutter: holds the picture on the beat, then lets it run. texture1 is the card's own output of the
// last frame; while the hold lasts the card shows that frame again, so the picture stands still.
// params: x Hold (the share of each step that the picture is held), y Every (Half, Beat, Bar: read by
// the renderer, which turns the song's beats into extra.x). extra.x is how far the current step has
// gone, 0…1; extra.y is 1 once the history holds a frame.
uniform sampler2D texture1;

void main() {
    float hold = clamp(u.params.x, 0.0, 1.0);
    bool held = u.extra.y > 0.5 && u.extra.x < hold;
    fragColor = held ? texture(texture1, vUv) : texture(texture0, vUv);
}
