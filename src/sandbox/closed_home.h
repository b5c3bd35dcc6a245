#pragma once
// The home as the sandbox shows it: closed by default, so that a hidden
// entry costs nothing and stays closed, whoever made it and however many
// there are. One read of the home's own entries, never a walk below them.
#include <filesystem>
#include <optional>
#include <vector>

#include "sandbox/bubblewrap_runner.h"

namespace orvane::sandbox {

struct ClosedHome {
  std::filesystem::path home;                 // canonical
  std::vector<std::filesystem::path> entries{};  // the visible entries that are no links, shown again read-only
  std::vector<SandboxLink> links{};              // the visible links, and the hidden ones that lead to a device
};

// None when there is no home to close so: it cannot be read, it is the
// root, or it holds more visible entries than hidden ones (a mount for each
// at every command; the home is then closed entry by entry instead, each
// hidden one at its own cost).
std::optional<ClosedHome> closed_home(const std::filesystem::path& home);

// `path` (canonical) lies below a hidden entry of `home` (canonical): what the closed home leaves out.
bool lies_in_hidden_part(const std::filesystem::path& path, const std::filesystem::path& home);

}  // namespace orvane::sandbox
