#pragma once
// Whether the screen's OpenGL is drawn by a GPU or by the processor (Mesa's
// llvmpipe in a virtual machine or a remote desktop without a GPU driver).
// WebKit's accelerated drawing on the latter is slower than its plain
// drawing and has crashed its web process. The answer comes from the
// renderer's own name, read from an EGL context made on the X display as
// WebKit makes its own, or from Mesa's switch for software rendering.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::platform::linux_desktop {

enum class GlRenderer { hardware, software };

// By GL_RENDERER's text ("llvmpipe (LLVM 15.0.6, 256 bits)", "Mesa Intel(R) UHD Graphics 620").
GlRenderer renderer_kind(std::string_view gl_renderer);

// LIBGL_ALWAYS_SOFTWARE's value, read as Mesa reads it (null when unset).
bool software_rendering_forced(const char* value);

// The renderer of an EGL context on the X display `display_name`; none
// when no context can be made. Loads the GL driver: 100-300 ms on llvmpipe,
// never on the main thread.
std::optional<std::string> query_gl_renderer(const std::string& display_name);

// Learns the renderer of the display `display_name` on a worker thread and
// hands it to `learned` on the main thread (the GLib main context): software
// when Mesa is told to draw in software or no context can be made.
void learn_gl_renderer(const std::string& display_name, std::function<void(GlRenderer)> learned);

}  // namespace orvane::platform::linux_desktop
