// Bricks, vertex stage: hands on the object-space position and the light that reaches the vertex.
//
// Lesson: a pattern laid out in object space stays on the object when the camera turns. The
// fragment stage lays the bricks on the object's own coordinates, not on the screen's.
#version 120

varying vec3 objectPosition;
varying float diffuse;

void main()
{
    objectPosition = gl_Vertex.xyz;
    vec3 eyePosition = (gl_ModelViewMatrix * gl_Vertex).xyz;
    vec3 n = normalize(gl_NormalMatrix * gl_Normal);
    vec3 l = normalize(gl_LightSource[0].position.xyz - eyePosition);
    diffuse = 0.25 + 0.75 * max(dot(n, l), 0.0);
    gl_Position = ftransform();
}
