#pragma once
// The graph module's start, for the modules that must run it before a game first calls Graph: from
// then on a snapshot request (SIGUSR1) is answered instead of ending the program.
namespace Graph {

void StartModule();

} // namespace Graph
