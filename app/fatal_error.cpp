// Framing and writing fatal start-up messages.
#include "app/fatal_error.hpp"

#include <cstdio>
#include <string>

namespace velmora {

int report_fatal(std::string_view message, std::source_location where) {
  // Start-up runs on the process's first thread, which the program calls "main".
  const std::string text = "thread 'main' failed at " + std::string(where.file_name()) + ":" +
                           std::to_string(where.line()) + ":\n" + std::string(message) + "\n";
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
  return kFatalExitCode;
}

}  // namespace velmora
