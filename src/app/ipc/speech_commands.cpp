#include "app/ipc/speech_commands.h"

#include "asr/cloud/session/benchmark_clip.h"
#include "asr/cloud/session/performance_test.h"
#include "core/events.h"
#include "state/app_state.h"

namespace orvane::app::ipc {

// g++ 12 reports a mismatched delete inside Asio's coroutine frame allocator
// for these coroutines; the frame is allocated and freed by the same class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

Task<std::string> test_asr_performance(CommandCall call, SpeechTestArgs args) {
  auto state = call.app_state();
  if (!state) co_return fail(state.error());
  std::optional<std::string> token = co_await (*state)->auth_token->get_restored();
  if (token && token->empty()) token.reset();
  core::EventBus& events = call.app().events;
  asr::cloud::PerformanceTestEnv env{.login_token = std::move(token),
                                     .dictionary = (*state)->dictionary->get(),
                                     .emit_auth_expired = [&events] { (void)core::emit_event_unit(events, "auth-expired"); },
                                     .models = call.app().states.local_models.get()};
  co_return co_await asr::cloud::test_asr_performance(std::move(args.config.config), std::move(env));
}

#pragma GCC diagnostic pop

Result<Answer<Bytes>> get_test_audio(CommandCall&) { return bytes_answer(std::string(asr::cloud::benchmark_clip())); }

}  // namespace orvane::app::ipc
