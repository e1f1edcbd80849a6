// Starting the Windows program as a parent with standard handles would, and collecting its exit
// code and what it wrote, for tests that run it under Wine.
#pragma once

#include <windows.h>

#include <string>

namespace velmora::testing {

class ProgramRun {
 public:
  // Starts `path` (a full path) with `arguments` (none by default); it inherits this process's
  // environment.
  explicit ProgramRun(const std::wstring& path, const std::wstring& arguments = {});
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;
  ~ProgramRun();

  [[nodiscard]] bool started() const { return process_.hProcess != nullptr; }
  [[nodiscard]] DWORD process_id() const { return process_.dwProcessId; }

  // Waits for the end (reading its output to the end), up to `deadline_ms`; false on time-out.
  bool wait(DWORD deadline_ms);
  [[nodiscard]] DWORD exit_code() const { return exit_code_; }
  [[nodiscard]] const std::string& standard_output() const { return output_; }
  [[nodiscard]] const std::string& standard_error() const { return error_; }

 private:
  PROCESS_INFORMATION process_{};
  HANDLE output_read_ = nullptr;
  HANDLE error_read_ = nullptr;
  DWORD exit_code_ = STILL_ACTIVE;
  std::string output_;
  std::string error_;
};

// The program's top-level windows with `title`, in every process of this Wine server (or only
// in process `process_id` when it is not 0).
[[nodiscard]] int windows_titled(const std::wstring& title, DWORD process_id = 0);
[[nodiscard]] HWND window_titled(const std::wstring& title, DWORD process_id);

}  // namespace velmora::testing
