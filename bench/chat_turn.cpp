// One chat turn (a short text in, a streamed answer out) against the test
// kit's model server on loopback, over stored conversations of 1, 1,000 and
// 10,000 messages and one of about 14 MB with images, next to the bare
// exchange with the same server. The turn's own cost is the difference.
// Goals: the 10,000-message turn at most 1.5 times the 1-message turn, and
// under 40 ms more than the bare exchange.
//
// Every turn adds its two messages to the conversation, as a user's turns do;
// the first turn after the start, which reads the whole file once, is not timed.
// The 10,000-message conversation has been compacted, as a conversation of
// that length always has been: its checkpoint stands in for all but the last
// twenty messages. A turn ends once its answer is on disk: the user's
// message is written while the request goes out, the answer's save is waited
// for. BM_ChatTurnInMemory runs the same turns with the configuration folder
// on a memory file system (/dev/shm), where a sync costs nothing: the turn's
// own work without the disk; the difference is what one durable write of
// the whole file costs.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "chat/chat_services.h"
#include "chat/records.h"
#include "chat/runner/turn.h"
#include "chat/session_store.h"
#include "core/events.h"
#include "core/runtime/runtime.h"
#include "net/http_client.h"
#include "net/http_client_set.h"
#include "support/fake_language_model_server.h"
#include "support/temp_dir.h"

namespace orvane::bench::chat_turn {

namespace fs = std::filesystem;
using namespace orvane;
using test::FakeLanguageModelServer;
using test::LmWire;

enum class Conversation { one, thousand, ten_thousand, images };

chat::ChatMessage text_message(std::size_t i) {
  chat::ChatMessage message;
  message.id = "00000000-0000-4000-8000-" + std::to_string(100000000000 + i);
  message.role = i % 2 == 0 ? chat::ChatRole::user : chat::ChatRole::assistant;
  message.timestamp = 1'700'000'000'000 + static_cast<std::int64_t>(i);
  message.content.push_back(chat::TextBlock{"第" + std::to_string(i) + "条消息：今天下午三点开会，讨论发布计划和下一步的安排。"});
  if (message.role == chat::ChatRole::assistant) {
    message.provider = "bench_provider";
    message.model = "bench-model";
    message.usage = chat::TokenUsage{1200, 300, 800, std::nullopt, 0.0042, std::nullopt, 2100};
  }
  return message;
}

chat::ChatSession stored_conversation(Conversation kind) {
  chat::ChatSession session = chat::new_chat_session();
  const std::size_t count = kind == Conversation::one ? 1 : kind == Conversation::thousand ? 1'000
                            : kind == Conversation::ten_thousand ? 10'000 : 200;
  const std::string image(1'398'104, 'A');  // 1 MB of bytes as Base64
  for (std::size_t i = 0; i < count; ++i) {
    chat::ChatMessage message = text_message(i);
    if (kind == Conversation::images && i % 20 == 0) {
      message.content.push_back(chat::ImageBlock{chat::Base64ImageSource{"image/jpeg", image}});
    }
    session.messages.push_back(std::move(message));
  }
  if (kind == Conversation::ten_thousand) {
    session.context_checkpoint = chat::ChatContextCheckpoint{
        .covered_through_message_id = session.messages[count - 21].id,
        .replacement_history = {json::Value{{"role", "user"}, {"content", "此前对话的摘要：讨论了发布计划。"}}},
        .created_at = 1'700'000'000'000,
        .provider = "bench_provider"};
  }
  return session;
}

struct Rig {
  Rig(Conversation kind, const fs::path& parent) : dir(parent) {
    model.stream(LmWire::chat_completions, {FakeLanguageModelServer::chat_completions_events("好的，三点见。")});
    (void)chat.sessions.persist_chat_session(dir.path(), stored_conversation(kind));
  }
  ai::ProviderRequestSettings selection() const {
    ai::ProviderRequestSettings settings;
    settings.endpoint = model.base_url();
    settings.model = "bench-model";
    settings.provider = "bench_provider";
    settings.api_key = "sk-bench";
    return settings;
  }
  Result<void> turn() {
    chat::ChatTurnEnvironment environment{.services = {bus, chat.sessions, chat.approvals},
                                          .current_app_config = [] { return Result<config::AppConfig>(config::AppConfig{}); },
                                          .run_codex = {}};
    chat::ChatTurnRequest request{dir.path(), selection(), "明天几点开会？", {}, true, {}};
    return runtime.spawn(chat::run_chat_turn(std::move(environment), std::move(request))).join().value();
  }

  test::TempDir dir;
  core::EventBus bus;
  chat::ChatServices chat;
  FakeLanguageModelServer model;
  core::runtime::Runtime runtime{{.worker_threads = 2}};
};

void run_turns(benchmark::State& state, const fs::path& parent) {
  Rig rig(static_cast<Conversation>(state.range(0)), parent);
  if (auto first = rig.turn(); !first) state.SkipWithError(first.error().c_str());  // the start's first read
  for (auto _ : state) {
    auto turn = rig.turn();
    if (!turn) state.SkipWithError(turn.error().c_str());
  }
  state.counters["file_mb"] = static_cast<double>(fs::file_size(chat::chat_session_file(rig.dir.path()))) / 1e6;
}

void BM_ChatTurn(benchmark::State& state) { run_turns(state, fs::temp_directory_path()); }
void BM_ChatTurnInMemory(benchmark::State& state) {
  if (!fs::is_directory("/dev/shm")) return state.SkipWithError("no /dev/shm");
  run_turns(state, "/dev/shm");
}

void conversations(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("conversation")
      ->Arg(static_cast<int>(Conversation::one))
      ->Arg(static_cast<int>(Conversation::thousand))
      ->Arg(static_cast<int>(Conversation::ten_thousand))
      ->Arg(static_cast<int>(Conversation::images))
      ->Unit(benchmark::kMillisecond)
      ->Iterations(20);
}
BENCHMARK(BM_ChatTurn)->Apply(conversations);
BENCHMARK(BM_ChatTurnInMemory)->Apply(conversations);

// The same streamed answer fetched alone on the provider's client: what the
// server and the transport take.
void BM_BareExchange(benchmark::State& state) {
  FakeLanguageModelServer model;
  model.stream(LmWire::chat_completions, {FakeLanguageModelServer::chat_completions_events("好的，三点见。")});
  core::runtime::Runtime runtime{{.worker_threads = 2}};
  for (auto _ : state) {
    net::HttpRequest request{.method = "POST", .url = model.url(LmWire::chat_completions)};
    request.body = R"({"model":"bench-model","stream":true,"messages":[{"role":"user","content":"明天几点开会？"}]})";
    auto exchange = [](net::HttpRequest request) -> boost::asio::awaitable<bool> {
      auto stream = co_await net::http_client_for_provider("bench_provider")->send_streaming(std::move(request));
      if (!stream) co_return false;
      auto body = co_await stream->read_all();
      co_return body.has_value();
    };
    if (!runtime.spawn(exchange(std::move(request))).join().value()) state.SkipWithError("exchange failed");
  }
}
BENCHMARK(BM_BareExchange)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace orvane::bench::chat_turn
