// Reading the app mode where Windows keeps it: a DWORD under the user's personalization key, 0 for
// dark. Systems without dark mode have no such value.
#include "shell/win32/system_theme.hpp"

#include <windows.h>

namespace velmora {

Theme system_app_theme() {
  DWORD light = 1;
  DWORD size = sizeof light;
  const LSTATUS status =
      RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                   L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
  return status == ERROR_SUCCESS && light == 0 ? Theme::dark : Theme::light;
}

}  // namespace velmora
