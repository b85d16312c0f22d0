#pragma once
// The pure parts of the SDL window layer, apart so that tests can reach them without a display.
// Included only by the SDL platform files and their tests.
#include "gamekit/platform/keyevent.h"
#include "gamekit/platform/picture.h"

#include <SDL.h>

#include <cstdint>

namespace Platform {

// Turns one SDL key press or release into a console key event: PC scan code, virtual key, the
// character a US layout gives (shift, caps lock and ctrl applied) and the control-key state bits.
// Keys that mean nothing to the console come back with VirtualKey::None and are not forwarded.
KeyEvent TranslateSdlKey(SDL_Scancode scancode, SDL_Keycode keycode, Uint16 mod, bool down);

// Copies rect of the picture (clipped to the picture and to what the surface can show) into the
// surface, each pixel as a scale x scale block, in the surface's pixel format. The caller locks the
// surface when it must be locked. Returns the surface area written (w or h 0 when nothing was).
SDL_Rect CopyToSurface(const Picture& picture, const Rect& rect, std::int32_t scale, SDL_Surface& surface);

} // namespace Platform
