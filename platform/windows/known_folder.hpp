// The shell's known folders (the user's documents, local application data and the like).
// https://learn.microsoft.com/en-us/windows/win32/shell/knownfolderid
#pragma once

#include <windows.h>
#include <knownfolders.h>
#include <shtypes.h>

#include <filesystem>

namespace velmora {

struct KnownFolder {
  HRESULT result = E_FAIL;       // why there is no path, when there is none
  std::filesystem::path path;    // empty when the lookup failed
};

[[nodiscard]] KnownFolder known_folder(REFKNOWNFOLDERID id);

}  // namespace velmora
