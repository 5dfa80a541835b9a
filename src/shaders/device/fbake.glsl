// The bake: what a surface of the given roughness facing each direction reflects of the studio, by 192
// GGX importance samples of env read at the blur of that roughness.
uniform float rough;  // level / 5

in vec2 vUv;
out vec4 fragColor;

float reversedBits(uint k) {
    k = (k << 16u) | (k >> 16u);
    k = ((k & 0x55555555u) << 1u) | ((k & 0xAAAAAAAAu) >> 1u);
    k = ((k & 0x33333333u) << 2u) | ((k & 0xCCCCCCCCu) >> 2u);
    k = ((k & 0x0F0F0F0Fu) << 4u) | ((k & 0xF0F0F0F0u) >> 4u);
    k = ((k & 0x00FF00FFu) << 8u) | ((k & 0xFF00FF00u) >> 8u);
    return float(k) * 2.3283064365386963e-10;
}

void main() {
    vec3 N = uvDir(vUv);
    float a = max(rough * rough, 0.002);
    vec3 up = abs(N.z) < 0.999 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
    vec3 tx = normalize(cross(up, N));
    vec3 ty = cross(N, tx);
    vec3 sum = vec3(0.0);
    float weight = 0.0;
    for (uint k = 0u; k < 192u; ++k) {
        vec2 xi = vec2(float(k) / 192.0, reversedBits(k));
        float phi = kTau * xi.x;
        float cosTheta = sqrt((1.0 - xi.y) / (1.0 + (a * a - 1.0) * xi.y));
        float sinTheta = sqrt(1.0 - cosTheta * cosTheta);
        vec3 H = normalize(tx * sinTheta * cos(phi) + ty * sinTheta * sin(phi) + N * cosTheta);
        vec3 L = reflect(-N, H);
        float nl = dot(N, L);
        if (nl > 0.0) {
            sum += env(L, rough) * nl;
            weight += nl;
        }
    }
    fragColor = vec4(sum / max(weight, 0.001), 1.0);
}
