#pragma once
// The graph module's handoff: how a filled command record reaches the picture, and how the changes
// it made reach the window. One file per build carries it out: graph_handoff_thread.cpp hands each
// command to the drawing thread, graph_handoff_direct.cpp draws it at once on the game's thread.
#include "gamekit/internal/graph_commands.h"
#include "gamekit/platform/picture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Graph::Handoff {

// Game thread.

// Returns the record to fill for the next command. First build: waits until the previous command
// is done. Without a drawing thread the command is filled into a scratch record and dropped.
Commands::GraphCommand& BeginCommand(std::uint8_t code);
// Hands the filled record over (first build) or carries it out at once (second build).
void EndCommand();
// BeginCommand, the first seven parameters (0 for those not given) and EndCommand in one call, for
// the commands of parameters only. Kept in registers, the parameters cost nothing extra; gathered on
// the stack around a call for the record, they cost the second build's drawing call a third of its
// time (their reload misses the store forwarding).
void Post(std::uint8_t code, std::int32_t p0 = 0, std::int32_t p1 = 0, std::int32_t p2 = 0,
          std::int32_t p3 = 0, std::int32_t p4 = 0, std::int32_t p5 = 0, std::int32_t p6 = 0);
// Waits until the last command posted has been carried out, leaving command-done set.
void WaitCommandDone();
#if !GAMEKIT_DIRECT_DRAW
// Waits for the last command and gives its result; false when it was dropped (no drawing thread).
bool TakeResult(std::uint32_t& result);
#endif
// Init's steps on either side of the window's opening, for a picture of width x depth: the second
// build makes it before the window opens, the first has the drawing thread make it once the window
// (and with it the drawing thread) is there.
void BeforeWindowOpens(std::int32_t width, std::int32_t depth);
void AfterWindowOpened(std::int32_t width, std::int32_t depth);
// Called once the server has ended, so that no drawing thread is still being started. That may be
// one that no Init has taken on: the server starts it with a window that came too late for its Init.
void StopDrawer();

// Any thread: waits a while, at most, until every command posted before the call has been drawn.
void AwaitPosted();

// Server thread.

// First build: starts the drawing thread with the first window; false, with the reason in error,
// when it cannot be started.
bool StartDrawer(std::string& error);
// Whether a window is open to show the changes; while none is, changes are not collected.
void SetWindowLive(bool live);
// Something waits to be shown.
bool ChangesPending();
// Has the whole picture shown again (the window was exposed or has just opened).
void MarkAllChanged();
// Takes the changes not shown yet and copies those parts of the picture into shown; returns them,
// limited to the picture.
std::vector<Platform::Rect> CopyChanges(Platform::Picture& shown);
// Drops the changes not shown yet (the window has closed).
void ForgetChanges();

} // namespace Graph::Handoff
