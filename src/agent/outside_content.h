#pragma once
// What a run has read from outside its conversation: host files, a command's
// output, the clipboard, the screen, the focused field, a local service's
// answer, knowledge notes, recalled screen text. Any of these may carry a
// page's or a screen's instructions, and what it holds may be a secret; once
// one has reached the model, whatever leaves the machine next is asked of the
// user first (agent/outbound_consent.h). No link a page or a file offers is
// followed without asking: a steered run could tell what it read by which of
// many offered links it follows. Any thread.
#include <atomic>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::agent {

struct ToolContext;

class OutsideContentMark {
 public:
  void mark() { marked_.store(true); }
  bool marked() const { return marked_.load(); }

 private:
  std::atomic<bool> marked_ = false;
};

// The http and https links written in `text`, each as it stands (and with
// "&amp;" read as "&", as a page's markup writes it), without the
// punctuation that closes a sentence or a bracket around it: the addresses
// the user's words hold.
std::vector<std::string> links_in(std::string_view text);

// The run's mark.
void note_outside_content(const ToolContext& context);

}  // namespace orvane::agent
