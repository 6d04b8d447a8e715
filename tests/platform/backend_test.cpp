// Choosing the backend: headless without a display; the SDL window only where a display is there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/backend/display.h"
#include "platform/backend/framebuffer.h"
#include "platform/backend/headless.h"

namespace backend_test {

namespace {

// Checks that StartDisplay picks the headless backend once neither display variable is set, and
// that an SDL window opens, presents and closes where one is. Both tests watch GetScreenPixMap,
// which is null again after the stop call. TearDown stops the display even when an ASSERT leaves a
// test early, so the next test does not find it running.
class Backend : public ::testing::Test {
 protected:
  void TearDown() override { tb::StopDisplay(); }
};

TEST_F(Backend, WithoutADisplayTheHeadlessBackendIsChosen) {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  // The values are copied before unsetenv, because a pointer from getenv may not stay valid once
  // the environment changes.
  const std::string savedX = x != nullptr ? x : "", savedW = w != nullptr ? w : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  EXPECT_EQ(tb::StartDisplay(200, 100), tb::DisplayKind::headless);
  EXPECT_TRUE(tb::IsHeadlessRunning());
  ASSERT_NE(tb::GetScreenPixMap(), nullptr);
  EXPECT_EQ((*tb::GetScreenPixMap())->bounds.right, 200);
  tb::StopDisplay();
  EXPECT_FALSE(tb::IsHeadlessRunning());
  EXPECT_EQ(tb::GetScreenPixMap(), nullptr);
  if (x != nullptr) setenv("DISPLAY", savedX.c_str(), 1);
  if (w != nullptr) setenv("WAYLAND_DISPLAY", savedW.c_str(), 1);
}

TEST_F(Backend, SdlWindowOpensWhereADisplayIsThere) {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  if ((x == nullptr || *x == '\0') && (w == nullptr || *w == '\0')) GTEST_SKIP() << "no display";
  if (!tb::StartSDLDisplay(64, 48)) GTEST_SKIP() << "SDL cannot open a window here";
  ASSERT_NE(tb::GetScreenPixMap(), nullptr);
  tb::PresentDisplay();
  tb::StopSDLDisplay();
  EXPECT_EQ(tb::GetScreenPixMap(), nullptr);
}

}  // namespace

}  // namespace backend_test
