// The fragment stage of every visible mesh: the common end of every material, lit in the studio, shadowed
// and tone mapped.
uniform sampler2D tex;  // the mesh's own texture
uniform sampler2D plN;  // the mesh's surface scans: normal, roughness
uniform sampler2D plR;

in vec3 oWorld;
in vec3 oNormal;
in vec2 oUv;
in vec3 oLocal;
out vec4 fragColor;

void main() {
    int m = int(u.base.w);
    vec3 base = u.base.rgb;
    float metal = u.extra.y;
    float rough = u.extra.x;
    float spec = 0.5;
    float ao = 1.0;
    vec3 glow = vec3(0.0);
    vec3 N = normalize(oNormal);
    vec3 V = normalize(u.eye.xyz - oWorld);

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
    float shadowFloor = u.eye.w > 1.5 ? 0.62 : 0.42;
    float r = clamp(rough, 0.05, 1.0);
    vec3 col = shade(base, N, V, r, metal, spec, ao) * mix(shadowFloor, 1.0, vis) * 1.68 + sheenLight * ao + glow;
    if (u.room.x > 0.0) col += nearLights(oWorld, N, V, r, base, metal) * ao * mix(0.55, 1.0, vis) * u.room.x;
    fragColor = vec4(toDisplay(col), 1.0);
}
