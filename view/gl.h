// The OpenGL side of the render window: the context, the fixed scene state
// (clear colour, depth, lights, material, projection, viewport) and its
// release. Everything here runs on the user-interface thread.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "view/view_state.h"

// Its handles and the projection it set up are the view's record
// (View.GL, view/view_state.h); the themes are View.Settings.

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

// Releases the context and the window's device context, destroys the
// window (ViewWindow) and unregisters the render window's class. Safe to run
// again. Returns 1.
int ShutdownGL(HINSTANCE instance);
