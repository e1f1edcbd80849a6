// The Windows program, started as a parent with standard handles would start it: without a
// WebView2 window shell it ends in the fatal path, with exit code 101 and its message on stderr.
#include "windows_text.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace velmora {
namespace {

struct Pipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
};

Pipe inheritable_pipe() {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  Pipe pipe;
  if (!CreatePipe(&pipe.read, &pipe.write, &inherit, 0)) return {};
  SetHandleInformation(pipe.read, HANDLE_FLAG_INHERIT, 0);  // the child gets the write end only
  return pipe;
}

std::string read_all(HANDLE from) {
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  return text;
}

TEST(Program, EndsWithExitCode101AndItsMessageOnStandardError) {
  wchar_t full_path[MAX_PATH];
  ASSERT_NE(GetFullPathNameW(testing::widen(VELMORA_PROGRAM_PATH).c_str(), MAX_PATH, full_path, nullptr), 0u);
  Pipe out = inheritable_pipe();
  Pipe err = inheritable_pipe();
  ASSERT_TRUE(out.read && err.read);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out.write;
  startup.hStdError = err.write;
  PROCESS_INFORMATION process{};
  std::wstring command_line = L"\"" + std::wstring(full_path) + L"\"";
  ASSERT_TRUE(CreateProcessW(full_path, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
      << testing::system_message(GetLastError());
  CloseHandle(out.write);
  CloseHandle(err.write);

  // Reading to the end waits for the program; its messages are far smaller than a pipe's buffer.
  const std::string error_text = read_all(err.read);
  const std::string output_text = read_all(out.read);
  ASSERT_EQ(WaitForSingleObject(process.hProcess, 60'000), WAIT_OBJECT_0);
  DWORD exit_code = 0;
  GetExitCodeProcess(process.hProcess, &exit_code);
  for (HANDLE handle : {process.hProcess, process.hThread, out.read, err.read}) CloseHandle(handle);

  EXPECT_EQ(exit_code, 101u);
  EXPECT_NE(error_text.find("Failed to setup app: "), std::string::npos) << error_text;
  EXPECT_NE(error_text.find("WebView2"), std::string::npos) << "says what is missing: " << error_text;
  EXPECT_EQ(output_text, "") << "nothing on standard output";
}

}  // namespace
}  // namespace velmora
