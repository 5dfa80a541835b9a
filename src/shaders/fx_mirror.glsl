// Mirror: the picture folded round the card's point into a kaleidoscope.
// params: x Folds (2, 4, 6, 8 mirrored wedges), y Angle (0…180°, where the first mirror lies),
// z Spin (turns the wedges; it reaches the shader through phase, which grows by Spin × 0.6 a second),
// w Zoom (closes in on the point).

const float PI = 3.14159265358979;

int optionIndex(int n, float t) {
    return int(clamp(floor(float(n - 1) * t + 0.5), 0.0, float(n - 1)));
}

void main() {
    float folds = 2.0 * float(optionIndex(4, u.params.x) + 1);
    float angle = clamp(u.params.y, 0.0, 1.0) * PI;
    float turn = u.phase * 1.6;
    float zoom = clamp(u.params.w, 0.0, 1.0);

    float aspect = u.size.x / max(u.size.y, 1.0);
    vec2 centre = vec2(u.point.x, 1.0 - u.point.y);
    vec2 d = (vUv - centre) * vec2(aspect, 1.0);
    float r = length(d);
    float wedge = 2.0 * PI / folds;
    float a = atan(d.y, d.x) - angle - turn;
    a = mod(a, wedge);
    if (a > 0.5 * wedge) a = wedge - a;  // every other wedge is mirrored
    a += angle;
    vec2 from = vec2(cos(a), sin(a)) * r * (1.0 - 0.8 * zoom);
    vec2 uv = centre + from / vec2(aspect, 1.0);
    uv = 1.0 - abs(1.0 - mod(uv, 2.0));  // beyond the edges, the picture is mirrored again
    fragColor = texture(texture0, uv);
}
