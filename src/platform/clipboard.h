#pragma once
// The system clipboard: Unicode text, RGBA images and files placed as file
// objects (a paste into a file manager, messenger or mail program attaches
// them), and a snapshot of everything it holds so that it can be put back
// after a paste. platform_linux/x11_clipboard.h implements it for the X desktop,
// platform_fake/ in memory. Any thread; each call blocks until the clipboard answered.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"

namespace orvane::platform {

// One format the clipboard offered, copied whole.
struct ClipboardSnapshotEntry {
  std::string format;  // the format's name as the desktop knows it ("UTF8_STRING", "image/png" ...)
  std::string type;    // the data's type name as the owner declared it (often equal to `format`)
  int bits = 8;        // the unit size the owner declared: 8, 16 or 32
  std::string data;    // the bytes as received
  bool operator==(const ClipboardSnapshotEntry&) const = default;
};

// In the order the clipboard listed its formats; empty: nothing to restore.
using ClipboardSnapshot = std::vector<ClipboardSnapshotEntry>;

// A format larger than this is left out of a snapshot (and logged).
inline constexpr std::size_t kMaxClipboardFormatBytes = 52'428'800;

// 8-bit RGBA, rows top to bottom, no padding: width x height x 4 bytes.
struct ClipboardImage {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Read from the clipboard: the PNG file it offered, as it came (the pixels
  // above are its decoding). Empty otherwise.
  std::string png = {};
};

// A clipboard image larger than this many pixels is not decoded.
inline constexpr std::uint64_t kMaxClipboardImagePixels = 40'000'000;

// An open descriptor, closed with its owner.
class OwnedFd {
 public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : fd_(fd) {}
  OwnedFd(OwnedFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept;
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd();
  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

// A file for the clipboard: the path it is offered under and a descriptor
// open on it. The clipboard holds the descriptor while it offers the file
// and gives the file out only while the path still names that file
// (device and inode), so a file swapped in meanwhile is never pasted.
struct ClipboardFile {
  std::filesystem::path path;
  OwnedFd file;
};

// Whether the path's own entry (a link not followed) is the held file.
bool names_held_file(const ClipboardFile& file);

// Why a bundle cannot be offered (empty, withdrawn, a file swapped), if it cannot.
Result<void> check_file_bundle(const std::vector<ClipboardFile>& files, const std::atomic<bool>* withdrawn);

// The formats file managers paste from: "text/uri-list" (percent-encoded
// file URIs, each line ended by CRLF), "x-special/gnome-copied-files"
// ("copy" and the URIs, one a line) and "UTF8_STRING" (the paths, one a line).
ClipboardSnapshot file_object_formats(const std::vector<ClipboardFile>& files);

class Clipboard {
 public:
  virtual ~Clipboard() = default;

  // Never fails: a clipboard that cannot be read gives the empty snapshot.
  // Formats that cannot be copied are left out and logged.
  virtual ClipboardSnapshot snapshot() = 0;
  // Offers every entry again, replacing what the clipboard holds. The empty
  // snapshot leaves the clipboard untouched.
  virtual Result<void> write_snapshot(const ClipboardSnapshot& snapshot) = 0;
  // The clipboard's text; none when it holds no text.
  virtual Result<std::optional<std::string>> read_text() = 0;
  // Replaces what the clipboard holds with the text.
  virtual Result<void> set_text(std::string_view text) = 0;
  // The clipboard's image; an error when it holds none or it cannot be decoded.
  virtual Result<ClipboardImage> read_image() = 0;
  virtual Result<void> set_image(const ClipboardImage& image) = 0;
  // Replaces what the clipboard holds with the files, in order, as file
  // objects. Fails, the clipboard unchanged, for an empty list ("Attachment
  // bundle is empty"), when a path no longer names its held file, or when
  // `withdrawn` is set before the clipboard gets to the request (its caller
  // gave up waiting). The files are held until something else replaces them.
  virtual Result<void> set_files(std::vector<ClipboardFile> files,
                                 std::shared_ptr<const std::atomic<bool>> withdrawn = nullptr) = 0;
};

// Typing text as key strokes, one character after the other, without the
// clipboard. Any thread; blocks until the strokes are queued.
class UnicodeKeyboard {
 public:
  virtual ~UnicodeKeyboard() = default;
  // Types the UTF-16 units in order (a surrogate pair is one character);
  // returns how many units went in.
  virtual std::size_t type_units(std::u16string_view units) = 0;
};

}  // namespace orvane::platform
