// The Windows opener: ShellExecuteExW's failure as the system describes it, and the quoting of the
// launched program's argument checked against the system's own command-line parser.
#include "bridge/opener/system_opener.hpp"
#include "bridge/opener/windows_argument_quoting.hpp"
#include "windows_text.hpp"

#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

std::vector<std::wstring> parse_command_line(const std::wstring& line) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::wstring> parsed(arguments, arguments + (arguments != nullptr ? count : 0));
  LocalFree(arguments);
  return parsed;
}

TEST(WindowsArgumentQuoting, CommandLineToArgvWGivesBackEachArgumentUnchanged) {
  const std::string cases[] = {
      "https://velmora.radio/live",
      "",
      "https://velmora.radio/a b",
      "tab\there",
      "say \"hi\"",
      "\"",
      "trailing\\",
      "trailing\\\\",
      "\\\\server\\share\\",
      "a\\\"b",
      "a\\\\\"b",
      "  leading and trailing  ",
      "https://x/?q=\"a b\"&c=d\\",
      "https://\xD0\xB2\xD0\xB5\xD0\xBB\xD0\xBC\xD0\xBE\xD1\x80\xD0\xB0.\xD1\x80\xD1\x84/",
  };
  for (const std::string& argument : cases) {
    const std::string quoted = quote_windows_argument(argument);
    const auto parsed = parse_command_line(L"program.exe " + testing::widen(quoted) + L" next");
    ASSERT_EQ(parsed.size(), 3u) << "argument [" << argument << "] quoted as [" << quoted << "]";
    EXPECT_EQ(parsed[1], testing::widen(argument)) << "quoted as [" << quoted << "]";
    EXPECT_EQ(parsed[2], L"next");
  }
}

// The opener leaves the system's error dialog on, so where a window can be shown the dialog
// would wait for a click: the failure is only exercised where none can be (Wine without a display).
bool windows_can_be_shown() {
  HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  if (window == nullptr) return false;
  DestroyWindow(window);
  return true;
}

TEST(SystemOpener, ReportsTheSystemsMessageAndCodeWhenTheLaunchProgramDoesNotExist) {
  if (windows_can_be_shown()) GTEST_SKIP() << "the system's error dialog would wait for a click";
  const std::string address = "https://velmora.radio/";
  const auto failure = make_system_opener()({address, "velmora-no-such-program", quote_windows_argument(address)});
  ASSERT_TRUE(failure.has_value());
  // Windows reports the missing file; headless Wine reports the error dialog it could not show.
  EXPECT_TRUE(failure->code == ERROR_FILE_NOT_FOUND || failure->code == ERROR_INVALID_WINDOW_HANDLE) << failure->code;
  EXPECT_EQ(failure->message, testing::system_message(static_cast<DWORD>(failure->code)));
  EXPECT_FALSE(failure->message.empty());
  EXPECT_NE(failure->message.back(), '\n');
}

TEST(SystemOpener, RefusesAnAddressThatANulWouldCutShort) {
  // Cut at the NUL, the system would see another address than the one the scope let through.
  const std::string address("https://velmora.radio/\0https://elsewhere.example/", 49);
  const auto failure = make_system_opener()({address, "velmora-no-such-program", quote_windows_argument(address)});
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->code, ERROR_INVALID_PARAMETER) << "refused before the system was asked";
  EXPECT_EQ(failure->message, testing::system_message(ERROR_INVALID_PARAMETER));
}

}  // namespace
}  // namespace velmora
