#pragma once
// Hands URLs and paths to the desktop: the browser or mail program, the file
// manager. Programs are started with argument vectors, never through a shell.
// Any thread may call.
#include <filesystem>
#include <string_view>

#include "core/result.h"

namespace orvane::platform {

class Opener {
 public:
  virtual ~Opener() = default;
  // Only http, https, mailto and tel URLs; anything else fails with
  // "Not allowed to open url <url>".
  virtual Result<void> open_url(std::string_view url) = 0;
  // Opens a folder (or a file with its default program).
  virtual Result<void> open_path(const std::filesystem::path& path) = 0;
  // Shows the file selected in its folder where the file manager can,
  // otherwise opens the folder.
  virtual Result<void> reveal(const std::filesystem::path& path) = 0;
};

}  // namespace orvane::platform
