#include "platform/linux/process_arguments.h"

#include <cstring>

namespace orvane::platform::linux_desktop {

void hide_process_arguments(int argc, char** argv, const std::function<bool(std::string_view)>& hidden) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] != nullptr && hidden(argv[i])) std::memset(argv[i], 0, std::strlen(argv[i]));
  }
}

}  // namespace orvane::platform::linux_desktop
