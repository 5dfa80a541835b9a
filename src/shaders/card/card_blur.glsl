#version 330 core
// One pass of the card's separable Gaussian blur: `picture` blurred along `texelStep` (one texel of the
// picture in the pass's direction, in texture coordinates) with a standard deviation of `sigma` texels,
// taps out to three deviations. Past the picture's edges the edge pixels repeat, so the edges are not
// darkened toward clear.
uniform sampler2D picture;
uniform vec2 texelStep;
uniform float sigma;
in vec2 vUv;
out vec4 fragColor;

void main() {
    float s = max(sigma, 0.01);
    int reach = int(ceil(3.0 * s));
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int i = -reach; i <= reach; ++i) {
        float x = float(i);
        float w = exp(-0.5 * x * x / (s * s));
        sum += w * texture(picture, vUv + texelStep * x);
        total += w;
    }
    fragColor = sum / total;
}
