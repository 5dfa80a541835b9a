// Slit-scan: every row from a different moment, so motion smears. texture1 is the card's stack of
// recent frames at a quarter of the stage's size: 32 slices, extra.x the slice written last, extra.y
// how many slices hold frames (0…32). Rows at the "now" edge show the picture as it is; the further a
// row lies from that edge, the older the frame it comes from.
// params: x Span (how far back the far edge reaches, up to the whole stack), y Direction (Down, Up,
// Left, Right: the way the past runs across the stage), z Curve (how the delay grows across it:
// slowly first below the middle, quickly first above), w Steps (0…16: 0 is smooth, more cuts the
// stage into that many bands, each from one moment).
uniform sampler2DArray texture1;

int optionIndex(int n, float t) {
    return int(clamp(floor(float(n - 1) * t + 0.5), 0.0, float(n - 1)));
}

vec4 frameAgo(float age, float head) {
    // age 0 is the picture now, at full size; older frames come from the stack.
    if (age < 0.5) return texture(texture0, vUv);
    float slice = mod(head - age + 64.0, 32.0);
    return texture(texture1, vec3(vUv, slice));
}

void main() {
    float head = floor(u.extra.x + 0.5);
    float count = floor(u.extra.y + 0.5);
    if (count < 1.0) {
        fragColor = texture(texture0, vUv);
        return;
    }
    float span = clamp(u.params.x, 0.0, 1.0);
    int direction = optionIndex(4, u.params.y);
    float curve = exp2((clamp(u.params.z, 0.0, 1.0) - 0.5) * 3.0);
    float steps = floor(16.0 * clamp(u.params.w, 0.0, 1.0));

    // How far this pixel lies from the "now" edge, 0…1.
    float across;
    if (direction == 0) across = 1.0 - vUv.y;       // Down: the top is now, the past runs down
    else if (direction == 1) across = vUv.y;        // Up
    else if (direction == 2) across = 1.0 - vUv.x;  // Left: the right edge is now, the past runs left
    else across = vUv.x;                            // Right
    if (steps > 0.5) across = min(floor(across * steps), steps - 1.0) / max(steps - 1.0, 1.0);
    across = pow(clamp(across, 0.0, 1.0), curve);

    // The newest slice is this frame's own capture, so the stack holds count − 1 frames of the past.
    float age = across * span * max(count - 1.0, 0.0);
    float older = floor(age);
    float f = age - older;
    vec4 a = frameAgo(older, head);
    vec4 b = frameAgo(min(older + 1.0, max(count - 1.0, 0.0)), head);
    fragColor = mix(a, b, f);
}
