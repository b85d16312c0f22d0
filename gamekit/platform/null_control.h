#pragma once
// Test-only control of the headless platform (gamekit_platform_null): inject window events, make
// the next start or open fail, and look at what the kit showed. Every call is thread-safe: the
// graph server thread drives the window while the test thread inspects it.
#include "gamekit/platform/picture.h"
#include "gamekit/platform/platform.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace NullPlatform {

// Forgets what tests set up or saw: queued events, planned failures, the present count, message
// boxes. Video and the window stay as the kit left them, since its server thread outlives a test.
void Reset();

// The next VideoStart fails with this reason (once).
void FailVideoStart(std::string reason);
// The next OpenWindow fails with this reason (once).
void FailNextOpen(std::string reason);
// The next OpenWindow takes this long before it opens the window or fails (once), as a window
// system that answers late.
void DelayNextOpen(std::chrono::milliseconds delay);
// WindowRoom answers width x height from now on, as a screen would; 0 x 0 (as after Reset): no screen.
void SetWindowRoom(std::int32_t width, std::int32_t height);

// Queues an event for WaitEvent and wakes a waiter.
void InjectEvent(const Platform::WindowEvent& event);
// Injected events not yet taken by WaitEvent.
std::size_t PendingEvents();

struct WindowInfo {
    bool open = false;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0; // Picture pixels, before the scale.
    std::int32_t height = 0;
    std::int32_t scale = 1;
    bool topmost = false;
};
WindowInfo Window();
bool WindowIsOpen();
// Windows opened since Reset.
std::uint64_t OpenCount();
bool VideoStarted();

// What the window shows, one pixel per picture pixel (black where nothing was presented yet);
// empty when no window is open.
Platform::Picture WindowContents();
// What the last window to close showed as it closed (empty before any closed since Reset).
Platform::Picture ContentsAtClose();
// Present calls that reached an open window since Reset.
std::uint64_t PresentCount();
// The rectangles of the last such call, clipped to the window.
std::vector<Platform::Rect> LastPresentRects();

// Whether CanShowMessageBox answers true (false after Reset), so tests can see boxes.
void SetMessageBoxAvailable(bool available);
struct MessageBoxRecord {
    std::string caption;
    std::string text;
    std::uint64_t count = 0; // Boxes shown since Reset.
};
MessageBoxRecord LastMessageBox();

} // namespace NullPlatform
