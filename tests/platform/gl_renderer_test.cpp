// Which renderers count as software ones, and how the web views draw by
// the screen's compositing and its renderer.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "platform_linux/gl_renderer.h"
#include "platform_linux/web_view_drawing.h"

namespace orvane::platform::linux_desktop {
namespace {

TEST(GlRenderer, MesasProcessorRenderersAreSoftwareAndGpuDriversHardware) {
  struct Case {
    std::string_view renderer;
    GlRenderer kind;
  };
  // A software name may sit anywhere in the string: zink wraps llvmpipe inside its own name and
  // still counts as software. The bare word LLVM proves nothing, since the AMD hardware string
  // contains "LLVM 15.0.6" too.
  for (const Case& c : {Case{"llvmpipe (LLVM 15.0.6, 256 bits)", GlRenderer::software},
                        Case{"softpipe", GlRenderer::software},
                        Case{"Software Rasterizer", GlRenderer::software},
                        Case{"swrast", GlRenderer::software},
                        Case{"zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))", GlRenderer::software},
                        Case{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", GlRenderer::hardware},
                        Case{"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", GlRenderer::hardware},
                        Case{"NVIDIA GeForce RTX 3060/PCIe/SSE2", GlRenderer::hardware},
                        Case{"virgl (Intel(R) UHD Graphics 620)", GlRenderer::hardware}}) {
    EXPECT_EQ(renderer_kind(c.renderer), c.kind) << c.renderer;
  }
}

TEST(GlRenderer, MesasSoftwareSwitchReadsAsMesaReadsIt) {
  for (const char* on : {"1", "true", "TRUE", "y", "yes"}) EXPECT_TRUE(software_rendering_forced(on)) << on;
  // The cast gives the null entry the same type as the literals, without which the list's element
  // type could not be deduced. Null stands for an unset variable, and "2" shows that a nonzero
  // number is not enough to switch it on.
  for (const char* off : {static_cast<const char*>(nullptr), "", "0", "false", "no", "2"}) {
    EXPECT_FALSE(software_rendering_forced(off)) << (off != nullptr ? off : "unset");
  }
}

// Both conditions must hold: a compositing manager with a software renderer, or a GPU without a
// compositing manager, still means plain drawing.
TEST(WebViewDrawing, AcceleratedOnlyWithACompositingManagerOnAGpu) {
  EXPECT_TRUE(draws_accelerated(true, GlRenderer::hardware));
  EXPECT_FALSE(draws_accelerated(true, GlRenderer::software));
  EXPECT_FALSE(draws_accelerated(false, GlRenderer::hardware));
  EXPECT_FALSE(draws_accelerated(true, std::nullopt)) << "plain until the renderer is known";
}

}  // namespace
}  // namespace orvane::platform::linux_desktop
