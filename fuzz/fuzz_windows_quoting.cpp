// Fuzzes Windows argument quoting: split the way Windows programs read a command line, the quoted
// arguments come back one by one, unchanged.
#include "bridge/opener/windows_argument_quoting.hpp"
#include "windows_command_line.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace velmora;

// Input: arguments separated by NUL bytes (a command line cannot hold a NUL, the opener refuses one).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(bytes), size);
  std::vector<std::string> arguments;
  std::string line;
  for (;;) {
    const auto end = input.find('\0');
    arguments.emplace_back(input.substr(0, end));
    // Each argument alone, as the opener passes it, and all of them side by side.
    if (testing::split_windows_command_line(quote_windows_argument(arguments.back())) !=
        std::vector<std::string>{arguments.back()}) {
      std::abort();
    }
    line += (line.empty() ? "" : " ") + quote_windows_argument(arguments.back());
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + 1);
  }
  if (testing::split_windows_command_line(line) != arguments) std::abort();
  return 0;
}
