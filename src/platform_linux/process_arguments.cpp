#include "platform_linux/process_arguments.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace orvane::platform::linux_desktop {

void hide_process_arguments(int argc, char** argv, const std::function<bool(std::string_view)>& hidden) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] != nullptr && hidden(argv[i])) std::memset(argv[i], 0, std::strlen(argv[i]));
  }
}

void drop_environment_variables(const std::function<bool(std::string_view)>& dropped) {
  std::vector<std::string> names;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    char* equals = std::strchr(*entry, '=');
    if (equals == nullptr || equals == *entry) continue;
    const std::string_view name(*entry, static_cast<std::size_t>(equals - *entry));
    if (!dropped(name)) continue;
    names.emplace_back(name);
    std::memset(equals + 1, 0, std::strlen(equals + 1));
  }
  for (const std::string& name : names) ::unsetenv(name.c_str());
}

}  // namespace orvane::platform::linux_desktop
