// The bodies' pictures: bitmap files turned into OpenGL textures, and the
// dialog that picks a new file for a body. User-interface thread only.
#pragma once

#include <array>
#include <string>

#include "platform/platform.h"

// Reads the bitmap at path and makes one new texture from it. Returns its
// name, or 0: the file is missing (reported in a box), not a bitmap the
// reader converts (silent), or no OpenGL context is current (the file is
// still read and a missing one still reported).
unsigned LoadTexture(const std::string& path);

// TexId(body) = LoadTexture(TexFile(body)) for every body (View.Looks). The
// texture a reload replaces is deleted.
void LoadAllTextures();

// The mean colour (red, green, blue, 0..1) of the picture a texture was made
// from, for drawing its body as a small marker; white for 0 (no texture) and
// for a name LoadTexture did not make.
std::array<float, 3> TextureMeanColour(unsigned name);

// Lets the user pick the bitmap for body (1 or 2) and stores its path in
// View.Looks.TexFile(body); a cancel says "Nothing changed !". The dialog is owned
// by owner (the VIEW panel) and opens in programFolder + "texture/".
// Always returns 1.
int ChooseTextureImage(int body, HWND owner, const std::string& programFolder);
