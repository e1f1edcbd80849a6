// Splits a Windows command line the way programs there read it, to check our quoting against.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora::testing {

// The rules of CommandLineToArgvW and the C runtime for the arguments after the program name,
// written from Microsoft's description
// (https://learn.microsoft.com/en-us/cpp/c-language/parsing-c-command-line-arguments):
// unquoted spaces and tabs separate arguments; a quote toggles quoting; 2n backslashes and a
// quote give n backslashes and toggle; 2n+1 backslashes and a quote give n backslashes and a
// literal quote; other backslashes are literal; inside quotes, a doubled quote is a literal quote.
inline std::vector<std::string> split_windows_command_line(std::string_view line) {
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

}  // namespace velmora::testing
