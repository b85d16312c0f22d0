#pragma once
// The graph module's window: the server thread that opens and closes it, sizes it with a zoom, takes
// its events (or a replay's) and shows the picture's changes at the frame rate.
#include "gamekit/platform/platform.h"

#include <cstdint>
#include <string>

namespace Graph::Window {

// Game thread.

// Takes the zoom asked for in GAMEKIT_SCALE, with a message and 1 for a bad value.
void ReadScaleSetting();
// Starts the server thread once; false when it cannot be started.
bool StartServer();
void StopServer();
// Opens a window at (x, y) for a picture of width x depth and waits for it, at most the open time
// limit; false, with the reason on standard error, when it does not open.
bool Open(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t depth);
// Closes the window, if one is open, and waits for it.
void Close();
// Second build: hook (null: none) sees every window event on the server thread, first of all.
void SetHook(void (*hook)(const Platform::WindowEvent& message));

// Writes a start-up failure where the player sees it: always on standard error, and in a message
// box when there is a display to show one.
void ReportFailure(const char* text, const char* caption, const std::string& detail = {});

} // namespace Graph::Window
