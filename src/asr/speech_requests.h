#pragma once
// What the speech clients are handed: a finished recording for a batch
// transcriber, the opening of a live dictation for a streaming client, and
// the transcript a batch transcriber hands back. The speech section itself
// stays behind a declaration: each service's entry hands its client only
// that service's settings.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "asr/asr_stream.h"
#include "asr/cloud/member/member_messages.h"
#include "config/dictionary/dictionary_entry.h"

namespace orvane::config {
struct AsrConfig;
}  // namespace orvane::config

namespace orvane::asr {

// What a cloud transcription of a finished recording hands back.
struct CloudTranscript {
  std::string text{};
  std::optional<std::uint64_t> model_ms{};
  std::optional<AsrCorrection> correction{};
  std::optional<std::string> session_id{};
};

// A finished recording for a service's batch transcriber; the speech
// section goes beside it to the service's entry.
struct BatchTranscription {
  std::string provider_id{};                // as selected (a custom endpoint's own id)
  std::optional<std::string> language{};
  std::span<const std::int16_t> samples{};  // mono; outlives the call
  std::uint32_t sample_rate = 48000;        // of `samples`, in Hz
  std::vector<config::DictionaryEntry> dictionary{};
  std::optional<std::string> auth_token{};  // the login token, for the account's service
  std::optional<cloud::MemberCorrectionSettings> member_correction{};  // the account's service corrects the text
};

// The speech section an opening carries: shared by its copies and never
// changed. Never null: a fresh opening holds a blank section.
using OpeningSettings = std::shared_ptr<const config::AsrConfig>;
OpeningSettings blank_opening_settings();

// A live dictation for a service's streaming client.
struct StreamOpening {
  std::string provider_id{};
  OpeningSettings asr = blank_opening_settings();  // the selected service's settings and no other's
  std::optional<std::string> language{};
  std::vector<std::string> dictionary_terms{};  // the user dictionary's terms
  std::optional<std::string> hotwords_json{};   // those terms as build_hotword_list's document
  std::optional<std::string> auth_token{};
  std::optional<cloud::MemberCorrectionSettings> member_correction{};
  std::string trigger_source{};
};

}  // namespace orvane::asr
