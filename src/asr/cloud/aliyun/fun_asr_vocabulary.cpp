/*
 * Turns the user's hotwords into a temporary vocabulary on DashScope and asks for its deletion
 * afterwards. The hotwords are filtered into entries, the create request posts them and reads back
 * an id, and a FunAsrVocabulary then owns that id. Create and delete share one posting helper and
 * report failures as short texts. A filled id_ is the mark of ownership: release, move and
 * destruction each take it out or hand it on, so one id is not deleted by two holders.
 */
#include "asr/cloud/aliyun/fun_asr_vocabulary.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "asr/cloud/aliyun/fun_asr_messages.h"
#include "asr/cloud/log_target.h"
#include "core/runtime/runtime.h"
#include "core/text.h"
#include "log/log.h"
#include "net/http_client.h"
#include "net/http_client_set.h"
#include "net/transport_errors.h"

namespace orvane::asr::cloud {

namespace {

namespace asio = boost::asio;

constexpr std::size_t kMaxEntries = 500;
constexpr std::size_t kMaxAsciiWords = 7;
constexpr std::size_t kMaxChars = 15;
constexpr std::string_view kVocabularyPath = "/api/v1/services/audio/asr/customization";

bool is_ascii(std::string_view text) {
  // Without the cast a signed char would make a UTF-8 byte such as 0xE9 negative, and it would
  // pass as ASCII.
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::size_t ascii_word_count(std::string_view text) {
  std::size_t words = 0;
  bool in_word = false;
  for (char c : text) {
    // The range covers tab, line feed, vertical tab, form feed and carriage return. A word is
    // counted where a blank turns into a non-blank, so "a  b" gives 2 despite the double space.
    const bool space = c == ' ' || (c >= '\t' && c <= '\r');
    if (!space && !in_word) ++words;
    in_word = !space;
  }
  return words;
}

bool fits(std::string_view term) {
  // One non-ASCII character switches the rule from words to characters. "a b c d e f g h" has 8
  // words and is refused, while "é b c d e f g h" is measured as 15 characters and accepted.
  return is_ascii(term) ? ascii_word_count(term) <= kMaxAsciiWords : core::count_chars(term) <= kMaxChars;
}

// The parameters are references and must outlive the wait; both callers keep them in their own
// coroutine frames and await the call at once.
asio::awaitable<std::expected<net::HttpResponse, net::HttpError>> post(const DashScopeRest& rest,
                                                                        const std::string& api_key,
                                                                        const nlohmann::json& body) {
  const net::HttpClientSets& clients = rest.clients ? *rest.clients : net::http_clients();
  // Held in the coroutine frame, this pointer keeps the client alive until the send has ended.
  std::shared_ptr<net::HttpClient> client = clients.http_client_for_provider("qwen");
  net::HttpRequest request{.method = "POST",
                           .url = rest.base + std::string(kVocabularyPath),
                           .headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + api_key}},
                           .body = body.dump()};
  co_return co_await client->send(std::move(request));
}

// Owns its strings because the destructor spawns it detached, when the object they came from is
// gone. `failure_prefix` stays a view, so its text must outlive the task; the destructor passes a
// constant.
asio::awaitable<void> delete_logging_failure(DashScopeRest rest, std::string api_key, std::string id,
                                             std::string_view failure_prefix) {
  auto deleted = co_await delete_fun_asr_vocabulary(std::move(rest), std::move(api_key), std::move(id));
  if (!deleted) log::warn(kLogTarget, "{}{}", failure_prefix, net::redact_error_urls(deleted.error()));
}

}  // namespace

std::vector<FunAsrHotwordEntry> fun_asr_hotword_entries(const std::vector<std::string>& hotwords) {
  std::vector<FunAsrHotwordEntry> entries;
  // The views point into the caller's `hotwords`, which stay put. Views into `entries` could
  // dangle when that vector grows.
  std::unordered_set<std::string_view> accepted;
  for (const std::string& hotword : hotwords) {
    const std::string_view term = core::trim_white_space(hotword);
    // Insertion comes last, so a term is remembered once it has passed the other tests. The
    // trimmed form is compared: " foo" and "foo " make one entry, while "Foo" and "foo" make two.
    if (term.empty() || !fits(term) || !accepted.insert(term).second) continue;
    entries.push_back({std::string(term)});
    // Counted after filtering, so blank, overlong and repeated terms take up none of the 500
    // places.
    if (entries.size() == kMaxEntries) {
      log::warn(kLogTarget, "[AliyunFunASR] truncating hotword vocabulary to {} entries", kMaxEntries);
      break;
    }
  }
  return entries;
}

