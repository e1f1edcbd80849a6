// The installer, run under Wine as a listener's machine would run it: silently installed, the
// installed program started, installed again over itself, and silently uninstalled. Wine has no
// WebView2 runtime, so the installed program ends in its fatal path.
#include "platform/windows/known_folder.hpp"
#include "pe_resources.hpp"
#include "program_run.hpp"
#include "resources/file_bytes.hpp"
#include "resources/icon_file.hpp"
#include "shortcut_file.hpp"
#include "windows_text.hpp"

#include <gtest/gtest.h>

#include <shobjidl.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velmora {
namespace {

namespace fs = std::filesystem;

constexpr wchar_t kUninstallRoot[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\qz.velmora.radio";

struct Places {
  fs::path install = known_folder(FOLDERID_LocalAppData).path / L"Programs" / L"Velmora Radio";
  fs::path data = known_folder(FOLDERID_LocalAppData).path / L"qz.velmora.radio";
  fs::path shortcut = known_folder(FOLDERID_Programs).path / L"Velmora Radio.lnk";
};

std::wstring full_path(const char* path) {
  wchar_t full[MAX_PATH];
  return GetFullPathNameW(testing::widen(path).c_str(), MAX_PATH, full, nullptr) != 0 ? full : L"";
}

std::optional<std::wstring> registry_text(const wchar_t* key, const wchar_t* name) {
  wchar_t value[1024] = {};
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(value);
}

std::optional<DWORD> registry_number(const wchar_t* key, const wchar_t* name) {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

// The names of the Apps and Features entries that show `display_name`.
std::vector<std::wstring> entries_named(const std::wstring& display_name) {
  std::vector<std::wstring> found;
  HKEY root = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kUninstallRoot, 0, KEY_READ, &root) != ERROR_SUCCESS) return found;
  wchar_t name[256];
  for (DWORD i = 0;; ++i) {
    DWORD length = 256;
    if (RegEnumKeyExW(root, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    const std::wstring key = std::wstring(kUninstallRoot) + L"\\" + name;
    if (registry_text(key.c_str(), L"DisplayName") == display_name) found.emplace_back(name);
  }
  RegCloseKey(root);
  return found;
}

struct ShortcutTarget {
  std::wstring path;
  std::wstring icon;
  int icon_index = -1;
};

std::optional<ShortcutTarget> shortcut_target(const fs::path& file) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link)))) {
    return std::nullopt;
  }
  std::optional<ShortcutTarget> target;
  IPersistFile* persisted = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persisted)))) {
    wchar_t path[MAX_PATH] = {};
    wchar_t icon[MAX_PATH] = {};
    int index = -1;
    if (SUCCEEDED(persisted->Load(file.c_str(), STGM_READ)) &&
        SUCCEEDED(link->GetPath(path, MAX_PATH, nullptr, 0)) && SUCCEEDED(link->GetIconLocation(icon, MAX_PATH, &index))) {
      target = ShortcutTarget{path, icon, index};
    }
    persisted->Release();
  }
  link->Release();
  return target;
}

bool running_under_wine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// What the windows of one process show: each top-level window with the texts of all its
// descendants (a message box's text, a page's checkbox).
struct ShownWindow {
  HWND window = nullptr;
  std::vector<std::pair<HWND, std::wstring>> texts;
};

BOOL CALLBACK collect_text(HWND child, LPARAM data) {
  wchar_t text[512] = {};
  GetWindowTextW(child, text, 512);
  reinterpret_cast<ShownWindow*>(data)->texts.emplace_back(child, text);
  return TRUE;
}

struct ProcessWindows {
  DWORD process_id = 0;
  std::vector<ShownWindow> found;
};

BOOL CALLBACK collect_window(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<ProcessWindows*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->process_id || !IsWindowVisible(window)) return TRUE;
  ShownWindow shown{window, {}};
  EnumChildWindows(window, collect_text, reinterpret_cast<LPARAM>(&shown));
  search->found.push_back(std::move(shown));
  return TRUE;
}

