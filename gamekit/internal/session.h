#pragma once
// Record and replay of a whole session. With GAMEKIT_RECORD=FILE every input the program takes from
// outside (keys, window events, the end of input, clock readings, the character set, sound results,
// which files exist and the files it reads, its arguments) is written to FILE as it comes; with
// GAMEKIT_REPLAY=FILE the program takes them from FILE instead and its waits take no time (or their own, with
// GAMEKIT_REPLAY_SPEED=1). Neither set: every hook is one test of the mode. Starts with the program, before
// the modules that read the clock or feed the console.
#include "gamekit/internal/recording.h"
#include "gamekit/platform/keyevent.h"
#include "gamekit/sysclock.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Kit::Session {

enum class Mode : std::uint8_t { Live, Record, Replay };

// Fixed before main; never changes afterwards.
Mode CurrentMode();

// The kit's version, written into every recording; a recording of another version is refused.
constexpr std::string_view KIT_VERSION = "1.0";

// Console (game thread, under the console's lock): the game thread makes its next observation and
// gets its number, counted from 1. Recording: the window events told since the one before join at
// it. Replay: the recording's window events up to it go to the window-event sink.
std::uint64_t Observe();
// Console (game thread, under the console's lock): a read that waited at its observation has its key
// or the end of input. Recording: the window events told while it waited join at that observation,
// since they end no read.
void ReadWaited();
// Console (game thread, under the console's lock). Recording: a key or the end of input joined the
// queue at that observation.
void RecordKey(std::uint64_t observation, const Platform::KeyEvent& event);
void RecordEndOfInput(std::uint64_t observation);
// Replay: the keys recorded up to that observation and not given out yet, in their order (valid until
// the next call).
std::span<const Recording::Key> KeysUpTo(std::uint64_t observation);
// Graph's window thread: something the window told the program. Recording: it joins at the game
// thread's next observation, or at the one a waiting read is at; otherwise there is nothing to keep.
// Takes only the recording's own lock, which nothing holds while it waits on the window.
void RecordWindowEvent(Recording::WindowEvent event);
// Replay (game thread, before the window's thread starts): where the recording's window events go,
// at their observation. The sink is called from Observe, under the console's lock, so it must take
// no lock a window thread holds while it pushes a key.
void SetWindowEventSink(void (*sink)(Recording::WindowEvent));
// Replay: whether the recorded end of input has come by that observation.
bool EndOfInputBy(std::uint64_t observation);
// Replay: whether that observation lies past what a recording cut short saw. The caller then ends
// the program with EndPastTheRecording, not under the console's lock.
bool PastTheRecording(std::uint64_t observation);
[[noreturn]] void EndPastTheRecording();
// Replay: a blocking read at that observation found no key in the recording. Returns when the
// recording ended normally there (the read then sees the end of input); otherwise ends the program
// with a line that says why. Not under the console's lock.
void WaitWithoutKey(std::uint64_t observation);

// Clock: in a replay, t gets the next recorded reading and the result is true.
bool ReplayClock(SysClock::DateTime& t);
void RecordClock(const SysClock::DateTime& t);

// Whether waits are to take no time: a replay, unless GAMEKIT_REPLAY_SPEED=1 asks for the recorded
// pace.
bool SkipWaits();
// Writes out what is recorded so far and how far the observations came; called at every wait, so a
// killed program leaves a file that replays up to its last wait.
void FlushRecording();
// The program pauses: a delay, a sound, or a key read (game thread, before it takes the console's
// lock). Pauses are counted alike in a recording and its replay; a recording notes now and then what
// the program had shown by then, and a replay that comes out otherwise ends there with a line that
// says so. Recording: writes out what is recorded so far, as FlushRecording.
void Pause();
// Console text the program wrote (game thread), for those notes.
void NoteOutput(std::string_view bytes);

// Replay: the recorded arguments (the words after the program name); null otherwise.
const std::vector<std::string>* ReplayedArguments();
// Replay: the recorded character set of the terminal (true: UTF-8); nothing otherwise.
std::optional<bool> ReplayedUtf8();
// Replay: whether the recorded keys came from a terminal (which sees typed lines echoed); nothing
// otherwise.
std::optional<bool> ReplayedInputIsTerminal();

// A file was opened for reading on fd under name (fd < 0: it could not be opened). Recording: notes
// its digest. Replay: compares it with the recorded one and ends the program with a line that says
// which file when they differ.
void FileOpened(std::string_view name, int fd);
// The program asked whether a file exists, and that was the answer. Recording: notes it. Replay:
// ends the program with a line that says which file when the recorded answer differs.
void FileExists(std::string_view name, bool exists);

// Sound: in a replay, the recorded result of the next play; nothing otherwise.
std::optional<bool> ReplayedSound();
void RecordSound(bool played);

} // namespace Kit::Session
