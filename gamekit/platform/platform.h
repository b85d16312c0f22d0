#pragma once
// The one list of functions every platform implements: the only place where the kit meets the
// machine it runs on. Each platform is a library of its own that defines all of them, and a program
// links exactly one (the choice is made in gamekit/CMakeLists.txt): gamekit_platform_sdl (SDL2
// window and sound, POSIX terminal) for the programs, gamekit_platform_web (a page's canvas, terminal
// widget and audio) for them in the emscripten build, gamekit_platform_null (headless, driven by the
// tests) for the unit tests. A platform includes nothing of the kit: the types that cross this line
// are its own (keyevent.h, picture.h, startorder.h), and the kit knows them by its own names.
#include "gamekit/platform/keyevent.h"
#include "gamekit/platform/picture.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Platform {

// ---------------------------------------------------------------------------------------------------
// Window: one window that shows the kit's picture and reports what happens to it. Graph server thread
// only, apart from WakeEventWait and ShowMessageBox.

struct WindowEvent {
    enum class Kind : std::uint8_t {
        Expose,     // The window's contents were lost; show the whole picture again.
        CloseAsked, // The player closed the window.
        Key,        // A key went down or up in the window; key holds it.
        FocusGained,
        FocusLost,
        SnapshotKey, // F12: write a screenshot into the working directory.
        WindowLost,  // Another program destroyed the window: it is gone, as if the player had closed it.
        DisplayLost, // The connection to the display broke: no window can be shown again.
    };
    Kind kind = Kind::Expose;
    KeyEvent key;
};

// Starts the video subsystem. On failure returns false with a short reason.
bool VideoStart(std::string& error);
void VideoStop();

// Opens the one window, titled "Graph", not resizable, with a client area of width x height
// picture pixels, each shown scale x scale; topmost keeps it above other windows. On failure returns
// false with a short reason.
bool OpenWindow(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t scale,
                bool topmost, std::string& error);
void CloseWindow();

// The room for a window's client area on the display that holds (x, y), in window pixels: the
// display's usable area (without the desktop's panels and docks) less the frame the window system
// puts around the window that is open, else around the last one (none before the first). False when
// there is no screen to ask, as headless.
bool WindowRoom(std::int32_t x, std::int32_t y, std::int32_t& width, std::int32_t& height);

// Waits up to timeoutMs for the next window event; false when none came.
bool WaitEvent(WindowEvent& event, std::int32_t timeoutMs);
// Wakes a WaitEvent in progress; may be called from any thread.
void WakeEventWait();

// Copies the given rectangles of the picture (picture coordinates) to the window and shows them.
// The caller holds the picture steady meanwhile.
void Present(const Picture& picture, std::span<const Rect> rects);

// Whether a message box can be shown to the player (a real display is in use).
bool CanShowMessageBox();
// Shows a modal error box; an empty caption gives a box without one. Any thread.
void ShowMessageBox(const char* caption, const char* text);

// ---------------------------------------------------------------------------------------------------
// Audio: one wave file at a time on the sound device. One thread at a time; the games call it from
// their own thread, through the kit's sound module.

// Plays the WAV file at path (relative to the working directory), replacing any sound still playing.
// async: returns at once and the sound plays on; otherwise returns once it has played. False with a
// short reason when the file cannot be read, is not a valid WAV, or no sound device can be opened.
bool PlayWave(const char* path, bool async, std::string& error);
// Stops the sound and closes the device. Runs by itself at program end; safe to call more than once.
void AudioStop();

// ---------------------------------------------------------------------------------------------------
// Terminal: the console's standard input and output, raw while the game runs and restored however
// it ends.

// Whether standard input is a terminal.
bool InputIsTerminal();
// Puts the terminal into raw mode and arranges that its exact previous settings (and standard
// input's file flags) come back however the program ends, every signal that ends it included. Does
// nothing when input is not a terminal, apart from arranging that queued output is written out.
void EnterRawMode();
// Restores what EnterRawMode saved. Safe to call more than once and from a signal handler.
void RestoreTerminal();

// Reads up to buffer.size() bytes of standard input, waiting at most timeoutMs (-1: no limit).
// Returns the count read, 0 when the wait timed out, -1 at the end of input.
std::ptrdiff_t ReadInput(std::span<unsigned char> buffer, std::int32_t timeoutMs);

// Queues bytes for standard output. They are written at FlushOutput, when the queue is full, and at
// any ending of the program, a signal's included, in the order queued. Game thread only.
void QueueOutput(std::string_view bytes);
// Writes what is queued. A write to a closed standard output ends the program as SIGPIPE does.
void FlushOutput();
// Writes the echo of typed characters to the terminal, after what is queued: through standard output
// when that is a terminal, else straight to the terminal of standard input. Game thread only.
void WriteEcho(std::string_view bytes);

} // namespace Platform
