// Trails: a wake behind everything that moves. texture1 is the card's own output of the last frame
// (opaque black before the first); each frame keeps a share of it, so what moves leaves a fading wake
// while what stands still stays as it is.
// params: x Length (how much of the last frame is kept: none at 0, a long wake at 1), y Drift (−1…1
// across the slider: the wake swells outward from the card's point, or sinks in toward it).
uniform sampler2D texture1;

void main() {
    vec4 now = texture(texture0, vUv);
    float keep = clamp(u.params.x, 0.0, 1.0) * 0.94;
    float drift = (clamp(u.params.y, 0.0, 1.0) - 0.5) * 2.0;

    // Reading the last frame a little closer to the point makes the wake swell outward frame by frame.
    vec2 centre = vec2(u.point.x, 1.0 - u.point.y);
    vec2 uv = centre + (vUv - centre) * (1.0 - 0.018 * drift);
    vec4 before = texture(texture1, clamp(uv, vec2(0.0), vec2(1.0)));
    // The wake keeps the brighter of the two a little longer, so light things streak cleanly.
    vec4 wake = mix(before, max(before, now), 0.35);
    fragColor = mix(now, wake, keep);
}
