// Opens addresses on Windows with ShellExecuteExW: the handler registered for the address's
// scheme, or a launched program's .exe that receives the quoted address as its one argument.
#include "bridge/opener/system_opener.hpp"

#include "bridge/opener/windows_launch_program.hpp"
#include "platform/windows/system_error_text.hpp"
#include "platform/windows/utf_conversion.hpp"

#include <windows.h>
#include <shellapi.h>

#include <string_view>

namespace velmora {
namespace {

OpenFailure failure_for(DWORD code) { return {system_error_text(code), static_cast<long>(code)}; }

std::optional<OpenFailure> open_address(const OpenRequest& request) {
  // Both texts reach the system as NUL-terminated strings: an embedded NUL would cut the address
  // short, and the system would open something other than the address the scope let through.
  const std::string& file_text = request.program ? *request.program : request.address;
  const std::string& parameters_text = request.program ? request.windows_parameters : std::string();
  if (file_text.find('\0') != std::string::npos || parameters_text.find('\0') != std::string::npos) {
    return failure_for(ERROR_INVALID_PARAMETER);
  }
  std::optional<std::wstring> file = exact_utf16(file_text);
  if (!file) return failure_for(GetLastError());
  if (request.program) {
    // Only an .exe: a batch file would hand the address to cmd.exe's command-line parser.
    file = resolve_launch_program(*file);
    if (!file) return failure_for(ERROR_FILE_NOT_FOUND);
  }
  const std::optional<std::wstring> parameters = exact_utf16(parameters_text);
  if (!parameters) return failure_for(GetLastError());

  // No process handle and no owner window. The system's own UI stays: for a link no program takes
  // (mailto: on a machine with no mail program) Windows offers to find an app, which is what the
  // listener asked for by clicking. The shells call this on a turn of their own loop, never inside
  // the engine's event handler, so a dialog of the system's waits on nothing of the engine's, and
  // its modal loop keeps the window's messages going.
  // https://learn.microsoft.com/en-us/windows/win32/api/shellapi/ns-shellapi-shellexecuteinfow
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_DEFAULT;
  info.nShow = SW_SHOWNORMAL;
  info.lpFile = file->c_str();
  if (request.program) info.lpParameters = parameters->c_str();
  if (ShellExecuteExW(&info)) return std::nullopt;
  return failure_for(GetLastError());
}

}  // namespace

SystemOpener make_system_opener() { return open_address; }

}  // namespace velmora
