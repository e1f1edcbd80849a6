// The Windows program, started as a parent with standard handles would start it, with the real
// WebView2 loader beside it and no WebView2 runtime on the machine (none can be installed under
// Wine): it ends in the fatal path by itself, with exit code 101, its message on stderr, no
// dialog waiting for a click and no window left.
#include "program_run.hpp"
#include "windows_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

TEST(Program, WithoutWebView2RuntimeEndsWithExitCode101AndItsMessageOnStandardError) {
  wchar_t full_path[MAX_PATH];
  ASSERT_NE(GetFullPathNameW(testing::widen(VELMORA_PROGRAM_PATH).c_str(), MAX_PATH, full_path, nullptr), 0u);
  testing::ProgramRun program(full_path);
  ASSERT_TRUE(program.started()) << testing::system_message(GetLastError());
  // A dialog would keep the program waiting for a click, past any deadline.
  ASSERT_TRUE(program.wait(60'000)) << "the program ends by itself";

  const std::string& error_text = program.standard_error();
  EXPECT_EQ(program.exit_code(), 101u);
  EXPECT_NE(error_text.find("Failed to setup app: "), std::string::npos) << error_text;
  EXPECT_NE(error_text.find("WebView2 runtime"), std::string::npos) << "says what is missing: " << error_text;
  EXPECT_NE(error_text.find("(HRESULT 0x"), std::string::npos) << "with the code in hexadecimal: " << error_text;
  EXPECT_EQ(program.standard_output(), "") << "nothing on standard output";
  EXPECT_EQ(testing::windows_titled(L"Радио «Велмора»", program.process_id()), 0) << "no window of the program is left";
}

}  // namespace
}  // namespace velmora
