// Child processes with piped standard output and error, and the window list, for Wine tests.
#include "program_run.hpp"

namespace velmora::testing {
namespace {

bool inheritable_pipe(HANDLE& read, HANDLE& write) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  if (!CreatePipe(&read, &write, &inherit, 0)) return false;
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);  // the child gets the write end only
  return true;
}

// What the ended program wrote: all of it is in the pipe by now. Reading to the pipe's end could
// wait forever, as Wine services the program started (COM's rpcss, say) inherit its handles.
std::string read_written(HANDLE from) {
  std::string text;
  char buffer[4096];
  DWORD available = 0;
  DWORD got = 0;
  while (PeekNamedPipe(from, nullptr, 0, nullptr, &available, nullptr) && available > 0 &&
         ReadFile(from, buffer, sizeof buffer < available ? sizeof buffer : available, &got, nullptr) && got > 0) {
    text.append(buffer, got);
  }
  return text;
}

struct Search {
  std::wstring title;
  DWORD process_id;
  HWND found = nullptr;
  int count = 0;
};

BOOL CALLBACK match_window(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (search->title == text && (search->process_id == 0 || search->process_id == owner)) {
    search->found = window;
    ++search->count;
  }
  return TRUE;
}

}  // namespace

ProgramRun::ProgramRun(const std::wstring& path, const std::wstring& arguments) {
  HANDLE output_write = nullptr;
  HANDLE error_write = nullptr;
  if (!inheritable_pipe(output_read_, output_write) || !inheritable_pipe(error_read_, error_write)) return;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = output_write;
  startup.hStdError = error_write;
  std::wstring command_line = L"\"" + path + L"\"";
  if (!arguments.empty()) command_line += L" " + arguments;
  if (!CreateProcessW(path.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process_)) {
    process_ = {};
  }
  CloseHandle(output_write);
  CloseHandle(error_write);
}

ProgramRun::~ProgramRun() {
  if (process_.hProcess != nullptr && exit_code_ == STILL_ACTIVE) TerminateProcess(process_.hProcess, 1);
  for (HANDLE handle : {process_.hProcess, process_.hThread, output_read_, error_read_}) {
    if (handle != nullptr) CloseHandle(handle);
  }
}

bool ProgramRun::wait(DWORD deadline_ms) {
  if (!started()) return false;
  if (WaitForSingleObject(process_.hProcess, deadline_ms) != WAIT_OBJECT_0) return false;
  // Its messages are far smaller than a pipe's buffer, so it never waited on us to write them.
  error_ = read_written(error_read_);
  output_ = read_written(output_read_);
  GetExitCodeProcess(process_.hProcess, &exit_code_);
  return true;
}

int windows_titled(const std::wstring& title, DWORD process_id) {
  Search search{title, process_id};
  EnumWindows(match_window, reinterpret_cast<LPARAM>(&search));
  return search.count;
}

HWND window_titled(const std::wstring& title, DWORD process_id) {
  Search search{title, process_id};
  EnumWindows(match_window, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace velmora::testing
