// What every lit material of the device shares: the fragment's state, the bead-blast grain laid from
// all three axes, the scoop's surfaces and the rounding of an edge in the light.
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec3 vLocal;
out vec4 fragColor;

struct Frag {
    vec3 N;
    vec3 V;
    vec3 base;
    float rough;
    float metal;
    float spec;
    float ao;
    float coverage;
    float g;  // the grain's tone, added to the base at the end
};

mat3 modelAxes() { return mat3(u.model); }

// The grain of a 2D point: its slope (xy) and tone (z).
vec3 grain(vec2 p) {
    vec2 gp = 12.0 * p;
    vec2 gradient = vec2(noise(gp + vec2(0.5, 0.0)) - noise(gp - vec2(0.5, 0.0)),
                         noise(gp + vec2(0.0, 0.5)) - noise(gp - vec2(0.0, 0.5)));
    return vec3(gradient, noise(0.37 * gp) - 0.5);
}

// The scoop's surface, how far in from the side, at distance rho from the crown's axis.
float scoopX(float rho) {
    float t = clamp((rho - u.wheel.z) / max(u.wheelOpt.y - u.wheel.z, 0.01), 0.0, 1.0);
    return u.wheel.x - u.crownB.x * (1.0 - t) * (1.0 - t);
}

vec3 caseEdgeNormal(float x, float z) {
    float over = x - (u.wheel.x - 1.4);
    if (over <= 0.0) return vec3(0.0, 0.0, sign(z));
    float c = clamp(over / 1.4, 0.0, 1.0);
    return normalize(vec3(c, 0.0, sign(z) * sqrt(max(1.0 - c * c, 0.0))));
}

vec3 scoopNormal(float rho, vec2 q) {
    float span = max(u.wheelOpt.y - u.wheel.z, 0.01);
    float t = clamp((rho - u.wheel.z) / span, 0.0, 1.0);
    float slope = 2.0 * u.crownB.x * (1.0 - t) / span;
    vec2 radial = q / max(rho, 0.0001);
    return normalize(vec3(1.0, -slope * radial.x, -slope * radial.y));
}

vec3 roundOff(vec3 N, vec3 own, vec3 toward, float s) {
    vec3 bent = normalize(mix(normalize(own + toward), own, s));
    return normalize(N + modelAxes() * (bent - own));
}
