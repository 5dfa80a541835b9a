// The fragment stage of the shadow map: depth only, no colour. The depth stored carries the pass's bias,
// a constant and a part for the surface's slope toward the light, never more than the clamp.
void main() {
    float z = gl_FragCoord.z;
    float slope = max(abs(dFdx(z)), abs(dFdy(z)));
    gl_FragDepth = z + min(0.0004 + 1.5 * slope, 0.01);
}