asio::awaitable<Result<std::string>> create_fun_asr_vocabulary(DashScopeRest rest, std::string api_key,
                                                               std::string model,
                                                               std::vector<FunAsrHotwordEntry> entries) {
  log::info(kLogTarget, "[AliyunFunASR] creating hotword vocabulary entries={}", entries.size());
  nlohmann::json vocabulary = nlohmann::json::array();
  for (const FunAsrHotwordEntry& entry : entries) vocabulary.push_back({{"text", entry.text}, {"weight", entry.weight}});
  // The recogniser's model travels as `target_model`; the outer `model` is the same fixed value
  // that the delete request uses.
  const nlohmann::json body = {{"model", "speech-biasing"},
                               {"input",
                                {{"action", "create_vocabulary"},
                                 {"target_model", std::move(model)},
                                 {"prefix", "sdict"},
                                 {"vocabulary", std::move(vocabulary)}}}};
  auto response = co_await post(rest, api_key, body);
  if (!response) co_return fail(response.error().message());
  if (!response->success()) co_return fail(fmt::format("HTTP {}", response->status));
  co_return read_vocabulary_id(response->body);
}

asio::awaitable<Result<void>> delete_fun_asr_vocabulary(DashScopeRest rest, std::string api_key,
                                                        std::string vocabulary_id) {
  if (core::trim_white_space(vocabulary_id).empty()) co_return Result<void>{};
  const nlohmann::json body = {{"model", "speech-biasing"},
                               {"input", {{"action", "delete_vocabulary"}, {"vocabulary_id", std::move(vocabulary_id)}}}};
  auto response = co_await post(rest, api_key, body);
  if (!response) co_return fail(response.error().message());
  if (!response->success()) co_return fail(fmt::format("HTTP {}", response->status));
  co_return Result<void>{};
}

FunAsrVocabulary::FunAsrVocabulary(DashScopeRest rest, std::string api_key, std::string id)
    : rest_(std::move(rest)), api_key_(std::move(api_key)), id_(std::move(id)) {}

// Moving an optional leaves the source filled with a moved-from string. The exchange empties it,
// so the destructor of `other` does not send a delete of its own.
FunAsrVocabulary::FunAsrVocabulary(FunAsrVocabulary&& other) noexcept
    : rest_(std::move(other.rest_)), api_key_(std::move(other.api_key_)), id_(std::exchange(other.id_, std::nullopt)) {}

FunAsrVocabulary& FunAsrVocabulary::operator=(FunAsrVocabulary&& other) noexcept {
  // On self-assignment the move into `previous` would empty this object and get its live
  // vocabulary deleted.
  if (this == &other) return *this;
  // Takes over the old id together with the address and key its deletion needs, so this must come
  // before the members are overwritten. The destructor of `previous` spawns the delete on return.
  FunAsrVocabulary previous(std::move(*this));
  rest_ = std::move(other.rest_);
  api_key_ = std::move(other.api_key_);
  id_ = std::exchange(other.id_, std::nullopt);
  return *this;
}

// A destructor cannot await, so the delete is handed to the current runtime as a task.
// Default-made, moved-from and released objects hold no id and do nothing here.
FunAsrVocabulary::~FunAsrVocabulary() {
  if (!id_) return;
  core::runtime::Runtime* runtime = core::runtime::Runtime::current();
  if (!runtime) {
    log::warn(kLogTarget, "{}{}", kVocabularyDeleteFailed, "no runtime to send the request");
    return;
  }
  // Detached: the holder is gone, the request still goes out.
  (void)runtime->spawn(delete_logging_failure(std::move(rest_), std::move(api_key_), std::move(*id_),
                                              kVocabularyDeleteFailed));
}

asio::awaitable<void> FunAsrVocabulary::release(std::string_view failure_prefix) {
  // The id leaves the object before the request is awaited. If the object is dropped during the
  // wait, or release is called again, no second delete goes out.
  std::optional<std::string> id = std::exchange(id_, std::nullopt);
  if (!id) co_return;
  co_await delete_logging_failure(rest_, api_key_, std::move(*id), failure_prefix);
}

}  // namespace orvane::asr::cloud
