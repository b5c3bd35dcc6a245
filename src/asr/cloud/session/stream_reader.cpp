/*
 * Services a streaming session for a limited time while its audio is still being sent. Each pass
 * offers a keepalive, then reads for a short slice, until the budget is spent or something ends
 * the session. Interim texts land in the caller's `latest_text` and the loop goes on; a final
 * text, a service error or a failed read comes back as a message in the provider's wording.
 */
#include "asr/cloud/session/stream_reader.h"

#include <fmt/format.h>

#include <algorithm>

#include "asr/cloud/speech_hints.h"
#include "asr/cloud/stream_rules.h"
#include "core/runtime/runtime.h"
#include "core/runtime/time.h"
#include "core/text.h"

namespace orvane::asr::cloud {

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// The idle time handed to send_keepalive on each pass, not a pause: SonioxAsrClient, for one,
// sends nothing if its last send is more recent than this.
constexpr auto kKeepaliveTimeout = 10s;


}  // namespace

std::string with_detail(std::string_view pattern, std::string_view detail) {
  return fmt::format(fmt::runtime(pattern), detail);
}

const StreamReaderTexts& stream_reader_texts(KeepaliveKind kind) {
  // Indexed by the numeric value of KeepaliveKind, so the rows must keep the enum's order and a
  // new kind needs its row at the matching place.
  static const StreamReaderTexts kTexts[] = {
      {"发送 Soniox ASR 保活消息失败: {}", "读取 Soniox ASR 结果失败: {}", "Soniox ASR 在录音结束前提前结束",
       "Soniox ASR 错误: {}"},
      {"发送 ElevenLabs ASR 保活消息失败: {}", "读取 ElevenLabs ASR 结果失败: {}",
       "ElevenLabs ASR 在录音结束前提前结束", "ElevenLabs ASR 错误: {}"},
      {"发送 OpenAI Realtime ASR 保活消息失败: {}", "读取 OpenAI Realtime ASR 结果失败: {}",
       "OpenAI Realtime ASR 在录音结束前提前结束", "OpenAI Realtime ASR 错误: {}"},
      {"发送阿里云 ASR 保活消息失败: {}", "读取阿里云 ASR 结果失败: {}", "阿里云 ASR 在录音结束前提前结束",
       "阿里云 ASR 错误: {}"},
      {"发送会员 ASR 保活消息失败: {}", "读取会员 ASR 结果失败: {}", "会员 ASR 在录音结束前提前结束",
       "会员 ASR 错误: {}"},
  };
  return kTexts[static_cast<int>(kind)];
}

asio::awaitable<std::optional<std::string>> read_stream_result(std::chrono::nanoseconds budget, AsrStream& stream,
                                                               std::string& latest_text,
                                                               const StreamReaderTexts& texts) {
  const core::Clock& clock = core::runtime::Runtime::require_current("read_stream_result").clock();
  const auto deadline = clock.now_monotonic() + budget;
  for (;;) {
    // Comes before the deadline check, so even a zero budget gives the connection one chance of a
    // keepalive.
    if (auto kept = co_await stream.send_keepalive(kKeepaliveTimeout); !kept) {
      co_return with_detail(texts.keepalive_failed, humanize_cloud_asr_error(kept.error()));
    }
    const auto now = clock.now_monotonic();
    if (now >= deadline) co_return std::nullopt;
    // Capped by the time left so that a read does not outlast the budget, and by kReadSlice so
    // that the loop gets back to the keepalive.
    const auto slice = std::min<std::chrono::nanoseconds>(deadline - now, kReadSlice);
    if (slice <= 0ns) co_return std::nullopt;
    // The stream must bear having a pending read dropped here and a new one started on the next
    // pass.
    auto outcome = co_await core::runtime::timeout(slice, stream.receive_final_text());
    if (!outcome) continue;  // nothing within the slice; the read is abandoned
    if (auto* interim = std::get_if<AsrInterim>(&*outcome)) {
      // A blank text must not wipe out words already received.
      if (!core::is_blank(interim->text)) latest_text = std::move(interim->text);
      continue;
    }
    // A final text is not expected while audio is still being fed, so it ends the feed as an
    // error; its words are kept in `latest_text` all the same.
    if (auto* final_text = std::get_if<AsrFinal>(&*outcome)) {
      if (!core::is_blank(final_text->text)) latest_text = std::move(final_text->text);
      co_return std::string(texts.ended_early);
    }
    if (auto* refused = std::get_if<AsrServiceFailure>(&*outcome)) {
      co_return with_detail(texts.service_error, refused->message);
    }
    co_return with_detail(texts.read_failed, humanize_cloud_asr_error(std::get<AsrError>(*outcome).message));
  }
}

asio::awaitable<std::optional<std::string>> stream_reader_loop(std::chrono::nanoseconds budget, AsrStream& stream,
                                                               std::string& latest_text, KeepaliveKind kind) {
  co_return co_await read_stream_result(budget, stream, latest_text, stream_reader_texts(kind));
}

}  // namespace orvane::asr::cloud
