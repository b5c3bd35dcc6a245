#pragma once
// Opener on a freedesktop desktop: xdg-open for URLs and folders, the file
// manager's D-Bus ShowItems for revealing a file (its folder otherwise).
#include <string>

#include "platform/opener.h"

namespace orvane::platform::linux_desktop {

class XdgOpener final : public Opener {
 public:
  // `launcher`: the program that opens a URL or path ("xdg-open"; tests pass a recorder).
  explicit XdgOpener(std::string launcher = "xdg-open") : launcher_(std::move(launcher)) {}

  Result<void> open_url(std::string_view url) override;
  Result<void> open_path(const std::filesystem::path& path) override;
  Result<void> reveal(const std::filesystem::path& path) override;

 private:
  Result<void> launch(const std::string& target);
  std::string launcher_;
};

}  // namespace orvane::platform::linux_desktop
