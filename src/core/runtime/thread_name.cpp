#include "core/runtime/thread_name.h"

#include <pthread.h>

#include <string>

namespace orvane::core::runtime {

void set_current_thread_name(std::string_view name) {
  constexpr std::size_t kMaxNameBytes = 15;  // the kernel's limit without the terminator
  std::string cut(name.substr(0, kMaxNameBytes));
  pthread_setname_np(pthread_self(), cut.c_str());
}

}  // namespace orvane::core::runtime
