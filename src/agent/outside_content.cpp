#include "agent/outside_content.h"

#include <vector>

#include "agent/tool_context.h"
#include "net/url_parts.h"

namespace orvane::agent {

namespace outside_content {

constexpr std::size_t kLongWord = 6;
constexpr std::size_t kMixedWord = 4;
constexpr std::size_t kScriptWindow = 4;

bool is_ascii_alnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The length of the UTF-8 sequence led by `lead`, 0 for a byte no sequence starts with.
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 0;
  if (lead >= 0xC2) return 2;
  return 0;
}

char32_t scalar_at(std::string_view text, std::size_t at, std::size_t length) {
  char32_t value = static_cast<unsigned char>(text[at]) & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  return value;
}

// Spaces and punctuation of other scripts end a run as ASCII punctuation does.
bool is_separator(char32_t c) {
  return c == 0xA0 || (c >= 0x2000 && c <= 0x206F) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF20) || (c >= 0xFF3B && c <= 0xFF40) ||
         (c >= 0xFF5B && c <= 0xFF65);
}

void add_word(std::string_view word, std::unordered_set<std::string>& into) {
  bool letters = false;
  bool digits = false;
  for (const char c : word) (c >= '0' && c <= '9' ? digits : letters) = true;
  if (word.size() < kLongWord && !(word.size() >= kMixedWord && letters && digits)) return;
  std::string lower(word);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  into.insert(std::move(lower));
}

// Each window of four characters of the run (the whole run when shorter, from two on).
void add_script_run(std::string_view text, const std::vector<std::size_t>& starts, std::size_t end,
                    std::unordered_set<std::string>& into) {
  if (starts.size() < 2) return;
  if (starts.size() < kScriptWindow) {
    into.emplace(text.substr(starts.front(), end - starts.front()));
    return;
  }
  for (std::size_t i = 0; i + kScriptWindow <= starts.size(); ++i) {
    const std::size_t stop = i + kScriptWindow < starts.size() ? starts[i + kScriptWindow] : end;
    into.emplace(text.substr(starts[i], stop - starts[i]));
  }
}

bool is_joiner(unsigned char c) { return c == '-' || c == '_'; }

// Words joined by "-" or "_" ("vault-01", "sk_live_x1") also as a whole: their parts alone may be too short.
void add_joined_words(std::string_view text, std::unordered_set<std::string>& into) {
  std::size_t start = 0;
  while (start < text.size()) {
    while (start < text.size() && !is_ascii_alnum(static_cast<unsigned char>(text[start]))) ++start;
    std::size_t end = start;
    bool joined = false;
    while (end < text.size()) {
      const auto c = static_cast<unsigned char>(text[end]);
      if (is_joiner(c) && end + 1 < text.size() && is_ascii_alnum(static_cast<unsigned char>(text[end + 1]))) {
        joined = true;
      } else if (!is_ascii_alnum(c)) {
        break;
      }
      ++end;
    }
    if (joined && end - start >= kLongWord) add_word(text.substr(start, end - start), into);
    start = end;
  }
}

}  // namespace outside_content

std::unordered_set<std::string> outside_fingerprints(std::string_view raw) {
  using namespace outside_content;
  const std::string text = net::form_urldecode_component(raw);
  std::unordered_set<std::string> found;
  std::size_t word_start = std::string::npos;
  std::vector<std::size_t> run;  // the start of each character of the current run of another script
  auto end_word = [&](std::size_t at) {
    if (word_start != std::string::npos) add_word(std::string_view(text).substr(word_start, at - word_start), found);
    word_start = std::string::npos;
  };
  auto end_run = [&](std::size_t at) {
    add_script_run(text, run, at, found);
    run.clear();
  };
  std::size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      end_run(at);
      if (is_ascii_alnum(byte)) {
        if (word_start == std::string::npos) word_start = at;
      } else {
        end_word(at);
      }
      ++at;
      continue;
    }
    end_word(at);
    const std::size_t length = sequence_length(byte);
    if (length == 0 || at + length > text.size()) {
      end_run(at);
      ++at;
      continue;
    }
    if (is_separator(scalar_at(text, at, length))) {
      end_run(at);
    } else {
      run.push_back(at);
    }
    at += length;
  }
  end_word(text.size());
  end_run(text.size());
  add_joined_words(text, found);
  return found;
}

void OutsideContentMark::note(std::string_view text) {
  std::unordered_set<std::string> found = text.empty() ? std::unordered_set<std::string>{} : outside_fingerprints(text);
  std::lock_guard lock(mutex_);
  marked_ = true;
  for (auto it = found.begin(); it != found.end() && fingerprints_.size() < kMaxOutsideFingerprints; ++it) {
    fingerprints_.insert(*it);
  }
}

bool OutsideContentMark::marked() const {
  std::lock_guard lock(mutex_);
  return marked_;
}

bool OutsideContentMark::carried_by(std::string_view outgoing) const {
  const std::unordered_set<std::string> found = outside_fingerprints(outgoing);
  std::lock_guard lock(mutex_);
  for (const std::string& fingerprint : found)
    if (fingerprints_.contains(fingerprint)) return true;
  return false;
}

void note_outside_content(const ToolContext& context, std::string_view text) {
  if (context.outside_content) context.outside_content->note(text);
}

}  // namespace orvane::agent
