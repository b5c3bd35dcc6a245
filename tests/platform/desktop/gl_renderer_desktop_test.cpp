// The renderer as the test's Xvfb gives it: Xvfb has no GPU, so Mesa draws
// on the processor, and the views must draw plain there.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform_linux/gl_renderer.h"

namespace orvane::platform::linux_desktop {
namespace {

TEST(GlRendererOnXvfb, TheRendererIsReadAndCountsAsSoftware) {
  const auto renderer = query_gl_renderer(std::getenv("DISPLAY"));
  ASSERT_TRUE(renderer) << "no EGL context on the display";
  EXPECT_EQ(renderer_kind(*renderer), GlRenderer::software) << *renderer;
}

TEST(GlRendererOnXvfb, ADisplayThatCannotBeOpenedHasNoRenderer) {
  EXPECT_FALSE(query_gl_renderer(":9999"));
}

}  // namespace
}  // namespace orvane::platform::linux_desktop
