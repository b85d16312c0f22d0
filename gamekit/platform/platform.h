#pragma once
// The one list of functions every platform implements: the only place where the kit meets the
// machine it runs on. Each platform is a library of its own that defines all of them, and a program
// links exactly one (the choice is made in gamekit/CMakeLists.txt): gamekit_platform_sdl (SDL2
// window and sound, POSIX terminal) for the programs, gamekit_platform_web (a page's canvas, terminal
// widget and audio) for them in the emscripten build, gamekit_platform_null (headless, driven by the
// tests) for the unit tests. A platform includes nothing of the kit: the types that cross this line
// are its own (keyevent.h, picture.h, startorder.h), and the kit knows them by its own names.
//
// The parts: the window, audio, the terminal, and the program itself (its words, its threads' waits,
// its scratch files, its end). The kit's sources outside this folder name no platform and test no
// platform's macro (tools/check_platform_boundary.sh).
#include "gamekit/platform/keyevent.h"
#include "gamekit/platform/picture.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// ---------------------------------------------------------------------------------------------------
// The program: what it was started with, how its threads wait for one another, the files of its own
// that nothing else sees, and its end. Any thread unless said otherwise.

// The program's words as it was started: its name, then its arguments. Ready before main, for the
// kit's work that runs with the program's start.
std::vector<std::string> ProgramWords();

// Whether a thread that waits for another may spin a moment before it sleeps while the other runs on
// another processor. False where spinning could only hold the other off (a single processor).
bool WaitersMaySpin();
// A number for the processor the calling thread runs on, the same for two threads that share one;
// -1 when it cannot be told (the waiters then sleep at once). Cheap: no system call where avoidable.
std::int32_t CurrentProcessor();
// How many pauses a spinning waiter makes between two looks at the clock: fewer where the clock is
// cheap to read than where reading it costs as much as a great many pauses.
std::int32_t PausesPerClockRead();
// Moves the calling thread, which runs on processor, onto another processor it may run on, leaving
// the set it may run on as it was. False, having done nothing, when it may run on no other processor
// or the platform places its threads itself.
bool StepOffProcessor(std::int32_t processor);

// Sleeps while word holds expected, until WakeWordWaiters on it (or a spurious wake: the caller looks
// again); returns at once when it holds another value.
void WaitForWord(std::atomic<std::uint32_t>& word, std::uint32_t expected);
// Wakes every thread that sleeps in WaitForWord on word.
void WakeWordWaiters(std::atomic<std::uint32_t>& word);

// Readies ProcessBarrier: true when the platform gives it, a full memory barrier on every processor
// that runs one of the program's threads; false when the callers must pay for their own barriers.
// Asked before any thread relies on the answer.
bool EnableProcessBarrier();
// Runs that barrier; false when the system refused it after all.
bool ProcessBarrier();

// A new empty file for reading and writing, close-on-exec, that no other program sees and that is
// gone however the program ends: in memory where the platform can and inMemory asks, else in the
// temporary folder ($TMPDIR, else /tmp). -1 with errno on failure.
int NewScratchFile(bool inMemory);
// Another descriptor for reading and writing of a scratch file, close-on-exec. -1 with errno.
int DuplicateScratchFile(int fd);
// Closes a descriptor of a scratch file (the file itself goes with its last one).
void CloseScratchFile(int fd);
// 0 when the program may reach path as mode asks (R_OK, W_OK, X_OK, as access takes them), by its
// effective user where the system has one; else the errno the check met.
int AccessFailure(const char* path, int mode);

// Ends the program with status as exit does: the endings registered with atexit run, the static
// objects are destroyed and standard output is flushed. Game thread, or the endings themselves.
[[noreturn]] void Exit(int status);
// Ends the program with status at once, as _Exit does: from an ending (the endings not yet run are
// skipped), or from another thread when the game thread does not come.
[[noreturn]] void ExitNow(int status);

} // namespace Platform
