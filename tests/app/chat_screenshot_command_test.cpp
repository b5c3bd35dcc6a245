// capture_screenshot_for_chat through the dispatcher: the capture's failure
// worded for the page, and the screen of a private Xvfb display as a JPEG
// attachment.
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "core/base64.h"
#include "screenshot/x11/x11_capture_facility.h"
#include "support/x_display.h"

namespace orvane::app {
namespace {

TEST(ChatScreenshotCommand, AFailedCaptureIsTheScreenshotError) {
  test::FakeApp app;
  app.states.capture.manage(screenshot::unavailable_capture_facility("no display"));
  EXPECT_EQ(app.invoke("capture_screenshot_for_chat").error(),
            "Screenshot failed: Failed to enumerate monitors: no display");
}

TEST(ChatScreenshotCommand, TheScreenArrivesAsAJpegAttachment) {
  test::XDisplay display(/*with_window_manager=*/false);
  ASSERT_TRUE(display.ready());
  auto facility = screenshot::open_x11_capture_facility();
  ASSERT_TRUE(facility) << facility.error();
  test::FakeApp app;
  app.states.capture.manage(std::move(*facility));

  auto text = app.invoke_text("capture_screenshot_for_chat");
  ASSERT_TRUE(text) << text.error();
  EXPECT_TRUE(text->starts_with(R"({"media_type":"image/jpeg","data_base64":")")) << text->substr(0, 80);
  const auto answer = nlohmann::json::parse(*text);
  auto jpeg = core::base64_decode(answer["data_base64"].get<std::string>());
  ASSERT_TRUE(jpeg);
  ASSERT_GE(jpeg->size(), 2u);
  EXPECT_EQ((*jpeg)[0], 0xFF);
  EXPECT_EQ((*jpeg)[1], 0xD8);
}

}  // namespace
}  // namespace orvane::app