std::vector<ShownWindow> windows_of(DWORD process_id) {
  ProcessWindows search{process_id, {}};
  EnumWindows(collect_window, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND child_showing(const ShownWindow& shown, std::wstring_view text) {
  for (const auto& [child, child_text] : shown.texts) {
    if (child_text.find(text) != std::wstring::npos) return child;
  }
  return nullptr;
}

// A runtime registration for the user, as the runtime's installer leaves it, for one test.
class UserRuntimeRegistration {
 public:
  explicit UserRuntimeRegistration(const wchar_t* version) {
    if (version != nullptr) {
      RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"pv", REG_SZ, version,
                      static_cast<DWORD>((std::wcslen(version) + 1) * sizeof(wchar_t)));
    }
  }
  UserRuntimeRegistration(const UserRuntimeRegistration&) = delete;
  UserRuntimeRegistration& operator=(const UserRuntimeRegistration&) = delete;
  ~UserRuntimeRegistration() { RegDeleteTreeW(HKEY_CURRENT_USER, kKey); }

 private:
  static constexpr wchar_t kKey[] = L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
};

// A silent install or uninstall: it shows nothing that waits for a click, so it ends by itself.
void run_silently(const std::wstring& program, const std::wstring& arguments = L"/S") {
  testing::ProgramRun run(program, arguments);
  ASSERT_TRUE(run.started()) << testing::system_message(GetLastError());
  ASSERT_TRUE(run.wait(120'000)) << "ends by itself";
  EXPECT_EQ(run.exit_code(), 0u);
}

// Starting from nothing: no entry, folder or shortcut from an earlier run of these tests.
void remove_installation(const Places& places) {
  std::error_code ignored;
  fs::remove_all(places.install, ignored);
  fs::remove(places.shortcut, ignored);
  RegDeleteTreeW(HKEY_CURRENT_USER, kUninstallKey);
}

class Installer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    remove_installation(places_);
  }
  void TearDown() override {
    remove_installation(places_);
    CoUninitialize();
  }

  void expect_installed() {
    SCOPED_TRACE("installed");
    for (const wchar_t* file : {L"velmora-radio.exe", L"WebView2Loader.dll", L"Uninstall.exe"}) {
      EXPECT_TRUE(fs::is_regular_file(places_.install / file)) << testing::narrow(file);
    }
    const std::wstring program = (places_.install / L"velmora-radio.exe").wstring();

    const std::optional<ShortcutTarget> target = shortcut_target(places_.shortcut);
    ASSERT_TRUE(target.has_value()) << "a Start menu shortcut";
    EXPECT_EQ(fs::path(target->path), fs::path(program));
    EXPECT_EQ(fs::path(target->icon), fs::path(program));
    EXPECT_EQ(target->icon_index, 0);
    const std::optional<std::wstring> app_id = testing::shortcut_app_user_model_id(places_.shortcut);
    if (app_id.has_value() || !running_under_wine()) {
      EXPECT_EQ(app_id, L"qz.velmora.radio");
    } else {
      // Wine's shell link answers IPropertyStore::SetValue and Commit with success but keeps
      // nothing, so under Wine the file cannot carry the id; Windows' own shell link writes it.
      std::cout << "[ NOTE ] Wine's shell link stores no properties: the shortcut's application id is unchecked\n";
    }

    EXPECT_EQ(entries_named(L"Velmora Radio"), std::vector<std::wstring>{L"qz.velmora.radio"}) << "one entry";
    EXPECT_EQ(registry_text(kUninstallKey, L"DisplayVersion"), L"0.0.1");
    EXPECT_EQ(registry_text(kUninstallKey, L"Publisher"), L"The Velmora Radio developers");
    EXPECT_EQ(registry_text(kUninstallKey, L"DisplayIcon"), program + L",0");
    EXPECT_EQ(registry_text(kUninstallKey, L"InstallLocation"), places_.install.wstring());
    EXPECT_EQ(registry_text(kUninstallKey, L"UninstallString"), L"\"" + (places_.install / L"Uninstall.exe").wstring() + L"\"");
    EXPECT_EQ(registry_text(kUninstallKey, L"QuietUninstallString"),
              L"\"" + (places_.install / L"Uninstall.exe").wstring() + L"\" /S");
    // The language the installer spoke, which the uninstaller speaks too: the user's UI language
    // where the installer has its texts (Russian), else English.
    const bool russian = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_RUSSIAN;
    EXPECT_EQ(registry_number(kUninstallKey, L"Language"), russian ? DWORD{0x0419} : DWORD{0x0409});
    // In KiB: the program (with its symbols, tens of MiB), its loader and the uninstaller.
    const std::optional<DWORD> size = registry_number(kUninstallKey, L"EstimatedSize");
    ASSERT_TRUE(size.has_value());
    EXPECT_GT(*size, 1024u);
    EXPECT_LT(*size, 1024u * 1024u);
  }

  Places places_;
  const std::wstring installer_ = full_path(VELMORA_INSTALLER_PATH);
};

TEST_F(Installer, InstallsSilentlyStartsUpgradesInPlaceAndUninstallsKeepingTheListeningData) {
  ASSERT_NO_FATAL_FAILURE(run_silently(installer_));
  ASSERT_NO_FATAL_FAILURE(expect_installed());

  {
    SCOPED_TRACE("the installed program, without the WebView2 runtime");
    testing::ProgramRun program((places_.install / L"velmora-radio.exe").wstring());
    ASSERT_TRUE(program.started()) << testing::system_message(GetLastError());
    ASSERT_TRUE(program.wait(60'000));
    EXPECT_EQ(program.exit_code(), 101u);
    EXPECT_NE(program.standard_error().find("WebView2 runtime"), std::string::npos) << program.standard_error();
  }

  {
    SCOPED_TRACE("an upgrade: the same installer over the installed program");
    ASSERT_NO_FATAL_FAILURE(run_silently(installer_));
    ASSERT_NO_FATAL_FAILURE(expect_installed());
  }

  // What the web view keeps of the listener's: it outlives the program.
  fs::create_directories(places_.data);
  const fs::path listening_data = places_.data / L"installer-test-cookies";
  std::ofstream(listening_data) << "kept";

  {
    SCOPED_TRACE("the silent uninstall, as Apps and Features starts it");
    const std::optional<std::wstring> quiet = registry_text(kUninstallKey, L"QuietUninstallString");
    ASSERT_TRUE(quiet.has_value());
    // The uninstaller hands over to a copy of itself in the temporary folder, which can delete the
    // original, and ends at once: what it does is seen in the files and the registry.
    run_silently((places_.install / L"Uninstall.exe").wstring());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((fs::exists(places_.install) || registry_text(kUninstallKey, L"DisplayName")) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_FALSE(fs::exists(places_.install)) << "the program's folder is gone";
    EXPECT_FALSE(fs::exists(places_.shortcut)) << "the shortcut is gone";
    EXPECT_EQ(entries_named(L"Velmora Radio"), std::vector<std::wstring>{}) << "the entry is gone";
    EXPECT_TRUE(fs::exists(listening_data)) << "the listening data stays";
  }
  std::error_code ignored;
  fs::remove(listening_data, ignored);
}

TEST_F(Installer, ClosesTheRunningProgramBeforeInstallingOverIt) {
  // The program with the stand-in engine shows the real main window, which the installer finds.
  testing::ProgramRun running(full_path(VELMORA_STANDIN_PROGRAM_PATH));
  ASSERT_TRUE(running.started()) << testing::system_message(GetLastError());
  constexpr wchar_t kTitle[] = L"Радио «Велмора»";
  for (int tries = 0; tries < 1200 && testing::window_titled(kTitle, running.process_id()) == nullptr; ++tries) Sleep(100);
  ASSERT_NE(testing::window_titled(kTitle, running.process_id()), nullptr) << "the program's window is up";

  ASSERT_NO_FATAL_FAILURE(run_silently(installer_));
  ASSERT_TRUE(running.wait(30'000)) << "the running program was closed";
  EXPECT_EQ(running.exit_code(), 0u) << "as its close button closes it";
  expect_installed();
}

// The listener's install, clicked through: the runtime's message appears exactly when no runtime
// is registered, and then the finish page does not offer to start a program that cannot show.
TEST_F(Installer, TellsWhereWindowsOffersTheWebView2RuntimeOnlyWhenItIsMissing) {
  struct Case {
    const wchar_t* registered;  // the per-user registration's version, or none
    bool missing;
  };
  for (const Case& test : {Case{nullptr, true}, Case{L"0.0.0.0", true}, Case{L"120.0.2210.91", false}}) {
    SCOPED_TRACE(test.registered == nullptr ? "no registration" : testing::narrow(test.registered));
    const UserRuntimeRegistration registration(test.registered);
    testing::ProgramRun installer(installer_);
    ASSERT_TRUE(installer.started());
    bool told = false;
    bool welcomed = false;
    std::optional<bool> offers_start;
    for (int tries = 0; tries < 1200 && !offers_start; ++tries, Sleep(100)) {
      for (const ShownWindow& shown : windows_of(installer.process_id())) {
        if (!welcomed && child_showing(shown, L"Welcome to Velmora Radio Setup") != nullptr) {
          // The welcome page's Next.
          welcomed = true;
          PostMessageW(shown.window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        } else if (child_showing(shown, L"needs the Microsoft Edge WebView2 Runtime") != nullptr) {
          told = true;
          EXPECT_NE(child_showing(shown, L"Windows Update offers it"), nullptr);
          EXPECT_NE(child_showing(shown, L"https://developer.microsoft.com/microsoft-edge/webview2/"), nullptr);
          PostMessageW(shown.window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        } else if (const HWND start = child_showing(shown, L"Start Velmora Radio"); start != nullptr) {
          offers_start = SendMessageW(start, BM_GETCHECK, 0, 0) == BST_CHECKED;
        }
      }
    }
    ASSERT_TRUE(offers_start.has_value()) << "the finish page";
    EXPECT_TRUE(welcomed) << "the welcome page";
    EXPECT_EQ(told, test.missing);
    EXPECT_EQ(*offers_start, !test.missing);
    // Installed by now; the finish page is left unanswered and ends with the installer.
  }
}

TEST_F(Installer, CarriesTheProductVersionAndIcon) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(installer_.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<unsigned char> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(installer_.c_str(), 0, size, block.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00000000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00010000u);
  wchar_t* text = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\StringFileInfo\\040904b0\\ProductVersion", reinterpret_cast<void**>(&text), &length));
  EXPECT_EQ(std::wstring(text), L"0.0.1");
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\StringFileInfo\\040904b0\\ProductName", reinterpret_cast<void**>(&text), &length));
  EXPECT_EQ(std::wstring(text), L"Velmora Radio");

  // Its own icon is the program's: every image of the icon file is among its icons.
  constexpr std::uint32_t rt_icon = 3;
  const testing::PeImage image = testing::read_pe_image(read_file_bytes(VELMORA_INSTALLER_PATH));
  const auto icon_file = read_icon_file(read_file_bytes(VELMORA_SOURCE_DIR "/resources/icons/icon.ico"));
  for (std::size_t i = 0; i < icon_file.size(); ++i) {
    const auto same = [&](const testing::PeResource& r) { return r.type == rt_icon && r.bytes == icon_file[i].bytes; };
    EXPECT_TRUE(std::ranges::any_of(image.resources, same)) << "image " << i + 1 << " of the icon file";
  }
}

}  // namespace
}  // namespace velmora
