#pragma once
// The maker's update server as this build reaches it: its HTTPS origin and
// the minisign public key that release packages are checked against (the
// Base64 text of the key file). Fixed for the build, or by a test package
// for its release (share/orvane/update-service.json); tests point them at a
// stand-in. Any thread.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::update {

struct UpdateService {
  std::string base_url;                  // "https://…", no trailing "/"; also the Referer of every request
  std::string public_key;                // Base64 of the minisign public-key file
  std::optional<std::string> ca_file{};  // extra certificate authorities in PEM (tests)
  // The installation to update; none: the one this process runs from (tests give theirs).
  std::optional<std::filesystem::path> executable{};
};

// The minisign public key of the maker's release signing key.
extern const std::string_view kUpdatePublicKey;

UpdateService update_service();

class ScopedUpdateServiceOverride {
 public:
  explicit ScopedUpdateServiceOverride(UpdateService service);
  ~ScopedUpdateServiceOverride();
  ScopedUpdateServiceOverride(const ScopedUpdateServiceOverride&) = delete;
  ScopedUpdateServiceOverride& operator=(const ScopedUpdateServiceOverride&) = delete;

 private:
  std::optional<UpdateService> previous_;
};

}  // namespace orvane::update
