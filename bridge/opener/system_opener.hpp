// The seam where the opener hands an address to the operating system.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace velmora {

struct OpenRequest {
  std::string address;                 // already inside the open scope
  std::optional<std::string> program;  // a launched program name, or nothing for the default handler
  std::string windows_parameters;      // the leading argument and `address` quoted as one Windows argument;
                                       // empty without a program
  std::string leading_argument;        // what the program needs before the address ("open" for gio); may be empty
};

struct OpenFailure {
  std::string message;  // the operating system's text for the error
  long code = 0;        // its error code
};

// Opens the address, or says why the system could not.
using SystemOpener = std::function<std::optional<OpenFailure>(const OpenRequest&)>;

// The platform's opener: on Windows ShellExecuteExW; on Linux the default handler through GIO, or
// the launched program spawned directly (never through a shell) with the address as its one argument.
[[nodiscard]] SystemOpener make_system_opener();

}  // namespace velmora
