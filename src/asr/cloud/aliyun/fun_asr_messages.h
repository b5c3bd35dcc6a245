#pragma once
// Aliyun Fun-ASR realtime: the events of its WebSocket task and the reply
// that creates a temporary hotword vocabulary. Unknown keys are skipped;
// only an event's `header` is required.
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace orvane::asr::cloud {

struct FunAsrServerHeader {
  std::string event;  // "task-started", "result-generated", "task-finished", "task-failed"
  std::optional<std::string> error_code;
  std::optional<std::string> error_message;
};

struct FunAsrSentence {
  std::optional<std::string> text;
  std::optional<bool> sentence_end;  // absent: not complete
};

struct FunAsrOutput {
  std::optional<FunAsrSentence> sentence;
};

struct FunAsrServerPayload {
  std::optional<FunAsrOutput> output;
};

struct FunAsrServerMessage {
  FunAsrServerHeader header;
  std::optional<FunAsrServerPayload> payload;
};

struct VocabularyOutput {
  std::optional<std::string> vocabulary_id;
};

struct VocabularyResponse {
  std::optional<VocabularyOutput> output;
};

Result<FunAsrServerMessage> read_fun_asr_message(std::string_view json);

// The created vocabulary's id, as sent; a reply without a non-blank one, or
// one that does not read, fails with the text the client logs before going
// on without hotwords.
Result<std::string> read_vocabulary_id(std::string_view json);

// The sentence text of a "result-generated" event; empty when any level is absent.
std::string fun_asr_sentence_text(const FunAsrServerMessage& message);

// The failure of a "task-failed" event, from its code ("unknown" when
// absent) and text ("Unknown error" when absent), trimmed; a traffic-limit
// text comes back as "code: text", untouched, for the replay to recognise.
std::string fun_asr_task_failed_message(const FunAsrServerHeader& header);

}  // namespace orvane::asr::cloud
