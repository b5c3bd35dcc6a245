#include "agent/clipboard/clipboard_send_intent.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "agent/paths/agent_paths.h"
#include "core/text.h"

namespace orvane::agent {

namespace clipboard_send_intent_words {

constexpr std::array<std::string_view, 14> kNegations = {
    "不要发送", "不要发",  "别发送",   "别发",        "不用发送",   "不用发",  "不要复制",
    "别复制",   "do not send", "don't send", "dont send", "do not copy", "don't copy", "dont copy"};
constexpr std::array<std::string_view, 8> kQuestions = {"如何发送",    "怎么发送",      "如何复制",    "怎么复制",
                                                        "how to send", "how do i send", "how to copy", "how do i copy"};
// "发" alone is a send term, so every word holding it gives a send sign ("发现" too).
constexpr std::array<std::string_view, 11> kSendTerms = {"复制", "拷贝", "发送", "发",   "发给", "发一下",
                                                         "转发", "粘贴", "附上", "传给", "上传"};
constexpr std::array<std::string_view, 7> kSendWords = {"copy", "send", "paste", "share", "attach", "upload", "forward"};
constexpr std::array<std::string_view, 11> kObjectTerms = {"文件", "附件", "图片", "截图",   "照片",  "视频",
                                                           "文档", "报告", "表格", "压缩包", "安装包"};
constexpr std::array<std::string_view, 14> kObjectWords = {
    "pdf",      "file",      "files",      "image",       "photo",      "video",      "report",
    "archive",  "document",  "installer",  "attachment",  "attachments", "screenshot", "spreadsheet"};

template <std::size_t N>
bool contains_any(std::string_view text, const std::array<std::string_view, N>& terms) {
  return std::any_of(terms.begin(), terms.end(), [&](std::string_view term) { return text.find(term) != std::string_view::npos; });
}

// Maximal runs of ASCII letters and digits.
std::vector<std::string_view> english_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = std::string_view::npos;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const bool word_char = i < text.size() && ((text[i] >= 'a' && text[i] <= 'z') || (text[i] >= 'A' && text[i] <= 'Z') ||
                                               (text[i] >= '0' && text[i] <= '9'));
    if (word_char && start == std::string_view::npos) start = i;
    if (!word_char && start != std::string_view::npos) {
      words.push_back(text.substr(start, i - start));
      start = std::string_view::npos;
    }
  }
  return words;
}

template <std::size_t N>
bool has_word(const std::vector<std::string_view>& words, const std::array<std::string_view, N>& list) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view word) { return std::find(list.begin(), list.end(), word) != list.end(); });
}

}  // namespace clipboard_send_intent_words

bool clipboard_send_intent(std::string_view command) {
  using namespace clipboard_send_intent_words;
  const std::string text = core::unicode_lower(core::trim_white_space(command));
  if (text.empty() || contains_any(text, kNegations) || contains_any(text, kQuestions)) return false;
  const auto words = english_words(text);
  const bool send = contains_any(text, kSendTerms) || has_word(words, kSendWords);
  const bool object = contains_any(text, kObjectTerms) || has_word(words, kObjectWords) || command_mentions_host_path(text);
  return send && object;
}

}  // namespace orvane::agent
