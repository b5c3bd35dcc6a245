// The floor under a streamed chat answer: a bare WebKitGTK view, of the main
// window's size, that appends a text file's characters to one element at a
// given pace (a number of characters every few milliseconds), keeps its end
// in view as the chat does, and times its frames from the first append to the
// frame after the last. It draws as the app's views draw on this screen
// (the app's own choice of WebKit's accelerated or plain drawing, whose log
// line it prints: "[Window] OpenGL renderer: ..."), and starts appending once
// that is chosen. It prints one line and ends:
//   [Bare] {"frames":…,"median_frame_ms":…,"longest_frame_ms":…,"over_33":…,"web_process_cpu_ms":…,
//           "own_process_cpu_ms":…,"drawing":"accelerated"|"plain"}
// (the processor time its web process and its own process used from the
// first append on, as the app's are counted from its question on: the
// page's load is not). Arguments: the text file, the characters per append,
// the milliseconds between appends.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "log/logging_setup.h"
#include "platform/window_table.h"
#include "platform_linux/web_view_drawing.h"
#include "platform_linux/gl_renderer.h"

#include "support/process_state.h"

namespace {

constexpr const char* kPage = R"HTML(<!doctype html><meta charset="utf-8">
<style>html,body{margin:0;height:100%}#view{height:100%;overflow:auto;font:15px/1.7 sans-serif;white-space:pre-wrap;padding:28px}</style>
<div id="view"></div><script>
const text = TEXT, chunk = CHUNK, gap = GAP;
const view = document.getElementById('view');
const gaps = [];
let at = 0, last = null, done = false;
const frame = (now) => {
  if (last !== null) gaps.push(now - last);
  last = now;
  if (done) {
    const sorted = [...gaps].sort((a, b) => a - b);
    window.webkit.messageHandlers.report.postMessage(JSON.stringify({ frames: gaps.length,
      median_frame_ms: sorted[Math.floor(sorted.length / 2)] ?? 0, longest_frame_ms: sorted.at(-1) ?? 0,
      over_33: gaps.filter((g) => g > 33).length }));
    return;
  }
  requestAnimationFrame(frame);
};
const started = performance.now();
const append = () => {
  // As a paced stream: every character due by now is there.
  const due = Math.min(text.length, Math.floor((performance.now() - started) / gap + 1) * chunk);
  if (due > at) {
    view.append(text.slice(at, due));
    at = due;
    view.scrollTop = view.scrollHeight;
  }
  if (at < text.length) setTimeout(append, gap);
  else requestAnimationFrame(() => (done = true));
};
requestAnimationFrame(frame);
window.webkit.messageHandlers.started.postMessage('');
append();
</script>)HTML";

void replace(std::string& page, const std::string& name, const std::string& value) { page.replace(page.find(name), name.size(), value); }

// The web process's and this process's processor time when the page began to append, in ms.
double web_process_ms_at_start = 0;
double own_process_ms_at_start = 0;
// How the view draws, as the app's views would: "accelerated" or "plain".
const char* drawing = "plain";

double web_process_ms() {
  double total = 0;
  for (const pid_t web : orvane::test::descendants_named(::getpid(), "WebKitWebProces")) total += orvane::test::cpu_ms(web);
  return total;
}

void started(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
  web_process_ms_at_start = web_process_ms();
  own_process_ms_at_start = orvane::test::cpu_ms(::getpid());
}

void reported(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  char* text = jsc_value_to_string(value);
  auto report = nlohmann::json::parse(text, nullptr, false);
  g_free(text);
  report["web_process_cpu_ms"] = web_process_ms() - web_process_ms_at_start;
  report["own_process_cpu_ms"] = orvane::test::cpu_ms(::getpid()) - own_process_ms_at_start;
  report["drawing"] = drawing;
  std::printf("[Bare] %s\n", report.dump().c_str());
  std::fflush(stdout);
  gtk_main_quit();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s TEXT_FILE CHARACTERS_PER_APPEND MS_BETWEEN_APPENDS\n", argv[0]);
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  std::string page = kPage;
  replace(page, "TEXT", nlohmann::json(text.str()).dump());
  replace(page, "CHUNK", std::to_string(std::stoi(argv[2])));
  replace(page, "GAP", std::to_string(std::stoi(argv[3])));

  orvane::log::init_logging(false);
  gtk_init(&argc, &argv);
  const auto& main_window = orvane::platform::window_table().front();
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), static_cast<int>(main_window.size.width), static_cast<int>(main_window.size.height));
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::report", G_CALLBACK(reported), nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "report");
  g_signal_connect(content, "script-message-received::started", G_CALLBACK(started), nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "started");
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  // The app's choice for this screen and its renderer, with its log line; the page loads once it is made.
  namespace desktop = orvane::platform::linux_desktop;
  desktop::learn_gl_renderer(gdk_display_get_name(gdk_display_get_default()), [view, page](desktop::GlRenderer renderer) {
    const bool accelerated = desktop::draws_accelerated(gdk_screen_is_composited(gdk_screen_get_default()), renderer);
    drawing = accelerated ? "accelerated" : "plain";
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                     accelerated ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                                                 : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page.c_str(), "about:blank");
  });
  gtk_main();
  return 0;
}
