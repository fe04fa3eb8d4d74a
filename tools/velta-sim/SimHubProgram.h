#pragma once
// velta-sim --hub: the program's hub mode (its own options, the control language on
// standard input, SIGINT/SIGTERM end it).

// True when the command line asks for the hub mode.
bool IsSimHubInvocation(int argc, char** argv);
int RunSimHubProgram(int argc, char** argv);
