// Bricks, fragment stage: courses of bricks in mortar, each brick one of four shades.
//
// Lesson: a pair's own uniforms are its knobs. Each has a value written here, which holds until
// the command line sets another (--uniform BrickColor=1,0.3,0.2); an array is set an element at a
// time (--uniform 'Shade[2]=0.5').
#version 120

uniform vec3 BrickColor = vec3(0.62, 0.24, 0.14);
uniform vec3 MortarColor = vec3(0.78, 0.76, 0.70);
uniform vec2 BrickSize = vec2(1.6, 0.7);     // a brick and its joint, in object units
uniform vec2 MortarPct = vec2(0.92, 0.86);   // the share of BrickSize that is brick, across and up
uniform float Shade[4] = float[4](1.0, 0.85, 0.7, 0.92);

varying vec3 objectPosition;
varying float diffuse;

void main()
{
    // Walk round the object: x and z together make the course's length, y its height.
    vec2 place = vec2(objectPosition.x + objectPosition.z, objectPosition.y) / BrickSize;
    // Every other course is laid half a brick along.
    place.x += 0.5 * step(1.0, mod(place.y, 2.0));
    vec2 brick = floor(place);
    vec2 within = fract(place);

    vec2 inBrick = step(within, MortarPct);
    int shade = int(mod(brick.x * 3.0 + brick.y * 5.0, 4.0));
    vec3 colour = mix(MortarColor, BrickColor * Shade[shade], inBrick.x * inBrick.y);
    gl_FragColor = vec4(colour * diffuse, 1.0);
}
