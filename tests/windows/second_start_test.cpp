// A later start of the real program while this user's program runs: the test holds the running
// start's mutex itself. The later start ends with 0 before any of the engine's set-up (which,
// with no WebView2 runtime under Wine, would end it with 101), and pokes no window of another
// program, even one of the program's window class.
#include "program_run.hpp"
#include "windows_text.hpp"

#include "shell/win32/instance_mutex.hpp"
#include "shell/win32/main_window.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace velmora {
namespace {

std::wstring program_path() {
  wchar_t full_path[MAX_PATH];
  GetFullPathNameW(testing::widen(VELMORA_PROGRAM_PATH).c_str(), MAX_PATH, full_path, nullptr);
  return full_path;
}

// A visible, minimized window of the program's class, made by this test's executable, on a
// thread of its own that answers its messages until the window is closed.
class LookAlikeWindow {
 public:
  LookAlikeWindow() {
    thread_ = std::thread([this] {
      WNDCLASSEXW type{};
      type.cbSize = sizeof type;
      type.lpfnWndProc = DefWindowProcW;
      type.hInstance = GetModuleHandleW(nullptr);
      type.lpszClassName = kMainWindowClass;
      RegisterClassExW(&type);
      HWND made = CreateWindowExW(0, kMainWindowClass, L"look-alike", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_MINIMIZE,
                                  0, 0, 400, 300, nullptr, nullptr, type.hInstance, nullptr);
      window_ = made;
      thread_id_ = GetCurrentThreadId();
      SetEvent(ready_);
      MSG message{};
      while (made != nullptr && GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_APP) DestroyWindow(made);
        if (message.message == kSettle) SetEvent(settled_);
        DispatchMessageW(&message);
        if (!IsWindow(made)) break;
      }
    });
    WaitForSingleObject(ready_, 60'000);
  }
  ~LookAlikeWindow() {
    PostThreadMessageW(thread_id_, WM_APP, 0, 0);
    thread_.join();
    CloseHandle(ready_);
    CloseHandle(settled_);
  }
  [[nodiscard]] HWND handle() const { return window_; }

  // Returns once the window's thread has handled what was sent or posted to it before: a
  // restore posted by another process included.
  void settle() const {
    PostMessageW(window_, kSettle, 0, 0);
    WaitForSingleObject(settled_, 60'000);
  }

 private:
  static constexpr UINT kSettle = WM_APP + 1;
  HANDLE ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE settled_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HWND window_ = nullptr;
  DWORD thread_id_ = 0;
  std::thread thread_;
};

TEST(SecondStart, EndsWithZeroBeforeTheEngineAndLeavesAnotherProgramsWindowAlone) {
  const InstanceMutex running("qz.velmora.radio");
  ASSERT_EQ(running.state(), InstanceMutex::State::taken) << "no program of this user runs beside the test";
  const LookAlikeWindow look_alike;
  ASSERT_NE(look_alike.handle(), nullptr);
  ASSERT_TRUE(IsIconic(look_alike.handle()));

  testing::ProgramRun later(program_path());
  ASSERT_TRUE(later.started()) << testing::system_message(GetLastError());
  ASSERT_TRUE(later.wait(60'000));
  EXPECT_EQ(later.exit_code(), 0u) << later.standard_error();
  EXPECT_THAT(later.standard_error(), ::testing::Not(::testing::HasSubstr("Failed to setup app")));
  // No window of the running program to bring forward: it says why it ends.
  EXPECT_THAT(later.standard_error(),
              ::testing::StartsWith("Velmora Radio is already running with this profile; this start ends here."));
  look_alike.settle();
  EXPECT_TRUE(IsIconic(look_alike.handle())) << "another program's window is not restored";
  EXPECT_EQ(testing::windows_titled(L"Радио «Велмора»", later.process_id()), 0);
}

}  // namespace
}  // namespace velmora
