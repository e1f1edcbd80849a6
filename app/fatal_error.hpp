// The program's one way to report a fatal start-up error: a framed message on standard error.
#pragma once

#include <source_location>
#include <string_view>

namespace velmora {

// What the message of a failed build of the application begins with, before the error's own
// description: to the user the program did not run, whatever step of the build failed.
inline constexpr std::string_view kRunFailedPrefix = "error while running the application: ";

// The exit code of every fatal start-up error.
inline constexpr int kFatalExitCode = 101;

// Writes the message, framed with the failing thread's name and the failing call's source
// position, and returns kFatalExitCode for the caller to end the process with.
int report_fatal(std::string_view message,
                 std::source_location where = std::source_location::current());

}  // namespace velmora
