#pragma once
// The entry that starts the application when the user signs in. On this
// desktop it is an XDG autostart file; its command line is the Exec line.
// Any thread may call.
#include <optional>
#include <string>

#include "core/result.h"

namespace orvane::platform {

class Autostart {
 public:
  virtual ~Autostart() = default;
  virtual Result<bool> is_enabled() = 0;
  // Writes the entry: the executable with the single argument "--autostart".
  virtual Result<void> enable() = 0;
  // Removes the entry; succeeds when there is none.
  virtual Result<void> disable() = 0;
  // The entry's command line; nothing when there is no entry.
  virtual Result<std::optional<std::string>> read_command_line() = 0;
  // Replaces the command line of the entry (creating it when missing).
  virtual Result<void> write_command_line(const std::string& command_line) = 0;
};

}  // namespace orvane::platform
