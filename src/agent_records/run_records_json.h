/*
 * Connects the run record types to the JSON library, so that including this header is enough to
 * read or write them. The enum and the word count are small enough to be defined here in full. The
 * record types get only a Codec that inherits from RecordCodec, whose code is built once in the
 * .cpp file, where the tables are.
 */
#pragma once
// Codecs of the run record and its entries, compiled once in
// run_records_json.cpp beside their field tables. Each table gives the
// compact writer and the strict reader (object and positional forms).
#include <string>
#include <string_view>
#include <utility>

#include "agent_records/events_json.h"
#include "agent_records/run_records.h"
#include "json/read_write.h"
#include "json/record_codec.h"
#include "json/record_table.h"

namespace orvane::json {

// Pairs each mode with the word that stands for it, so reordering the enum does not change the
// text. A new enumerator needs its own row.
template <>
struct EnumTraits<agent::RespondOutputMode> {
  using M = agent::RespondOutputMode;
  static constexpr std::pair<M, std::string_view> variants[] = {{M::paste_at_cursor, "paste_at_cursor"},
                                                                {M::reply_bundle, "reply_bundle"},
                                                                {M::notify, "notify"},
                                                                {M::notify_warning, "notify_warning"},
                                                                {M::notify_error, "notify_error"}};
};

template <>
struct Codec<agent::MachineWordCount> {
  // Takes whole numbers from zero up: 12 is accepted, 3.5 is an invalid type and -1 an invalid
  // value. n.u is read only after both checks, which relies on fail not returning.
  static agent::MachineWordCount read(Source& source) {
    const Number n = source.read_number("usize");
    if (n.type == Number::Type::f64) source.fail("invalid type: " + describe_number(n) + ", expected usize");
    if (n.type == Number::Type::i64) source.fail("invalid value: " + describe_integer(n) + ", expected usize");
    return {n.u};
  }
  static void write(Sink& sink, agent::MachineWordCount count) { sink.unsigned_number(count.value); }
  static std::string typescript(TypeScriptDeclarations&) { return "number"; }
};

// Deriving from RecordCodec<T> needs the complete class here, before its table is visible; the
// extern line leaves the member code to the .cpp file.
#define ORVANE_AGENT_RUN_RECORD_CODEC(T)             \
  template <>                                        \
  struct Codec<agent::T> : RecordCodec<agent::T> {}; \
  extern template struct RecordCodec<agent::T>;
ORVANE_AGENT_RUN_RECORD_CODEC(ToolCallSummary)
ORVANE_AGENT_RUN_RECORD_CODEC(NormalizedMessage)
ORVANE_AGENT_RUN_RECORD_CODEC(AgentRunConfigTrace)
ORVANE_AGENT_RUN_RECORD_CODEC(LlmCallTrace)
ORVANE_AGENT_RUN_RECORD_CODEC(ToolExecutionTrace)
ORVANE_AGENT_RUN_RECORD_CODEC(AgentRuntimeTraceEvent)
ORVANE_AGENT_RUN_RECORD_CODEC(LocalCodexTraceEvent)
ORVANE_AGENT_RUN_RECORD_CODEC(AgentRunDetail)
#undef ORVANE_AGENT_RUN_RECORD_CODEC

}  // namespace orvane::json
