// The view drawn afresh for the host: what every command that changes what
// the view shows ends with. User-interface thread only.
#pragma once

// The host's outer size, frame included, into Ui.Layout's RenderWidth and
// RenderHeight; nothing changes while the host has no rectangle.
void ReadHostSize();

// The GL set-up for the size in Ui.Layout (InitGL), then the scene compiled,
// the camera placed and the frame drawn (RedrawView).
void RefreshView();
