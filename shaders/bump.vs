// Bumps, vertex stage: eye-space position and normal, and the texture coordinates of set 0.
//
// Lesson: a normal map needs to know which way its texture runs across the surface. The fragment
// stage works that out from how the position and the coordinates change from pixel to pixel, so
// the vertex stage hands on nothing but these three.
#version 120

varying vec3 eyePosition;
varying vec3 eyeNormal;
varying vec2 surfaceCoord;

void main()
{
    eyePosition = (gl_ModelViewMatrix * gl_Vertex).xyz;
    eyeNormal = gl_NormalMatrix * gl_Normal;
    surfaceCoord = gl_MultiTexCoord0.st;
    gl_Position = ftransform();
}
