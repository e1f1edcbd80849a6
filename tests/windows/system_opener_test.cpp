// The Windows opener: launch programs resolved to an .exe or refused, failures as the system
// describes them, and the quoting of the launched program's argument checked against the
// system's own command-line parser.
#include "bridge/opener/system_opener.hpp"
#include "bridge/opener/windows_argument_quoting.hpp"
#include "bridge/opener/windows_launch_program.hpp"
#include "windows_text.hpp"

#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <optional>
#include <string>
#include <utility>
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

// A folder at the front of the search path with a batch file and an executable named like launch
// programs, and App Paths registrations of the current user pointing at each.
class LaunchPrograms : public ::testing::Test {
 protected:
  static constexpr const wchar_t* kAppPaths = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

  void SetUp() override {
    std::wstring temp(MAX_PATH, L'\0');
    temp.resize(GetTempPathW(static_cast<DWORD>(temp.size()), temp.data()));
    dir_ = temp + L"velmora-launch-" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(dir_.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    // Were it ever run, the batch file would leave a mark.
    write(dir_ + L"\\velmora-batch.cmd", "@echo off\r\necho %* > \"%~dp0ran.txt\"\r\n");
    std::wstring self(MAX_PATH, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    ASSERT_TRUE(CopyFileW(self.c_str(), exe().c_str(), FALSE));

    std::wstring path(32767, L'\0');
    path.resize(GetEnvironmentVariableW(L"PATH", path.data(), static_cast<DWORD>(path.size())));
    saved_path_ = path;
    SetEnvironmentVariableW(L"PATH", (dir_ + L";" + path).c_str());

    register_app(L"velmora-registered", L"\"" + exe() + L"\"");
    register_app(L"velmora-registered-batch", dir_ + L"\\velmora-batch.cmd");
    register_app(L"velmora-registered-missing", dir_ + L"\\missing.exe");
  }

  void TearDown() override {
    for (const wchar_t* name : {L"velmora-registered", L"velmora-registered-batch", L"velmora-registered-missing"}) {
      RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(kAppPaths) + name + L".exe").c_str());
    }
    SetEnvironmentVariableW(L"PATH", saved_path_.c_str());
    for (const wchar_t* file : {L"\\velmora-batch.cmd", L"\\velmora-exe.exe", L"\\ran.txt"}) {
      DeleteFileW((dir_ + file).c_str());
    }
    RemoveDirectoryW(dir_.c_str());
  }

  [[nodiscard]] std::wstring exe() const { return dir_ + L"\\velmora-exe.exe"; }
  [[nodiscard]] bool batch_ran() const { return GetFileAttributesW((dir_ + L"\\ran.txt").c_str()) != INVALID_FILE_ATTRIBUTES; }

  static void write(const std::wstring& file, const std::string& text) {
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(handle);
  }

  static void register_app(const std::wstring& name, const std::wstring& target) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, (std::wstring(kAppPaths) + name + L".exe").c_str(), nullptr, REG_SZ,
                              target.c_str(), static_cast<DWORD>((target.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }

  std::wstring dir_;
  std::wstring saved_path_;
};

TEST_F(LaunchPrograms, ResolveToAnExeOrToNothing) {
  const std::vector<std::pair<std::wstring, std::optional<std::wstring>>> cases = {
      {L"velmora-exe", exe()},                      // the search path, ".exe" appended
      {L"velmora-registered", exe()},               // App Paths, quotes and all
      {L"velmora-registered-batch", std::nullopt},  // a registration decides, and it names no .exe
      {L"velmora-registered-missing", std::nullopt},
      {L"velmora-batch", std::nullopt},             // only a .cmd on the search path
      {L"velmora-batch.cmd", std::nullopt},
      {L"velmora-no-such-program", std::nullopt},
      {L"..\\velmora-exe", std::nullopt},
      {L"", std::nullopt},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(resolve_launch_program(name), expected) << testing::narrow(name);
  }
}

// A program in the current folder is found neither there nor through "." or a relative entry of
// PATH: only absolute folders of the search path count, quoted or not.
TEST_F(LaunchPrograms, TheCurrentFolderAndRelativeSearchEntriesAreNeverSearched) {
  std::wstring previous(MAX_PATH, L'\0');
  previous.resize(GetCurrentDirectoryW(static_cast<DWORD>(previous.size()), previous.data()));
  ASSERT_TRUE(SetCurrentDirectoryW(dir_.c_str()));
  const std::wstring parent = dir_.substr(0, dir_.find_last_of(L'\\'));
  const std::wstring folder = dir_.substr(dir_.find_last_of(L'\\') + 1);
  const std::vector<std::pair<std::wstring, std::optional<std::wstring>>> paths = {
      {L"", std::nullopt},                              // the current folder alone
      {L".;" + saved_path_, std::nullopt},
      {L".\\;" + saved_path_, std::nullopt},
      {folder + L";" + saved_path_, std::nullopt},       // relative to the current folder
      {L"\"" + dir_ + L"\";" + saved_path_, exe()},
      {saved_path_ + L";" + dir_, exe()},
  };
  for (const auto& [path, expected] : paths) {
    SetEnvironmentVariableW(L"PATH", path.c_str());
    EXPECT_EQ(resolve_launch_program(L"velmora-exe"), expected) << testing::narrow(path);
  }
  SetCurrentDirectoryW(parent.c_str());
  SetEnvironmentVariableW(L"PATH", (folder + L";" + saved_path_).c_str());
  EXPECT_EQ(resolve_launch_program(L"velmora-exe"), std::nullopt) << "a relative entry from another folder";
  SetCurrentDirectoryW(previous.c_str());
}

TEST_F(LaunchPrograms, TheOpenerRefusesABatchFileWithTheSystemsMessage) {
  // In cmd.exe, "&" would end the address and start a command of its own.
  const std::string address = "https://velmora.radio/?a=1&calc.exe&b=%PATH%^|x";
  for (const char* program : {"velmora-batch", "velmora-registered-batch", "velmora-no-such-program"}) {
    const auto failure = make_system_opener()({address, program, quote_windows_argument(address), ""});
    ASSERT_TRUE(failure.has_value()) << program;
    EXPECT_EQ(failure->code, ERROR_FILE_NOT_FOUND) << program;
    EXPECT_EQ(failure->message, testing::system_message(ERROR_FILE_NOT_FOUND)) << program;
  }
  EXPECT_FALSE(batch_ran());
}

TEST(SystemOpener, RefusesAnAddressThatANulWouldCutShort) {
  // Cut at the NUL, the system would see another address than the one the scope let through.
  const std::string address("https://velmora.radio/\0https://elsewhere.example/", 49);
  const auto failure = make_system_opener()({address, "velmora-no-such-program", quote_windows_argument(address), ""});
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->code, ERROR_INVALID_PARAMETER) << "refused before the system was asked";
  EXPECT_EQ(failure->message, testing::system_message(ERROR_INVALID_PARAMETER));
}

}  // namespace
}  // namespace velmora
