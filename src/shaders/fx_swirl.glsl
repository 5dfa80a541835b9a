// Swirl: the picture twisted round the card's point.
// params: x Twist (−1…1 across the slider: how many turns and which way; none at the middle),
// y Smear (the twisted picture drawn out along its circles), z Spin (the swirl keeps turning; phase
// runs one a second), w Radius (how far out the twist reaches).

const float PI = 3.14159265358979;
const int SMEAR_TAPS = 9;

void main() {
    float twist = (clamp(u.params.x, 0.0, 1.0) - 0.5) * 2.0 * 2.2 * PI;
    float smear = clamp(u.params.y, 0.0, 1.0);
    float spin = clamp(u.params.z, 0.0, 1.0);
    float radius = mix(0.08, 1.3, clamp(u.params.w, 0.0, 1.0));
    float aspect = u.size.x / max(u.size.y, 1.0);

    vec2 centre = vec2(u.point.x, 1.0 - u.point.y);
    vec2 d = (vUv - centre) * vec2(aspect, 1.0);
    float r = length(d);
    // The twist is strongest at the point and eases to nothing at the radius.
    float x = clamp(1.0 - r / radius, 0.0, 1.0);
    float w = x * x * (3.0 - 2.0 * x);
    float turn = twist * w + spin * u.phase * 2.5 * w;

    // Each tap is the point turned round the centre by its own angle: turn, less its share of the smear.
    // The taps' angles are evenly spaced, so the first one's cos and sin are worked out and then turned
    // on by the spacing from tap to tap, rather than an angle, a cos and a sin for every tap.
    vec4 sum = vec4(0.0);
    float total = 0.0;
    float reach = smear * 0.9 * w * (0.35 + abs(twist) / (2.2 * PI));
    float spread = reach * sign(twist + 1e-4);
    float first = turn + 0.5 * spread;
    float spacing = -spread / float(SMEAR_TAPS - 1);
    vec2 rotation = vec2(cos(first), sin(first));
    vec2 advance = vec2(cos(spacing), sin(spacing));
    for (int i = 0; i < SMEAR_TAPS; ++i) {
        float f = float(i) / float(SMEAR_TAPS - 1) - 0.5;
        vec2 turned = vec2(d.x * rotation.x - d.y * rotation.y, d.y * rotation.x + d.x * rotation.y);
        vec2 uv = centre + turned / vec2(aspect, 1.0);
        uv = 1.0 - abs(1.0 - mod(uv, 2.0));
        float k = 1.0 - abs(f);
        sum += texture(texture0, uv) * k;
        total += k;
        rotation = vec2(rotation.x * advance.x - rotation.y * advance.y, rotation.y * advance.x + rotation.x * advance.y);
    }
    fragColor = sum / total;
}
