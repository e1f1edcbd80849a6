// Windows argument quoting, checked by splitting the result the way programs on Windows do.
#include "bridge/opener/windows_argument_quoting.hpp"
#include "windows_command_line.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

using velmora::testing::split_windows_command_line;

// Sends awkward strings through quote_windows_argument and back through
// split_windows_command_line, alone and joined into one line, then pins the exact quoted text of
// three arguments. The first two tests share the table, so a new row is tried both by itself and
// between neighbours.
const std::vector<std::string> kArguments = {
    "https://example.org/",
    "",
    " ",
    "a b",
    "tab\there",
    "\"",
    "\"\"",
    "a\"b",
    "\\",
    "\\\\",
    "a\\",
    "a\\\\",
    "a\\\"b",
    "\\\"",
    "C:\\Program Files\\",
    "https://example.org/?q=\"x y\"&r=\\\\server\\share\\",
    "mailto:ada@example.org?subject=Hi there\\\"",
    "line\nbreak",
    "пример \"рф\"",
};

TEST(WindowsArgumentQuoting, EachArgumentSplitsBackToItself) {
  for (const auto& argument : kArguments) {
    EXPECT_EQ(split_windows_command_line(quote_windows_argument(argument)), std::vector<std::string>{argument})
        << "argument: [" << argument << "] quoted: [" << quote_windows_argument(argument) << "]";
  }
}

TEST(WindowsArgumentQuoting, ArgumentsSideBySideStaySeparate) {
  std::string line;
  // The space added here is the only separator, so the empty argument survives only because it is
  // quoted.
  for (const auto& argument : kArguments) line += quote_windows_argument(argument) + " ";
  EXPECT_EQ(split_windows_command_line(line), kArguments);
}

TEST(WindowsArgumentQuoting, LeavesPlainArgumentsAlone) {
  EXPECT_EQ(quote_windows_argument("https://example.org/a\\b"), "https://example.org/a\\b");
  EXPECT_EQ(quote_windows_argument(""), "\"\"");
  // The last backslash is doubled, since a single one would turn the closing quote into a literal.
  EXPECT_EQ(quote_windows_argument("a b\\"), "\"a b\\\\\"");
}

}  // namespace
}  // namespace velmora
