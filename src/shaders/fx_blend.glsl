// The look-change fade: the previous look's picture (texture 1) over the new frame (texture 0) by the
// amount in params x: 1 shows the old picture, 0 the new one, linear in between.
uniform sampler2D texture1;
void main() {
    fragColor = mix(texture(texture0, vUv), texture(texture1, vUv), clamp(u.params.x, 0.0, 1.0));
}
