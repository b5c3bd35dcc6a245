#pragma once
// What a run has read from outside its conversation: host files, a command's
// output, the clipboard, the screen, the focused field, a local service's
// answer, knowledge notes, recalled screen text. Any of these may carry a
// page's or a screen's instructions, and what it holds may be a secret; once
// one has reached the model, whatever leaves the machine next is asked of the
// user first (agent/outbound_consent.h).
//
// Beside the mark the run keeps a bounded set of fingerprints of what it read
// (its distinctive words), so that a request, link or write that carries a
// piece of it can be told from one that does not. Any thread.
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

namespace orvane::agent {

struct ToolContext;

// At most this many fingerprints are kept for one run; later reads still mark it.
inline constexpr std::size_t kMaxOutsideFingerprints = 16384;

class OutsideContentMark {
 public:
  // Marks the run; `text` (empty for an image) adds its fingerprints.
  void note(std::string_view text);
  bool marked() const;
  // `outgoing` (an address, a body, a file's content) holds a fingerprint of what was read.
  bool carried_by(std::string_view outgoing) const;

 private:
  mutable std::mutex mutex_;
  bool marked_ = false;
  std::unordered_set<std::string> fingerprints_;
};

// The distinctive words of `text`, as the mark keeps them: runs of ASCII
// letters and digits (lower case) of six or more, or of four or more mixing
// letters and digits, also joined by "-" or "_"; and every four characters in a row of a run of other
// scripts (Chinese has no spaces between words). Percent escapes and "+" are
// read as a URL's query writes them.
std::unordered_set<std::string> outside_fingerprints(std::string_view text);

// The run's mark, with `text` what reached the model (empty for an image).
void note_outside_content(const ToolContext& context, std::string_view text);

}  // namespace orvane::agent
