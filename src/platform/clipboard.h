#pragma once
// The system clipboard as text output needs it: read and write Unicode text,
// and save everything it holds so that it can be put back after a paste.
// linux/x11_clipboard.h implements it for the X desktop, fake/ in memory.
// Any thread; each call blocks until the clipboard answered.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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
