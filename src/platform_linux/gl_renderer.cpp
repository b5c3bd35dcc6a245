/*
 * Finds out whether OpenGL draws on graphics hardware or on the processor. learn_gl_renderer
 * answers at once when the environment forces software; otherwise a GTask worker opens its own X
 * connection, makes a small OpenGL ES context and reads the renderer's name, which renderer_kind
 * sorts. The answer returns through the main context that was the caller's thread default, so that
 * context has to be running for the callback to come.
 */
#include "platform_linux/gl_renderer.h"

#include <gio/gio.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>

#include "log/log.h"

// Last: Xlib's macros (None, Status) would rename names of ours.
#include <X11/Xlib.h>

namespace orvane::platform::linux_desktop {

namespace gl_renderer {

constexpr std::string_view kLogTarget = "orvane_desktop_lib::platform::window";

// Mesa's renderers that draw on the processor, as they name themselves.
constexpr std::array<std::string_view, 4> kSoftwareRenderers = {"llvmpipe", "softpipe", "swrast", "software rasterizer"};

// tolower is undefined for negative values, which a plain char above 0x7F can be; hence the
// unsigned char parameter.
std::string lower(std::string_view text) {
  std::string lowered(text);
  std::ranges::transform(lowered, lowered.begin(), [](unsigned char c) { return std::tolower(c); });
  return lowered;
}

// GL_RENDERER, of the OpenGL ES context current on this thread.
std::optional<std::string> current_renderer() {
  using GetString = const unsigned char* (*)(unsigned);
  constexpr unsigned kGlRenderer = 0x1F01;
  const auto get_string = reinterpret_cast<GetString>(eglGetProcAddress("glGetString"));
  const unsigned char* name = get_string != nullptr ? get_string(kGlRenderer) : nullptr;
  if (name == nullptr) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(name));
}

// `egl` must be initialised already. A failing step gives nullopt, and what was created up to then
// is destroyed.
std::optional<std::string> renderer_on(EGLDisplay egl) {
  if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE) return std::nullopt;
  const EGLint config_wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  if (eglChooseConfig(egl, config_wanted, &config, 1, &configs) != EGL_TRUE || configs < 1) return std::nullopt;
  const EGLint context_wanted[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext context = eglCreateContext(egl, config, EGL_NO_CONTEXT, context_wanted);
  if (context == EGL_NO_CONTEXT) return std::nullopt;
  const EGLint surface_wanted[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
  EGLSurface surface = eglCreatePbufferSurface(egl, config, surface_wanted);
  std::optional<std::string> renderer;
  // glGetString answers only for a current context, so a 1 x 1 off-screen surface exists just to
  // be bound. It is unbound before the clean-up because EGL puts off destroying what is still
  // current.
  if (surface != EGL_NO_SURFACE && eglMakeCurrent(egl, surface, surface, context) == EGL_TRUE) {
    renderer = current_renderer();
    eglMakeCurrent(egl, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  if (surface != EGL_NO_SURFACE) eglDestroySurface(egl, surface);
  eglDestroyContext(egl, context);
  return renderer;
}

}  // namespace gl_renderer

GlRenderer renderer_kind(std::string_view gl_renderer) {
  const std::string name = gl_renderer::lower(gl_renderer);
  // Any part of the name may match: "llvmpipe (LLVM, 256 bits)" is software. A name that matches
  // nothing, even an empty one, counts as hardware. The list must stay in lower case, as `name` is
  // lowered first.
  const bool software = std::ranges::any_of(gl_renderer::kSoftwareRenderers,
                                            [&](std::string_view software) { return name.contains(software); });
  return software ? GlRenderer::software : GlRenderer::hardware;
}

// "1" and "YES" force software; null, "0" and "on" do not.
bool software_rendering_forced(const char* value) {
  if (value == nullptr) return false;
  const std::string text = gl_renderer::lower(value);
  return text == "1" || text == "true" || text == "y" || text == "yes";
}

std::optional<std::string> query_gl_renderer(const std::string& display_name) {
  // Closed on return, so after eglTerminate, because the EGL display is built on this connection.
  std::unique_ptr<Display, int (*)(Display*)> x(XOpenDisplay(display_name.c_str()), XCloseDisplay);
  if (!x) return std::nullopt;
  EGLDisplay egl = eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, x.get(), nullptr);
  if (egl == EGL_NO_DISPLAY || eglInitialize(egl, nullptr, nullptr) != EGL_TRUE) return std::nullopt;
  auto renderer = gl_renderer::renderer_on(egl);
  eglTerminate(egl);
  // Drops EGL's state for this thread, which may be a pool thread that lives on for other work.
  eglReleaseThread();
  return renderer;
}

// `learned` may run before this function returns (the forced case) or later from the main context;
// callers must cope with both.
void learn_gl_renderer(const std::string& display_name, std::function<void(GlRenderer)> learned) {
  if (software_rendering_forced(g_getenv("LIBGL_ALWAYS_SOFTWARE"))) {
    log::info(gl_renderer::kLogTarget, "[Window] OpenGL renderer: LIBGL_ALWAYS_SOFTWARE is set, in software: the pages draw plain");
    learned(GlRenderer::software);
    return;
  }
  struct Learning {
    std::string display_name;
    std::function<void(GlRenderer)> learned;
  };
  GTask* task = g_task_new(
      nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer) {
        auto* learning = static_cast<Learning*>(g_task_get_task_data(G_TASK(result)));
        const auto kind = static_cast<GlRenderer>(g_task_propagate_int(G_TASK(result), nullptr));
        learning->learned(kind);
      },
      nullptr);
  // The task owns this copy, since the caller's string may be gone when the worker reads it. It
  // lives until the task is freed, after the callback has used it.
  g_task_set_task_data(task, new Learning{display_name, std::move(learned)},
                       [](gpointer data) { delete static_cast<Learning*>(data); });
  g_task_run_in_thread(task, [](GTask* running, gpointer, gpointer data, GCancellable*) {
    const auto renderer = query_gl_renderer(static_cast<Learning*>(data)->display_name);
    // No context at all: WebKit could not draw accelerated either.
    const GlRenderer kind = renderer ? renderer_kind(*renderer) : GlRenderer::software;
    log::info(gl_renderer::kLogTarget, "[Window] OpenGL renderer: {}{}", renderer.value_or("none (no EGL context)"),
              kind == GlRenderer::software ? ", in software: the pages draw plain" : "");
    g_task_return_int(running, static_cast<gssize>(kind));
  });
  // Gives up only the creator's reference; the running task keeps itself alive until its callback
  // is done.
  g_object_unref(task);
}

}  // namespace orvane::platform::linux_desktop
