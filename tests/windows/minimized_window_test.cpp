// A minimized window answers with the placement it will come back to, and toggling its maximized
// state leaves it minimized and inactive: real windows of this process, read through the window
// module's host.
#include "shell/win32/win32_window_host.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

class MinimizedWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = DefWindowProcW;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"VelmoraMinimizedWindowTest";
    RegisterClassExW(&type);
    window_ = CreateWindowExW(0, type.lpszClassName, L"minimized", WS_OVERLAPPEDWINDOW, 120, 90, 640, 480, nullptr,
                              nullptr, type.hInstance, nullptr);
    ASSERT_NE(window_, nullptr);
    windows_->add({"main", window_, nullptr, true, true});
  }
  void TearDown() override { DestroyWindow(window_); }

  void show(int command) {
    ShowWindow(window_, command);
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  [[nodiscard]] WindowState state() const { return host_.window_state("main").value(); }

  static void expect_same_placement(const WindowState& minimized, const WindowState& shown, const char* what) {
    EXPECT_TRUE(minimized.minimized) << what;
    EXPECT_EQ(minimized.maximized, shown.maximized) << what;
    EXPECT_EQ(minimized.outer_position.x, shown.outer_position.x) << what;
    EXPECT_EQ(minimized.outer_position.y, shown.outer_position.y) << what;
    EXPECT_EQ(minimized.outer_size.width, shown.outer_size.width) << what;
    EXPECT_EQ(minimized.outer_size.height, shown.outer_size.height) << what;
    EXPECT_EQ(minimized.inner_position.x, shown.inner_position.x) << what;
    EXPECT_EQ(minimized.inner_position.y, shown.inner_position.y) << what;
    EXPECT_EQ(minimized.inner_size.width, shown.inner_size.width) << what;
    EXPECT_EQ(minimized.inner_size.height, shown.inner_size.height) << what;
  }

  HWND window_ = nullptr;
  std::shared_ptr<Win32WindowList> windows_ = std::make_shared<Win32WindowList>();
  Win32WindowHost host_{windows_};
};

TEST_F(MinimizedWindow, AnswersWithThePlacementItComesBackTo) {
  for (const int shown_as : {SW_SHOWNORMAL, SW_SHOWMAXIMIZED}) {
    const char* what = shown_as == SW_SHOWNORMAL ? "restored" : "maximized";
    show(shown_as);
    const WindowState shown = state();
    EXPECT_FALSE(shown.minimized) << what;
    show(SW_MINIMIZE);
    const WindowState minimized = state();
    expect_same_placement(minimized, shown, what);
    EXPECT_NE(minimized.outer_position.x, -32000) << what;
    show(SW_RESTORE);
    expect_same_placement(minimized, state(), what);
  }
}

TEST_F(MinimizedWindow, ToggleMaximizeChangesHowItComesBackAndLeavesItDown) {
  show(SW_SHOWNORMAL);
  show(SW_MINIMIZE);
  HWND foreground = GetForegroundWindow();

  ASSERT_TRUE(host_.toggle_maximize("main"));
  EXPECT_TRUE(IsIconic(window_));
  EXPECT_TRUE(state().maximized) << "it will come back maximized";
  // The toggle activates nothing: whatever was in front stays there. (Under Wine without a window
  // manager a minimized window can itself stay the foreground one, so that is all it can say.)
  EXPECT_EQ(GetForegroundWindow(), foreground);

  // Toggling back clears WPF_RESTORETOMAXIMIZED, which Wine's SetWindowPlacement only ever sets:
  // that direction is checked on Windows (docs/windows-check.md).
  show(SW_RESTORE);
  EXPECT_TRUE(IsZoomed(window_)) << "restored as the toggle said";
}

}  // namespace
}  // namespace velmora
