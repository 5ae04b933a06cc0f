// The OpenGL side of the render window: the context, the fixed scene state
// (clear colour, depth, lights, material, projection, viewport) and its
// release. Everything here runs on the user-interface thread.
#pragma once

#include <cstdint>

#include "platform/platform.h"

extern HDC hDC;     // the render window's own context; 0 after release
extern HGLRC hRC;   // the OpenGL rendering context; 0 after release

extern double FieldOfView;  // vertical field of view, degrees; always 15
extern double Aspect;       // width / height of the last InitGL
extern double NearPlane;    // ViewerDistance / 1000 at the last InitGL, m
extern double FarPlane;     // ViewerDistance * 1000 at the last InitGL, m
extern std::int16_t Theme;  // 0 dark view; any other value (-1) light view
// 0 the themes' own colours; any other value (-1) their high-contrast
// forms: a white light view, and lines and trails that keep 3:1 or more
// against the view's background to their ends.
extern std::int16_t HighContrast;
extern int ViewportHeight;     // device pixels, from the last InitGL
extern double ViewPixelRatio;  // device pixels per layout pixel at the last InitGL

// The render window's class, registered by the shell and unregistered here.
inline constexpr const char* kRenderWindowClass = "OpenGL WinClass";

// Gives the render window its context and makes it current; the view draws
// into that window from then on. A failed step shows its message ("Error",
// OK), posts the quit message (0) and returns.
void CreateGLContext(HWND window);

// The window the context was made for; 0 before and after ShutdownGL.
HWND ViewWindow();

// Sets the whole fixed state and the projection for a viewport of
// width x height pixels. Needs the context to be current. A height of 0 is
// harmless (the aspect then falls back to 1).
void InitGL(int width, int height);
// The size (layout pixels) the last InitGL set the view up for, to set it
// up again at that size.
extern int SetUpWidth, SetUpHeight;

// Releases the context and the window's device context, destroys the
// window (ViewWindow) and unregisters the render window's class. Safe to run
// again. Returns 1.
int ShutdownGL(HINSTANCE instance);
