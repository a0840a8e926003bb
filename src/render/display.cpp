// The viewer's GLUT display callback: the start-up once, the scene, the swap.
#include "render/render.h"

#include <GL/freeglut.h>

// The start-up on the first call, then one frame and the buffer swap.
void displayFrame()
{
    startGraphics();
    drawScene();
    glutSwapBuffers();
}
