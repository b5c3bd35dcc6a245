#pragma once
// Installed applications and icons for tests: a scripted listing, and icons
// by name or path. Each answer is what it was told, or none.
#include <map>
#include <mutex>
#include <utility>

#include "platform/installed_apps.h"

namespace orvane::platform::fake {

class FakeInstalledApps final : public InstalledApps {
 public:
  void set_listing(Result<std::vector<InstalledAppItem>> listing) {
    std::lock_guard lock(mutex_);
    listing_ = std::move(listing);
  }
  // The PNG an image file, a name or a path gives; an error for a file that does not decode.
  void set_icon_file(std::string path, std::expected<std::string, IconFileError> png) {
    std::lock_guard lock(mutex_);
    files_.insert_or_assign(std::move(path), std::move(png));
  }
  void set_named_icon(std::string name, std::string png) {
    std::lock_guard lock(mutex_);
    names_.insert_or_assign(std::move(name), std::move(png));
  }
  void set_file_type_icon(std::string path, std::string png) {
    std::lock_guard lock(mutex_);
    types_.insert_or_assign(std::move(path), std::move(png));
  }

  Result<std::vector<InstalledAppItem>> list_installed_apps() override {
    std::lock_guard lock(mutex_);
    return listing_;
  }
  std::expected<std::string, IconFileError> icon_file_png(const std::filesystem::path& path) override {
    std::lock_guard lock(mutex_);
    auto it = files_.find(path.string());
    if (it == files_.end()) return std::unexpected(IconFileError{IconFileError::Stage::decode, "not an image"});
    return it->second;
  }
  Result<std::optional<std::string>> named_icon_png(std::string_view name) override {
    std::lock_guard lock(mutex_);
    return find(names_, std::string(name));
  }
  Result<std::optional<std::string>> file_type_icon_png(const std::filesystem::path& path) override {
    std::lock_guard lock(mutex_);
    return find(types_, path.string());
  }

 private:
  static std::optional<std::string> find(const std::map<std::string, std::string>& icons, const std::string& key) {
    auto it = icons.find(key);
    if (it == icons.end()) return std::nullopt;
    return it->second;
  }
  std::mutex mutex_;
  Result<std::vector<InstalledAppItem>> listing_;
  std::map<std::string, std::expected<std::string, IconFileError>> files_;
  std::map<std::string, std::string> names_, types_;
};

}  // namespace orvane::platform::fake
