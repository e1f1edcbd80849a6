// Windows argument quoting, checked by splitting the result the way programs on Windows do.
#include "bridge/opener/windows_argument_quoting.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

// The C runtime's and CommandLineToArgvW's rules for the arguments after the program name:
// 2n backslashes + quote -> n backslashes, quote toggles quoting; 2n+1 backslashes + quote -> n
// backslashes and a literal quote; backslashes elsewhere are literal; unquoted space or tab splits.
std::vector<std::string> split_windows_command_line(std::string_view line) {
  std::vector<std::string> arguments;
  std::size_t i = 0;
  for (;;) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) return arguments;
    std::string argument;
    bool quoted = false;
    for (; i < line.size(); ++i) {
      const char c = line[i];
      if (c == '\\') {
        std::size_t backslashes = 0;
        while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
        if (i < line.size() && line[i] == '"') {
          argument.append(backslashes / 2, '\\');
          if (backslashes % 2 == 1) {
            argument.push_back('"');
            continue;
          }
        } else {
          argument.append(backslashes, '\\');
        }
        --i;
        continue;
      }
      if (c == '"') {
        // A doubled quote inside quotes is a literal quote (the runtime's rule since 2008).
        if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          argument.push_back('"');
          ++i;
        } else {
          quoted = !quoted;
        }
        continue;
      }
      if (!quoted && (c == ' ' || c == '\t')) break;
      argument.push_back(c);
    }
    arguments.push_back(std::move(argument));
  }
}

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
  for (const auto& argument : kArguments) line += quote_windows_argument(argument) + " ";
  EXPECT_EQ(split_windows_command_line(line), kArguments);
}

TEST(WindowsArgumentQuoting, LeavesPlainArgumentsAlone) {
  EXPECT_EQ(quote_windows_argument("https://example.org/a\\b"), "https://example.org/a\\b");
  EXPECT_EQ(quote_windows_argument(""), "\"\"");
  EXPECT_EQ(quote_windows_argument("a b\\"), "\"a b\\\\\"");
}

}  // namespace
}  // namespace velmora
