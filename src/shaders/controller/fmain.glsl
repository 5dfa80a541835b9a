// The fragment stage of every visible mesh: the material steps chosen by the material number, then the
// common end of every lit material, lit in the studio, shadowed and tone mapped. Overlays return their
// premultiplied colour and coverage at once.
out vec4 fragColor;

void main() {
#ifndef MATERIAL
    m = int(u.base.w);
#endif
    cutOuts();
    materialSetUp();
    vec4 over;
    if (overlay(over)) {
        fragColor = over;
        return;
    }
    caseSurfaces();
    scannedGrain();
    sidesTowardFoot();
    playingParts();
    if (cutAway) discard;

    // Moulded unevenness.
    if (m <= 8 || m == 22 || m == 23)
        base *= 1.0 + (vnoise(oLocal.xy / 14.0 + vec2(0.1 * oLocal.z)) - 0.5) * 0.045;
    // Where the surface turns faster than a pixel, it reads rougher.
    vec3 dn = fwidth(N);
    rough = sqrt(rough * rough + min(1.5 * dot(dn, dn), 0.3));
    float vis = sunlit(oWorld + 0.35 * normalize(oNormal));
    // The grazing sheen of matte plastic and rubber.
    vec3 sheenLight = vec3(0.0);
    if ((m <= 7 || m == 22 || m == 23) && u.sheen.y > 0.0)
        sheenLight = prefiltered(N, V, 0.75) * pow(1.0 - saturate(dot(N, V)), 4.0) * u.sheen.y;
    float shadowFloor = abs(u.eye.w) > 1.5 ? 0.62 : 0.42;
    float r = clamp(rough, 0.05, 1.0);
    vec3 col = shade(base, N, V, r, metal, spec, ao) * mix(shadowFloor, 1.0, vis) * 1.68 + sheenLight * ao + glow;
    if (u.room.x > 0.0) col += nearLights(oWorld, N, V, r, base, metal) * ao * mix(0.55, 1.0, vis) * u.room.x;
    fragColor = vec4(toDisplay(col), 1.0);
}
