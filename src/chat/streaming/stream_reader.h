#pragma once
// The events of one streamed answer handled in order, without any waiting:
// chunks are framed as they come, each event is applied to the accumulator,
// a changed snapshot is handed out for the observer, and the end (the
// assembled answer or the failure) is decided. The stream read of
// chat_stream.h drives it between its waits. Pure; one read owns it.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "agent/wire/answer_readers.h"
#include "chat/streaming/sse_framing.h"
#include "chat/streaming/stream_accumulator.h"
#include "core/result.h"

namespace orvane::chat {

class ChatStreamReader {
 public:
  // `chat_completions` false: the Responses API.
  ChatStreamReader(bool chat_completions, std::string provider_id);

  struct Step {
    std::optional<StreamSnapshot> snapshot;             // for the observer; valid until the next call
    std::optional<Result<agent::ModelAnswer>> outcome;  // the read is over
  };

  // Frames a chunk; a block that is not UTF-8 ends the read (the outcome).
  std::optional<Result<agent::ModelAnswer>> add_chunk(std::string_view chunk);
  // The next thing to do with the framed events: show a changed snapshot,
  // end the read, or (neither) wait for the next chunk.
  Step next();
  // As next(), but the changes of all the events framed so far shown as one
  // snapshot, the newest: each holds the whole answer so far, and a fast
  // stream brings many in one read. The last change is shown before the end.
  Step next_latest();
  // The body ended.
  Result<agent::ModelAnswer> end_of_body();
  // How many of the events handled so far carried (a piece of) the answer:
  // each that changed what is being assembled, or ended the read. Keep-alive
  // comments make no event, and an event that repeats what came (a router's
  // empty chunk) changes nothing: neither counts.
  std::uint64_t answer_events() const { return answer_events_; }

 private:
  Result<agent::ModelAnswer> assemble();

  struct Mark {  // what the observer saw last, compared in constant time
    std::uint64_t text_revision = 0;
    std::size_t reasoning_size = 0;
    bool has_tool_calls = false;
    bool operator==(const Mark&) const = default;
  };

  bool chat_completions_;
  std::string provider_id_;
  SseBuffer buffer_;
  std::deque<SseEvent> events_;
  ChatStreamAccumulator accumulator_;
  bool completed_ = false;
  Mark shown_;
  std::optional<Result<agent::ModelAnswer>> held_end_;
  bool stop_before_done_ = false;  // next() leaves [DONE] waiting  // a failure kept back until the change before it is shown
  std::uint64_t answer_events_ = 0;
};

}  // namespace orvane::chat
