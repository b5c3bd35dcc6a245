// Loaded by WebKit into the web processes of the application's pages (the
// web context's extensions folder, see GtkWindowSystem). On the window
// layer's "release-memory" message to a page that was hidden a while, it has
// the page's script heap collected whole and, once the objects it freed are
// swept, gives the engine's and the C library's free memory back to the
// system, then replies. A page can do neither itself: a hidden page
// allocates nothing, so no collection comes, and what was freed stays with
// the process.
#include <dlfcn.h>
#include <malloc.h>

#include <webkit2/webkit-web-extension.h>

namespace {

constexpr const char* kReleaseMemory = "release-memory";
// Time for the collected objects to be swept (their destructors free the page's nodes).
constexpr guint kReleaseAfterMs = 2000;

// The engine's own, exported but in none of its public headers: looked up at
// run time, so that an engine without them still loads this extension and
// falls back to what its public interface offers (a collection asked for soon).
using CollectNow = void (*)(JSContextRef);
using ReleaseFreeMemory = void (*)();
CollectNow collect_now() { return reinterpret_cast<CollectNow>(dlsym(RTLD_DEFAULT, "JSSynchronousGarbageCollectForDebugging")); }
ReleaseFreeMemory release_free_memory() {
  return reinterpret_cast<ReleaseFreeMemory>(dlsym(RTLD_DEFAULT, "_ZN3WTF27releaseFastMallocFreeMemoryEv"));
}

gboolean release_and_reply(gpointer data) {
  auto* message = static_cast<WebKitUserMessage*>(data);
  if (const ReleaseFreeMemory release = release_free_memory()) release();
  malloc_trim(0);
  webkit_user_message_send_reply(message, webkit_user_message_new(kReleaseMemory, nullptr));
  g_object_unref(message);
  return G_SOURCE_REMOVE;
}

gboolean message_received(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), kReleaseMemory) != 0) return FALSE;
  // The script heap is reached only through the engine's C interface.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  JSGlobalContextRef context = webkit_frame_get_javascript_global_context(webkit_web_page_get_main_frame(page));
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (context != nullptr) {
    if (const CollectNow collect = collect_now()) collect(context);
    else JSGarbageCollect(context);
  }
  g_timeout_add(kReleaseAfterMs, release_and_reply, g_object_ref(message));
  return TRUE;
}

void page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(message_received), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(page_created), nullptr);
}
