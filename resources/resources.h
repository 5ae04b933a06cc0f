// The built-in images, compiled into zv_resources with Qt's resource system:
//   :/zorvant/<NAME>.png       an icon at its largest size (32 x 32 for the
//                              button icons, 128 x 128 for ICON_app)
//   :/zorvant/<NAME>@<N>.png   the same icon drawn for N x N (ICON_app@32, @16)
//   :/zorvant/IMG_BACK.bmp     the panels' background, 1024 x 100, 24 bits
// Button icons come with <NAME>_H (hover) and <NAME>_D (disabled) beside them.
// Linking zv_resources is enough: the build links the resource data into
// every program that uses the library, static or not.
#pragma once

// Registers the images once more (harmless when already registered, e.g. for
// a program that is linked in an unusual way) and reports whether they can
// be found.
bool RegisterBuiltInImages();
