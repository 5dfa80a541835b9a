// Every piece of the device by its material code: the ground, the screens and the glass return early;
// the rest take the grain, their own material, the scoop cut and the common finishing.
void main() {
    // A program made for one material has its code fixed, so that every other material's steps fold away
    // when it is compiled (a software rasteriser runs both sides of a branch, even on a uniform).
#ifdef MATERIAL
    const int m = MATERIAL;
#else
    int m = int(u.params.x + 0.5);
#endif
    vec3 V = normalize(u.eye.xyz - vWorld);
    if (m == 10) {
        // The floor, neither lit nor tone-mapped: the backdrop itself away from the shadow and the pool.
        vec2 q = (vWorld.xz - vec2(u.params.w, 0.0)) / u.params.yz;
        float shadow = exp(-pow(abs(q.x), 3.0) * 1.5 - q.y * q.y * 2.4) * u.accent.x;
        float pool = exp(-q.x * q.x * 1.1 - q.y * q.y * 1.6) * u.accent.y;
        fragColor = vec4(u.base.rgb * (1.0 - shadow) + pool, 1.0);
        return;
    }
    if (m == 4) {
        fragColor = screenPixel();
        return;
    }
    if (m == 5) {
        fragColor = glassPixel(normalize(vNormal), V);
        return;
    }
    // The face plate's openings are cut away before its grain and maps are worked out: a software
    // rasteriser would otherwise shade every pixel of the screens' openings only to throw it away.
    if (m == 1 && faceCoverage(vLocal.xy) <= 0.0) discard;
    Frag f = Frag(normalize(vNormal), V, u.base.rgb, 0.42, u.extra.w, 0.5, 1.0, 1.0, 0.0);
    mat3 M = modelAxes();

    bool blasted = m == 0 || m == 1 || m == 2 || m == 11 || m == 12 || m == 13 || m == 14 || m == 16 || m == 17;
#ifdef QUICK
    // A frame while the device turns, drawn at a fraction of its size, is on screen for a moment only: the
    // grain and the bead-blast maps, finer than its pixels, give way to the roughness they average to (the
    // map's last level).
    vec3 micro = vec3(0.0);
    if (blasted) f.rough = mix(f.rough, textureLod(brT, vec2(0.5), 16.0).r * 0.9 + 0.12, 0.6);
#else
    // Bead-blast grain from all three axes.
    vec3 nl = normalize(vec3(dot(f.N, u.model[0].xyz), dot(f.N, u.model[1].xyz), dot(f.N, u.model[2].xyz)));
    vec3 tw = pow(abs(nl), vec3(4.0));
    tw /= max(tw.x + tw.y + tw.z, 0.0001);
    vec3 gz = grain(vLocal.xy);
    vec3 gx = grain(vLocal.zy + 17.0);
    vec3 gy = grain(vLocal.xz + 31.0);
    vec3 dimple = tw.z * vec3(gz.x, gz.y, 0.0) + tw.x * vec3(0.0, gx.y, gx.x) + tw.y * vec3(gy.x, 0.0, gy.y);
    float fade = 1.0 - ss(0.5, 1.6, length(fwidth(vLocal)) * 12.0);
    vec3 micro = M * (dimple * 0.07 * fade);
    f.g = (tw.z * gz.z + tw.x * gx.z + tw.y * gy.z) * u.extra.x * 0.6;

    if (blasted) {
        vec3 nz = texture(bnT, vLocal.xy / 72.0).xyz * 2.0 - 1.0;
        vec3 nx = texture(bnT, vLocal.zy / 72.0 + 0.37).xyz * 2.0 - 1.0;
        vec3 ny = texture(bnT, vLocal.xz / 72.0 + 0.71).xyz * 2.0 - 1.0;
        vec3 s = tw.z * vec3(nz.x, -nz.y, 0.0) + tw.x * vec3(0.0, -nx.y, nx.x) + tw.y * vec3(ny.x, 0.0, -ny.y);
        float facing = ss(0.08, 0.45, abs(dot(normalize(vNormal), V)));
        f.N = normalize(f.N + micro * 0.5 * facing + M * s * 0.35 * facing);
        float rg = tw.z * texture(brT, vLocal.xy / 72.0).r + tw.x * texture(brT, vLocal.zy / 72.0 + 0.37).r +
                   tw.y * texture(brT, vLocal.xz / 72.0 + 0.71).r;
        f.rough = mix(f.rough, rg * 0.9 + 0.12, 0.6);
    }
#endif
    bool paintedCase = m == 0 || m == 1 || m == 2 || m == 11 || m == 12 || m == 17;
    if (u.crownB.w > 0.0 && paintedCase) f.rough = mix(f.rough, max(f.rough, 0.62), clamp(u.crownB.w, 0.0, 1.0));

    if (m == 1) facePlate(f, vLocal.xy);
    if (m == 2) backPlate(f, vLocal.xy, micro);
    if (m == 11) socketFloor(f);
    if (m == 12) {
        f.base *= 0.9;
        f.ao *= 0.5 + 0.5 * (1.0 - vUv.y);
    }
    if (m == 3) {
        f.base *= 0.35;
        f.ao *= 0.3 + 0.4 * (1.0 - vUv.y);
        f.rough = 0.75;
        f.spec = 0.2;
    }
    if (m == 6 || m == 7) key(f, m);
    if (m == 8 || m == 9) screw(f, m);
    if (m == 13 || m == 14 || m == 16 || m == 17) crown(f, m);
    if ((m == 0 || m == 1 || m == 2) && u.wheelOpt.x > 0.5) scoopCut(f, m);

    // Detail finer than a pixel widens the highlight rather than flickering in it.
    vec3 dn = fwidth(f.N);
    float rough = sqrt(f.rough * f.rough + min(dot(dn, dn) * 1.5, 0.3));
    vec3 base = max(f.base + f.g, 0.0);
    vec3 colour = shade(base, f.N, V, clamp(rough, 0.05, 1.0), f.metal, f.spec, f.ao);
    if (u.params.w < 5.0 && (m <= 3 || m == 6 || m == 7)) {
        float dd = (vLocal.x + 0.35 * vLocal.y) / u.dims.x - u.params.w;
        colour += exp(-14.0 * dd * dd) * 0.32 * vec3(1.0, 0.99, 0.97);
    }
    fragColor = vec4(display(colour), f.coverage);
}
