// The bake: what a surface of the given roughness facing each direction reflects of the studio, by 192
// GGX importance samples of env read at the blur of that roughness.
uniform float roughness;  // level ÷ 5

in vec2 vUv;
out vec4 fragColor;

void main() {
    vec3 N = uvDir(vUv);
    float a = max(roughness * roughness, 0.002);
    vec3 up = abs(N.z) < 0.999 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
    vec3 tx = normalize(cross(up, N));
    vec3 ty = cross(N, tx);
    vec3 sum = vec3(0.0);
    float weight = 0.0;
    for (uint k = 0u; k < 192u; ++k) {
        vec2 xi = vec2(float(k) / 192.0, radicalInverse(k));
        float phi = kTau * xi.x;
        float cosTheta = sqrt((1.0 - xi.y) / (1.0 + (a * a - 1.0) * xi.y));
        float sinTheta = sqrt(1.0 - cosTheta * cosTheta);
        vec3 H = normalize(tx * sinTheta * cos(phi) + ty * sinTheta * sin(phi) + N * cosTheta);
        vec3 L = reflect(-N, H);
        float nl = dot(N, L);
        if (nl > 0.0) {
            sum += env(L, roughness) * nl;
            weight += nl;
        }
    }
    fragColor = vec4(sum / max(weight, 0.001), 1.0);
}
