// Opens addresses on Windows with ShellExecuteExW: the handler registered for the address's
// scheme, or a launched program's .exe that receives the quoted address as its one argument.
#include "bridge/opener/system_opener.hpp"

#include "bridge/opener/windows_launch_program.hpp"

#include <windows.h>
#include <shellapi.h>

#include <string_view>

namespace velmora {
namespace {

// Empty, with GetLastError set, when the text is not valid UTF-8.
std::optional<std::wstring> utf16_from(std::string_view text) {
  if (text.empty()) return std::wstring();
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string utf8_from(std::wstring_view text) {
  if (text.empty()) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr, nullptr);
  return narrow;
}

// The system's own text for the code, in the user's language, without the line break that ends it.
OpenFailure failure_for(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring_view text(buffer, length);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.remove_suffix(1);
  std::string message = length > 0 ? utf8_from(text) : "unknown error";
  LocalFree(buffer);
  return {std::move(message), static_cast<long>(code)};
}

std::optional<OpenFailure> open_address(const OpenRequest& request) {
  // Both texts reach the system as NUL-terminated strings: an embedded NUL would cut the address
  // short, and the system would open something other than the address the scope let through.
  const std::string& file_text = request.program ? *request.program : request.address;
  const std::string& parameters_text = request.program ? request.windows_parameters : std::string();
  if (file_text.find('\0') != std::string::npos || parameters_text.find('\0') != std::string::npos) {
    return failure_for(ERROR_INVALID_PARAMETER);
  }
  std::optional<std::wstring> file = utf16_from(file_text);
  if (!file) return failure_for(GetLastError());
  if (request.program) {
    // Only an .exe: a batch file would hand the address to cmd.exe's command-line parser.
    file = resolve_launch_program(*file);
    if (!file) return failure_for(ERROR_FILE_NOT_FOUND);
  }
  const std::optional<std::wstring> parameters = utf16_from(parameters_text);
  if (!parameters) return failure_for(GetLastError());

  // No mask (no process handle, the system's own error dialog not suppressed) and no owner window.
  // https://learn.microsoft.com/en-us/windows/win32/api/shellapi/ns-shellapi-shellexecuteinfow
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.nShow = SW_SHOWNORMAL;
  info.lpFile = file->c_str();
  if (request.program) info.lpParameters = parameters->c_str();
  if (ShellExecuteExW(&info)) return std::nullopt;
  return failure_for(GetLastError());
}

}  // namespace

SystemOpener make_system_opener() { return open_address; }

}  // namespace velmora
