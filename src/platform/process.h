// The process: its parameters, its end, and the ways the user or the heap
// can end it early.
#pragma once

#include <string>
#include <vector>

namespace pictorix {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFatal = 1;
inline constexpr int kExitCancelled = 255;

// The command-line parameters after the program name; empty ones dropped,
// since a DOS command tail cannot hold an empty word.
std::vector<std::string> CommandLineParameters(int argc, char** argv);

// Ctrl-C and Ctrl-Break end the run at once with exit code 255, no message.
void InstallInterruptHandlers();

// Every allocation the heap cannot satisfy ends the run with
// "PICTORIX: Out of memory." and exit code 1.
void InstallOutOfMemoryHandler();

// Writes bytes straight to standard output, bypassing any console object;
// safe to call from a signal handler or a failed allocation.
void WriteStandardOutputRaw(const char* bytes, unsigned long count);

[[noreturn]] void ExitImmediately(int code);

}  // namespace pictorix
