#pragma once
// A screenshot captured ahead of time (at the start of a recording) on its
// way to the code that sends it or keeps it with a history record. Taken
// exactly once; a prefetched agent copy that nobody keeps is deleted.
// Belongs to one task at a time.
#include <filesystem>
#include <optional>
#include <string>

namespace orvane::screenshot {

enum class ScreenshotSource { screen, focused_window };

struct ScreenshotPayload {
  std::string data;                       // base64 JPEG
  std::optional<std::string> saved_path;  // relative to the configuration folder ("screenshots/agent_….jpg")
  ScreenshotSource source = ScreenshotSource::screen;
};

class ManagedScreenshot {
 public:
  ManagedScreenshot(std::filesystem::path config_dir, ScreenshotPayload payload);
  ManagedScreenshot(ManagedScreenshot&&) noexcept;
  ManagedScreenshot& operator=(ManagedScreenshot&&) = delete;
  ManagedScreenshot(const ManagedScreenshot&) = delete;
  // Unclaimed: the prefetched agent copy is deleted.
  ~ManagedScreenshot();

  // Where the capture saved its copy, before the owner decides to keep or drop it.
  std::optional<std::string> saved_path() const { return payload_ ? payload_->saved_path : std::nullopt; }

  // For sending: the prefetched agent copy is deleted and the payload comes
  // without its path.
  friend ScreenshotPayload consume_managed_screenshot(ManagedScreenshot slot);
  // For a history record: the payload as it is; the file stays.
  friend ScreenshotPayload retain_managed_screenshot(ManagedScreenshot slot);

 private:
  ScreenshotPayload take(std::string_view use);
  void remove_unclaimed_prefetched_screenshot() const;

  std::filesystem::path config_dir_;
  std::optional<ScreenshotPayload> payload_;
  bool claimed_ = false;
};

ScreenshotPayload consume_managed_screenshot(ManagedScreenshot slot);
ScreenshotPayload retain_managed_screenshot(ManagedScreenshot slot);

}  // namespace orvane::screenshot
