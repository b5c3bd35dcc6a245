/*
 * Loads WebKitGTK at run time and fills one process-wide table of function pointers from it.
 * load_webkit_library() does the work on its first call and keeps the outcome; webkit() only hands
 * out the table, whose entries are null before that.
 */
#include "platform_linux/webkit_library.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace orvane::platform::linux_desktop {

namespace {

constexpr const char* kLibrary = "libwebkit2gtk-4.1.so.0";

WebKitLibrary g_library;

Result<void> load_once() {
  // The handle is not closed, since the pointers in g_library lead into the library until the
  // process ends.
  void* handle = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return fail(std::string("cannot load the web view library: ") + ::dlerror());
  // The JavaScriptCore functions come from the library's own dependency, which dlsym searches too.
#define ORVANE_WEBKIT_LOOKUP(name)                                                          \
  g_library.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name));            \
  if (g_library.name == nullptr) return fail(std::string(kLibrary) + " lacks " #name);
  ORVANE_WEBKIT_FUNCTIONS(ORVANE_WEBKIT_LOOKUP)
#undef ORVANE_WEBKIT_LOOKUP
  return {};
}

}  // namespace

Result<void> load_webkit_library() {
  static std::once_flag loaded;
  static Result<void> outcome;
  // A failure is kept as well: later calls return the same error without another try.
  std::call_once(loaded, [] { outcome = load_once(); });
  return outcome;
}

const WebKitLibrary& webkit() { return g_library; }

}  // namespace orvane::platform::linux_desktop
