#pragma once
// What a run has read from outside its conversation: host files, a command's
// output, the clipboard, the screen, the focused field, a local service's
// answer, knowledge notes, recalled screen text. Any of these may carry a
// page's or a screen's instructions, and what it holds may be a secret; once
// one has reached the model, whatever leaves the machine next is asked of the
// user first (agent/outbound_consent.h).
//
// Beside the mark the run keeps the links it read from pages and from files
// it did not write, up to and including the read that marked it: a request
// for one of them is the user's or the page's, not one the run made up from
// what it read. Links read later are not kept, since a steered run could tell
// what it read by which of many offered links it follows. Any thread.
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace orvane::agent {

struct ToolContext;

class OutsideContentMark {
 public:
  void mark();
  bool marked() const;
  // Keeps the links of `text` while the run is not marked yet.
  void note_links(std::string_view text);
  bool read_link(std::string_view address) const;
  // When the run began: a file changed since may be the run's own writing.
  std::filesystem::file_time_type started() const { return started_; }

 private:
  const std::filesystem::file_time_type started_ = std::filesystem::file_time_type::clock::now();
  mutable std::mutex mutex_;
  bool marked_ = false;
  std::unordered_set<std::string> links_;
};

// The http and https links written in `text`, each as it stands (and with
// "&amp;" read as "&", as a page's markup writes it), without the
// punctuation that closes a sentence or a bracket around it.
std::vector<std::string> links_in(std::string_view text);

// The run's mark.
void note_outside_content(const ToolContext& context);

// A page's text reached the model: its links are kept (see above).
void note_page_links(const ToolContext& context, std::string_view text);

// A host file's text reached the model: the run is marked, and the file's
// links are kept when it has not changed since the run began. Blocking (the
// file's time is read).
void note_host_file_read(const ToolContext& context, const std::filesystem::path& file, std::string_view text);

}  // namespace orvane::agent
