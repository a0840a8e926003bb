// Bumps, fragment stage: the surface normal tilted by a normal map, lit, with the sky reflected.
//
// Lesson: textures of the pair's own. NormalMap and Sky are not the viewer's; the command line
// binds them (--texture NormalMap=textures/bumps.png --texture Sky=textures/uffizi), each on a
// texture unit of its own.
#version 120

uniform sampler2D NormalMap;     // tangent-space normals, (x, y, z) / 2 + 1/2
uniform samplerCube Sky;         // a cube map to reflect
uniform float Strength = 1.0;    // 0 flattens the bumps

varying vec3 eyePosition;
varying vec3 eyeNormal;
varying vec2 surfaceCoord;

void main()
{
    vec3 n = normalize(eyeNormal);
    vec2 uv = surfaceCoord;

    // The directions in which u and v grow along the surface, from their screen-space changes.
    vec3 dpx = dFdx(eyePosition);
    vec3 dpy = dFdy(eyePosition);
    vec2 duvx = dFdx(uv);
    vec2 duvy = dFdy(uv);
    vec3 tangent = dpx * duvy.t - dpy * duvx.t;
    vec3 bitangent = dpy * duvx.s - dpx * duvy.s;
    float scale = inversesqrt(max(max(dot(tangent, tangent), dot(bitangent, bitangent)), 1e-12));
    vec3 tilt = texture2D(NormalMap, uv).xyz * 2.0 - 1.0;
    n = normalize(n * tilt.z + Strength * scale * (tangent * tilt.x + bitangent * tilt.y));

    vec3 l = normalize(gl_LightSource[0].position.xyz - eyePosition);
    vec3 e = normalize(-eyePosition);
    float diffuse = max(dot(n, l), 0.0);
    float specular = diffuse > 0.0 ? pow(max(dot(n, normalize(l + e)), 0.0), 30.0) : 0.0;

    // Turn the reflected direction by the cube map's matrix, as the viewer turns its own cube map.
    vec3 r = (gl_TextureMatrix[0] * vec4(reflect(-e, n), 0.0)).xyz;
    vec3 colour = vec3(0.55, 0.57, 0.6) * (0.2 + diffuse * gl_LightSource[0].diffuse.rgb)
        + 0.35 * textureCube(Sky, r).rgb + 0.5 * specular;
    gl_FragColor = vec4(colour, 1.0);
}
