// The GL and GLU calls that compile the scene, behind one table of function
// pointers. The program uses the real calls; tests put a recorder in their
// place to check the compiled segments and colours without a context.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

struct SceneCalls {
    void (*PushMatrix)();
    void (*PopMatrix)();
    void (*NewList)(GLuint list, GLenum mode);
    void (*EndList)();
    void (*PolygonMode)(GLenum face, GLenum mode);
    void (*Begin)(GLenum mode);
    void (*End)();
    void (*Color3f)(GLfloat r, GLfloat g, GLfloat b);
    void (*Color4f)(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
    void (*Vertex3f)(GLfloat x, GLfloat y, GLfloat z);
    void (*Vertex3d)(GLdouble x, GLdouble y, GLdouble z);
    void (*ColorMaterial)(GLenum face, GLenum mode);
    void (*Enable)(GLenum cap);
    void (*Disable)(GLenum cap);
    void (*BindTexture)(GLenum target, GLuint texture);
    void (*Translated)(GLdouble x, GLdouble y, GLdouble z);
    GLUquadric* (*NewQuadric)();
    void (*QuadricDrawStyle)(GLUquadric* quadric, GLenum style);
    void (*QuadricTexture)(GLUquadric* quadric, GLboolean textured);
    void (*QuadricNormals)(GLUquadric* quadric, GLenum normals);
    void (*Sphere)(GLUquadric* quadric, GLdouble radius, GLint slices, GLint stacks);
    void (*DeleteQuadric)(GLUquadric* quadric);
    void (*PointSize)(GLfloat size);
    void (*BlendFunc)(GLenum source, GLenum destination);
    void (*DepthRange)(GLclampd nearValue, GLclampd farValue);
};

// The real GL and GLU functions.
extern const SceneCalls kGLSceneCalls;

// The table BuildScene uses; nullptr puts the real one back.
void SetSceneCalls(const SceneCalls* calls);
