#pragma once
// The speech-provider registry: one entry per speech service, one table.
// Every rule about a service (which ids select it, which settings it needs,
// whether it streams, how its client is opened) lives in its entry, in its
// family's file (asr/local/local_provider.cpp, asr/cloud/<family>/...).
// Callers ask the registry; they never test a provider id themselves. Only
// the entries read the whole speech section (declared here, not included):
// each hands its client that service's own settings.
//
// Adding a service is defining its entry in its family file: the build lists
// every `extern constinit const SpeechProvider <name>{` line of src/asr in
// the table (cmake/table_entries.cmake), which `listed_at` orders; a test
// may add an entry for its own duration (SpeechProviderRegistration).
// Adding a client: set `open_stream` and/or `transcribe` in the entry. The
// batch pipeline and the retry call `transcribe` (dictation's
// SpeechRecognizers::transcribe_cloud); a live dictation streams when
// `streams_live` says so and its streaming session opens `open_stream`.
//
// Entries are constant data; every function here is pure and any thread may call it.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "asr/asr_stream.h"
#include "asr/cloud/member/member_messages.h"
#include "asr/speech_requests.h"
#include "config/asr/speech_settings_rules.h"
#include "core/registered_entries.h"
#include "core/result.h"

namespace orvane::asr {

namespace cloud {
enum class KeepaliveKind;  // asr/cloud/stream_rules.h
struct SpeedTestRun;       // asr/cloud/session/speed_test.h
struct SpeedTestOutcome;
}  // namespace cloud

// Client slots: empty until the service's client is built. An opener's
// failure is the message the user sees, in the service's own wording. A
// transcriber hands its client a copy of its own service's settings from
// `asr`, which need outlive only the call.
using StreamOpener = boost::asio::awaitable<Result<std::unique_ptr<AsrStream>>> (*)(StreamOpening opening);
using BatchTranscriber = boost::asio::awaitable<Result<CloudTranscript>> (*)(const config::AsrConfig& asr,
                                                                             BatchTranscription request);
// The model page's speed test of a cloud service; `run` outlives the call.
using SpeedTest = boost::asio::awaitable<cloud::SpeedTestOutcome> (*)(const cloud::SpeedTestRun& run);

enum class SpeechLocation { device, cloud };

// How the user dictionary reaches a streaming service: its terms as a list,
// those terms as build_hotword_list's document, or not at all.
enum class StreamHints { none, dictionary_terms, hotword_list };

struct SpeechProvider {
  // Its place in the settings pages' list (and get_available_asr_providers).
  std::uint8_t listed_at = 0;
  // The service's name in plans and logs: its provider id, or "custom_asr"
  // for the user's OpenAI-compatible endpoints.
  std::string_view name;
  // The provider ids that select it (compared byte for byte, untrimmed):
  // `id` and `alias`, or with `id_is_prefix` every id that begins with `id`.
  std::string_view id;
  std::string_view alias = {};
  bool id_is_prefix = false;
  SpeechLocation location = SpeechLocation::cloud;
  // The settings check: none when the speech section lets the service run,
  // else the message that names what is missing. `id` is the selected id.
  std::optional<std::string> (*missing_settings)(const config::AsrConfig& asr, std::string_view id) = nullptr;
  // The service is reached with the user's login token (checked by the
  // pipelines, not by the settings check).
  bool needs_login = false;
  // Null: recordings go to the batch transcriber. Otherwise whether, under
  // these settings, a recording streams while it is made.
  bool (*streams_with)(const config::AsrConfig& asr) = nullptr;
  StreamOpener open_stream = nullptr;
  BatchTranscriber transcribe = nullptr;

  // The model the history and the dictation's records name for the selected
  // id; null: none.
  std::optional<std::string> (*model_name)(const config::AsrConfig& asr, std::string_view id) = nullptr;

