// The OpenGL render window inside the host: its procedure and the release of
// the context when it goes.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Cross-hair pointer, its own device context (the GL surface), redrawn
// whole on every resize.
inline constexpr UINT kRenderWindowClassStyle = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;

LRESULT RenderWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Lets go of the context of the render window: none current, the context
// deleted, the device context released, then the quit message. A step whose
// handle is already 0 is skipped, so running it again releases nothing twice.
void ReleaseRenderContext(HWND window);
