// Finds the executable file behind a launch program's name on Windows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The full path of the .exe that `name` starts: its App Paths registration
// (HKCU, then HKLM, Software\Microsoft\Windows\CurrentVersion\App Paths\<name>.exe), or else
// <name>.exe in the first absolute folder of PATH that has it (never the current folder, "." or a
// relative entry, nor the program's own folder). Nothing when the name resolves to anything but an existing .exe
// file: started through the shell, a .cmd or .bat file runs in cmd.exe, which reads the quoted
// address as a command line where "&", "|", "^", "<", ">" and "%" run commands of their own.
[[nodiscard]] std::optional<std::wstring> resolve_launch_program(std::wstring_view name);

}  // namespace velmora
