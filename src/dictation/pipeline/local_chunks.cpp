/*
 * Splits a long recording into chunks, transcribes them in parallel tasks on the local model and
 * joins the texts. A task reports its failure as a value inside its ChunkOutcome, so one bad chunk
 * does not stop the others. The collecting loop turns failures into visible placeholders, and the
 * chunk index travels with the text because tasks finish in any order.
 */
#include "dictation/pipeline/local_chunks.h"

#include <fmt/format.h>

#include <variant>

#include "audio/pcm/chunks.h"
#include "core/runtime/join_set.h"
#include "core/runtime/time.h"
#include "core/text.h"
#include "dictation/log_target.h"
#include "dictation/pipeline/recognizers.h"
#include "log/log.h"

namespace orvane::dictation {

namespace {

// A chunk's text, or why it has none.
struct ChunkOutcome {
  std::size_t index;
  Result<std::string> text;
};

// A task that died instead of answering: its text sorts after every chunk.
constexpr std::size_t kLostChunkIndex = 999;

// Owns its configuration and samples, since it may start long after it was spawned. The
// recognizers and the clock are references and must outlive the task.
boost::asio::awaitable<ChunkOutcome> local_chunk_transcription_task(SpeechRecognizers& recognizers,
                                                                   config::AppConfig config,
                                                                   std::vector<std::int16_t> samples,
                                                                   std::size_t index, const core::Clock& clock) {
  const auto started = clock.now_monotonic();
  auto stream = co_await recognizers.open_local(
      asr::local::new_local_asr_request(config.language, asr::local::kDefaultModelType));
  if (!stream) co_return ChunkOutcome{index, fail(stream.error())};
  if (auto sent = co_await (*stream)->send_audio(samples); !sent) co_return ChunkOutcome{index, fail(sent.error())};

  // Twice the chunk's length in whole seconds, but at least 30 s: a 60 s chunk (2,880,000 samples)
  // gets 120 s, a 10 s tail gets 30 s instead of 20 s.
  const auto limit_secs = std::max<std::uint64_t>(30, 2 * (samples.size() / 48000));
  auto outcome = co_await core::runtime::timeout(std::chrono::seconds(limit_secs), (*stream)->receive_final_text());
  Result<std::string> text = fail("");
  // An empty outcome means the time limit passed; otherwise it holds one of four alternatives,
  // tested in turn below.
  if (!outcome) {
    log::error(kLogTarget, "Chunk {} ONNX transcription timed out after {}s", index, limit_secs);
    text = fail("Chunk transcription timed out");
  } else if (const auto* error = std::get_if<asr::AsrError>(&*outcome)) {
    log::error(kLogTarget, "Chunk {} ONNX transcription failed: {}", index, error->message);
    text = fail(error->message);
  } else if (const auto* failure = std::get_if<asr::AsrServiceFailure>(&*outcome)) {
    text = fail("ASR error: " + failure->message);
  } else if (const auto* final_text = std::get_if<asr::AsrFinal>(&*outcome)) {
    text = final_text->text;
  } else {
    // The last alternative left. An interim text is accepted as the chunk's text rather than
    // dropped.
    text = std::get<asr::AsrInterim>(*outcome).text;
  }
  // The stream is closed after a time-out or a recognition error too. A failed close replaces the
  // result, even a text already received.
  if (auto closed = co_await (*stream)->close(); !closed) co_return ChunkOutcome{index, fail(closed.error())};
  log::debug(kLogTarget, "Chunk {} ONNX: {:.2f}s", index,
             std::chrono::duration<double>(clock.now_monotonic() - started).count());
  co_return ChunkOutcome{index, std::move(text)};
}

}  // namespace

boost::asio::awaitable<JoinedTranscript> recognize_local_chunks(DictationServices& services, LocalChunksInput input) {
  JoinedTranscript joined;
  joined.started = services.clock.now_monotonic();
  auto chunks = audio::split_audio_chunks(input.samples, 60, 48000);
  log::info(kLogTarget, "[ASR] Processing {}s audio in {} chunks", input.audio_secs, chunks.size());

  // The set runs three at a time and starts the rest in recording order.
  core::runtime::JoinSet<ChunkOutcome> tasks(*core::runtime::Runtime::current(), kMaxRunningChunks);
  for (std::size_t index = 0; index < chunks.size(); ++index) {
    tasks.spawn(local_chunk_transcription_task(services.recognizers, config::clone_app_config(input.config),
                                               std::move(chunks[index]), index, services.clock));
  }
  std::vector<audio::ChunkTranscript> results;
  results.reserve(chunks.size());
  // Yields the tasks as they finish and ends when none is left. The outer result tells whether the
  // task itself survived, the inner one whether the chunk has a text.
  while (auto finished = co_await tasks.join_next()) {
    if (!*finished) {
      log::error(kLogTarget, "Task panicked: {}", finished->error().message);
      results.push_back({kLostChunkIndex, "[处理失败]"});
    } else if (!(*finished)->text) {
      log::error(kLogTarget, "Chunk {} transcription failed: {}", (*finished)->index, (*finished)->text.error());
      // The placeholder counts from one for the reader: index 0 becomes "[段1转写失败]".
      results.push_back({(*finished)->index, fmt::format("[段{}转写失败]", (*finished)->index + 1)});
    } else {
      results.push_back({(*finished)->index, std::move(*(*finished)->text)});
    }
  }
  joined.text = audio::join_chunk_transcripts(std::move(results));
  log::info(kLogTarget, "[ASR] Transcription complete: {:.2f}s for {}s audio, {} chars",
            std::chrono::duration<double>(services.clock.now_monotonic() - joined.started).count(), input.audio_secs,
            core::count_chars(joined.text));
  co_return joined;
}

}  // namespace orvane::dictation
