#pragma once
// An in-memory clipboard and typing keyboard for tests. The clipboard holds
// a list of formats or an image, records every write, and can be told to
// refuse access (as when another program holds it) or to change when
// written, as a user copying in the middle of a paste would. Files put on it
// are held (their descriptors open) until the next write.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/clipboard.h"

namespace orvane::platform::fake {

class FakeClipboard final : public Clipboard {
 public:
  // What the clipboard holds; text sits in the format "UTF8_STRING".
  void hold(ClipboardSnapshot content) {
    std::lock_guard lock(mutex_);
    content_ = std::move(content);
    image_.reset();
    files_.clear();
  }
  void hold_text(std::string text) { hold({{"UTF8_STRING", "UTF8_STRING", 8, std::move(text)}}); }
  void hold_image(ClipboardImage image) {
    std::lock_guard lock(mutex_);
    content_.clear();
    files_.clear();
    image_ = std::move(image);
  }
  std::optional<ClipboardImage> image() const {
    std::lock_guard lock(mutex_);
    return image_;
  }
  // The paths of the files on the clipboard, in order.
  std::vector<std::filesystem::path> files() const {
    std::lock_guard lock(mutex_);
    std::vector<std::filesystem::path> paths;
    for (const auto& file : files_) paths.push_back(file.path);
    return paths;
  }
  ClipboardSnapshot content() const {
    std::lock_guard lock(mutex_);
    return content_;
  }
  std::optional<std::string> text() const {
    std::lock_guard lock(mutex_);
    return text_of(content_);
  }
  // While set, every operation fails (snapshots come back empty).
  void set_locked(bool locked) {
    std::lock_guard lock(mutex_);
    locked_ = locked;
  }
  // The next set_text fails with `error` (the clipboard unchanged).
  void fail_next_text_write(std::string error) {
    std::lock_guard lock(mutex_);
    next_text_error_ = std::move(error);
  }
  // Runs after each write (outside the lock).
  void on_write(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    on_write_ = std::move(hook);
  }
  // "text <t>", "snapshot <n formats>", "image <w>x<h>" and "files <n>" in order.
  std::vector<std::string> writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
  }

  ClipboardSnapshot snapshot() override {
    std::lock_guard lock(mutex_);
    return locked_ ? ClipboardSnapshot{} : content_;
  }
  Result<void> write_snapshot(const ClipboardSnapshot& snapshot) override {
    if (snapshot.empty()) return {};
    return write(snapshot, "snapshot " + std::to_string(snapshot.size()), "Failed to open clipboard for restore");
  }
  Result<std::optional<std::string>> read_text() override {
    std::lock_guard lock(mutex_);
    if (locked_) return fail("Failed to open clipboard");
    return text_of(content_);
  }
  Result<void> set_text(std::string_view text) override {
    {
      std::lock_guard lock(mutex_);
      if (next_text_error_) return fail(*std::exchange(next_text_error_, std::nullopt));
    }
    return write({{"UTF8_STRING", "UTF8_STRING", 8, std::string(text)}}, "text " + std::string(text),
                 "Failed to open clipboard");
  }
  Result<ClipboardImage> read_image() override {
    std::lock_guard lock(mutex_);
    if (locked_) return fail("Failed to open clipboard");
    if (!image_) return fail("The clipboard holds no image");
    return *image_;
  }
  Result<void> set_image(const ClipboardImage& image) override {
    auto written = write({}, "image " + std::to_string(image.width) + "x" + std::to_string(image.height),
                         "Failed to open clipboard");
    if (written) {
      std::lock_guard lock(mutex_);
      image_ = image;
    }
    return written;
  }
  Result<void> set_files(std::vector<ClipboardFile> files, std::shared_ptr<const std::atomic<bool>> withdrawn) override {
    if (auto checked = check_file_bundle(files, withdrawn.get()); !checked) return checked;
    const std::string record = "files " + std::to_string(files.size());
    auto written = write(file_object_formats(files), record, "Failed to open clipboard");
    if (written) {
      std::lock_guard lock(mutex_);
      files_ = std::move(files);
    }
    return written;
  }

 private:
  static std::optional<std::string> text_of(const ClipboardSnapshot& content) {
    for (const auto& entry : content)
      if (entry.format == "UTF8_STRING") return entry.data;
    return std::nullopt;
  }
  Result<void> write(ClipboardSnapshot content, std::string record, const char* locked_error) {
    std::function<void()> hook;
    {
      std::lock_guard lock(mutex_);
      if (locked_) return fail(locked_error);
      content_ = std::move(content);
      image_.reset();
      files_.clear();
      writes_.push_back(std::move(record));
      hook = on_write_;
    }
    if (hook) hook();
    return {};
  }

  mutable std::mutex mutex_;
  ClipboardSnapshot content_;
  std::optional<ClipboardImage> image_;
  std::vector<ClipboardFile> files_;
  bool locked_ = false;
  std::optional<std::string> next_text_error_;
  std::function<void()> on_write_;
  std::vector<std::string> writes_;
};

class FakeUnicodeKeyboard final : public UnicodeKeyboard {
 public:
  // Accepts at most `limit` units per call from now on.
  void accept_at_most(std::size_t limit) {
    std::lock_guard lock(mutex_);
    limit_ = limit;
  }
  std::u16string typed() const {
    std::lock_guard lock(mutex_);
    return typed_;
  }
  std::size_t type_units(std::u16string_view units) override {
    std::lock_guard lock(mutex_);
    const std::size_t taken = std::min(units.size(), limit_);
    typed_.append(units.substr(0, taken));
    return taken;
  }

 private:
  mutable std::mutex mutex_;
  std::size_t limit_ = static_cast<std::size_t>(-1);
  std::u16string typed_;
};

}  // namespace orvane::platform::fake
