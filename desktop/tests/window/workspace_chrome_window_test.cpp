// The workspace's own window chrome in the real window: the drag strip moves the window, a double
// click on it maximises and restores it, and the Alt+Shift shortcuts follow the physical key on
// any keyboard layout.
#include <gtest/gtest.h>

#include <thread>

#include "signed_in_window.h"

namespace quillon::window_test {
namespace {

class WorkspaceChromeWindow : public SignedInWindow {
 protected:
  WorkspaceChromeWindow() : SignedInWindow("chrome") {}

  // Signs the local owner in and waits for the workspace in the main window on screen.
  void open_workspace() {
    ASSERT_NO_FATAL_FAILURE(start_signed_in(true));
    ASSERT_NO_FATAL_FAILURE(reload_until(".app .workspace-drag"));
    ASSERT_NO_FATAL_FAILURE(wait_for_main_window(&window_));
    // The window manager has placed it once two looks a moment apart agree.
    std::optional<Geometry> last;
    ASSERT_TRUE(wait_until([&] {
      const auto now = frame();
      const bool settled = now && last && now->x == last->x && now->y == last->y && now->width == last->width;
      last = now;
      return settled;
    }, kStepBudget, 250ms));
  }

  std::optional<Geometry> frame() const { return display_->geometry(window_); }

  // Screen position of the middle of the first element the selector finds.
  std::pair<int, int> centre_of(const std::string& selector) {
    const nlohmann::json centre = driver_->execute(R"(
      const e = document.querySelector(arguments[0]);
      if (!e) return null;
      const r = e.getBoundingClientRect();
      return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];)",
                                                  {selector});
    const auto at = frame();
    if (!centre.is_array() || !at) return {-1, -1};
    return {at->x + centre[0].get<int>(), at->y + centre[1].get<int>()};
  }

  void move_to(const std::pair<int, int>& point) {
    display_->xdotool({"mousemove", "--sync", std::to_string(point.first), std::to_string(point.second)});
  }

  nlohmann::json current_page() { return driver_->execute("return document.querySelector('.breadcrumbs .current').textContent"); }

  std::string window_;
};

TEST_F(WorkspaceChromeWindow, TheDragStripMovesTheWindow) {
  ASSERT_NO_FATAL_FAILURE(open_workspace());
  const auto before = frame();
  ASSERT_TRUE(before);
  ASSERT_EQ(before->width, 1440);

  // Press on the strip, move, release: the window follows the pointer.
  const auto strip = centre_of(".workspace-drag");
  ASSERT_GE(strip.first, 0) << "no drag strip";
  move_to(strip);
  drag_pointer(window_);
  ASSERT_TRUE(wait_until([&] {
    auto g = frame();
    return g && g->x > before->x + 50 && g->y > before->y + 30;
  }, kStepBudget)) << "the window did not follow the drag strip";
  display_->screenshot("workspace-chrome-dragged.png");
}

TEST_F(WorkspaceChromeWindow, ADoubleClickOnTheDragStripMaximisesAndAnotherRestores) {
  ASSERT_NO_FATAL_FAILURE(open_workspace());
  const auto before = frame();
  ASSERT_TRUE(before);
  ASSERT_EQ(before->width, 1440);
  // Neither double click moves the window by a drag.
  move_to(centre_of(".workspace-drag"));
  display_->xdotool({"click", "--repeat", "2", "--delay", "120", "1"});
  ASSERT_TRUE(wait_until([&] {
    auto g = frame();
    return g && g->width == 1920 && g->height == 1200;
  }, kStepBudget)) << "a double click on the strip did not maximise";
  std::this_thread::sleep_for(300ms);
  display_->screenshot("workspace-chrome-maximised.png");
  std::this_thread::sleep_for(600ms);
  move_to(centre_of(".workspace-drag"));
  display_->xdotool({"click", "--repeat", "2", "--delay", "120", "1"});
  ASSERT_TRUE(wait_until([&] {
    auto g = frame();
    return g && g->width == 1440 && g->height == 960;
  }, kStepBudget)) << "a second double click did not restore";
  EXPECT_EQ(driver_->execute("return document.querySelector('.workspace-toast') === null"), true);
}

TEST_F(WorkspaceChromeWindow, AltShiftShortcutsFollowThePhysicalKey) {
  ASSERT_NO_FATAL_FAILURE(open_workspace());
  // Give the page the keyboard focus with a click on its title, as a person would.
  move_to(centre_of(".page-title h1"));
  display_->xdotool({"click", "1"});

  display_->xdotool({"key", "alt+shift+c"});
  ASSERT_TRUE(wait_until([&] { return current_page() == "Customers"; }, kStepBudget)) << current_page();

  // The search field keeps the keys for itself.
  move_to(centre_of("input[aria-label='Search customers']"));
  display_->xdotool({"click", "1"});
  display_->xdotool({"key", "alt+shift+x"});
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(current_page(), "Customers");

  // On a French keyboard the key that types "a" is the US "Q" key: it opens Quotations.
  move_to(centre_of(".page-title h1"));
  display_->xdotool({"click", "1"});
  run_capture({"setxkbmap", "-display", display_->name(), "fr"});
  display_->xdotool({"key", "alt+shift+a"});
  ASSERT_TRUE(wait_until([&] { return current_page() == "Quotations"; }, kStepBudget)) << current_page();
  run_capture({"setxkbmap", "-display", display_->name(), "us"});
  display_->screenshot("workspace-chrome-shortcut.png");
}

}  // namespace
}  // namespace quillon::window_test
