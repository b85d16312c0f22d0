#pragma once
// Test hooks of the graph module. Never used by games.
#include "gamekit/platform/picture.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace Kit::GraphTesting {

// The picture as it stands once every command posted so far has been drawn.
Platform::Picture CopyPicture();
// Measures the display as one of bitsPerPixel (the colour count follows from it at the next Init).
void SetDisplayBits(std::int32_t bitsPerPixel);
// Takes setting as GAMEKIT_SCALE's value (0: not set) from the next Init on, and tells a lowered
// zoom again. No window may be open.
void SetScaleSetting(std::int32_t setting);
// Stored images currently alive.
std::size_t ImageCount();
// Number of commands the drawing thread has carried out (first build; every command in the second).
std::uint64_t CommandsDrawn();
// How long Init waits for the window before it gives up; returns the limit it replaces.
std::chrono::milliseconds SetOpenTimeLimit(std::chrono::milliseconds limit);
#if GAMEKIT_DIRECT_DRAW
// Second build: hook (null: none) runs inside every drawing command, once it has drawn and before
// another thread may take the picture.
void SetCommandHook(void (*hook)());
// Second build: whether another thread (the window's) waits for the game's command to end.
bool WindowWantsPicture();
#endif

} // namespace Kit::GraphTesting