  // A live dictation's opening (stream_opening): `keep_settings` copies the
  // service's own settings into a speech section that holds no other
  // service's key (null: it keeps none), and `stream_hints` says how the
  // dictionary goes along. A service that `needs_login` also gets the login
  // token and the account's correction context.
  void (*keep_settings)(const config::AsrConfig& from, config::AsrConfig& into) = nullptr;
  StreamHints stream_hints = StreamHints::none;
  // The reader that runs between a streaming session's sends; null: none.
  std::optional<cloud::KeepaliveKind> (*keepalive)(const config::AsrConfig& asr) = nullptr;

  // The network diagnosis after a failure (asr/cloud/net_diag.h) probes the
  // root of the service's speech host, or the account service's token path
  // for a service that `needs_login`; a service with neither is diagnosed as
  // the `diagnosis_default` one. `diagnosis_alias` is one more id the
  // diagnosis takes for it (the selection does not).
  std::string_view diagnosis_host = {};
  std::string_view diagnosis_alias = {};
  bool diagnosis_default = false;

  // The model page's speed test; null: the clip goes to the device recogniser.
  SpeedTest speed_test = nullptr;
  // Where the settings of a service added at run time live (registered with
  // it); a built-in id's rule is in config/asr/speech_settings_rules.cpp.
  const config::SpeechSettingsRule* settings = nullptr;
};

// Every entry, the built-in ones and those registered, in the order the
// settings pages list them.
std::vector<const SpeechProvider*> speech_providers();

// The entry that `provider_id` selects; null for an id no service answers to.
const SpeechProvider* find_speech_provider(std::string_view provider_id);

// The entry's settings check for the selected id (none for a device service).
std::optional<std::string> missing_speech_settings(const SpeechProvider& provider, const config::AsrConfig& asr);

// Whether a recording with this speech section streams: the selected cloud
// service streams under these settings, has them complete, and, when it
// needs one, a login token is stored.
bool streams_live(const config::AsrConfig& asr, bool signed_in);

// Whether this build has the client a recording with this speech section
// would use: the streaming client when it streams live, else the batch
// transcriber. The device model and ids no service answers to (recognised
// on the device) always have one; a service that needs a sign-in the user
// lacks is left to the sign-in's own request.
bool speech_client_built(const config::AsrConfig& asr, bool signed_in);

// The selected service's model name; none for an id no service answers to.
std::optional<std::string> speech_model_name(const config::AsrConfig& asr);

// The reader a streaming session with this opening runs; none when its service has none.
std::optional<cloud::KeepaliveKind> stream_keepalive(const StreamOpening& opening);

// The opening of a live dictation with the selected service: its settings
// (and no other service's), the language, the dictionary as the service
// takes it and, for a service reached with the login, the token and the
// account's correction context.
// `member_correction` is asked only for such a service.
StreamOpening stream_opening(const config::AsrConfig& asr, std::optional<std::string> language,
                             const std::vector<std::string>& dictionary_terms, std::optional<std::string> auth_token,
                             const std::function<std::optional<cloud::MemberCorrectionSettings>()>& member_correction,
                             std::string trigger_source);

// Adds an entry, and its settings rule, to the tables while it lives (a
// test's own service); the entry must outlive it. Built-in ids keep their
// entries. At most eight at once; registering and lookups may run on any
// thread.
class SpeechProviderRegistration {
 public:
  explicit SpeechProviderRegistration(const SpeechProvider& entry);

 private:
  core::RegisteredEntries<SpeechProvider>::Registration entry_;
  std::optional<config::SpeechSettingsRuleRegistration> settings_;
};

// Shared by the entries: set and not blank (White_Space trimmed at both ends).
bool non_blank(const std::optional<std::string>& value);
// None when `key` is non-blank, else `message`.
std::optional<std::string> missing_key(const std::optional<std::string>& key, std::string_view message);
// `streams_with` of a service that streams whatever its model.
bool streams_always(const config::AsrConfig& asr);

}  // namespace orvane::asr
