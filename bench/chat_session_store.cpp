// Saving and loading the stored chat conversation: 500 messages, ten of them
// holding a 1 MB image in Base64. Goal: each under 250 ms. And the cold load
// of a long text conversation (the first after start, by a store that has
// not seen the file) at 100, 1,000 and 10,000 messages: under 40 ms at
// 10,000, and at most 11 times the time for ten times the messages.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "chat/session_store.h"

namespace orvane::bench::chat_session_store {

namespace fs = std::filesystem;
using namespace orvane;

chat::ChatSession sample_session() {
  chat::ChatSession session = chat::new_chat_session();
  const std::string image(1'398'104, 'A');  // 1 MB of bytes as Base64
  for (int i = 0; i < 500; ++i) {
    chat::ChatMessage message;
    message.id = "00000000-0000-4000-8000-" + std::to_string(100000000000 + i);
    message.role = i % 2 == 0 ? chat::ChatRole::user : chat::ChatRole::assistant;
    message.timestamp = 1'700'000'000'000 + i;
    message.content.push_back(chat::TextBlock{"第" + std::to_string(i) + "条消息：今天下午三点开会，讨论发布计划和下一步的安排。"});
    if (i % 50 == 0) message.content.push_back(chat::ImageBlock{chat::Base64ImageSource{"image/jpeg", image}});
    if (i % 2 == 1) {
      message.provider = "openai";
      message.model = "gpt-5";
      message.usage = chat::TokenUsage{1200, 300, 800, std::nullopt, 0.0042, std::nullopt, 2100};
    }
    session.messages.push_back(std::move(message));
  }
  return session;
}

struct Folder {
  Folder() : path(fs::temp_directory_path() / ("orvane-bench-chat-" + std::to_string(::getpid()))) {
    fs::create_directories(path);
  }
  ~Folder() { fs::remove_all(path); }
  fs::path path;
};

void BM_SaveSession(benchmark::State& state) {
  Folder folder;
  chat::ChatSessionStore store;
  const chat::ChatSession session = sample_session();
  for (auto _ : state) {
    auto saved = store.persist_chat_session(folder.path, session);
    if (!saved) state.SkipWithError(saved.error().c_str());
  }
  state.counters["file_mb"] = static_cast<double>(fs::file_size(chat::chat_session_file(folder.path))) / 1e6;
}
BENCHMARK(BM_SaveSession)->Unit(benchmark::kMillisecond);

void BM_LoadSession(benchmark::State& state) {
  Folder folder;
  chat::ChatSessionStore store;
  (void)store.persist_chat_session(folder.path, sample_session());
  for (auto _ : state) {
    const chat::ChatSession loaded = store.load_current_chat_session(folder.path);
    if (loaded.messages.size() != 500) state.SkipWithError("session not loaded");
    benchmark::DoNotOptimize(loaded);
  }
}
BENCHMARK(BM_LoadSession)->Unit(benchmark::kMillisecond);

// A conversation of questions and answers with tool calls, about 400 bytes a message.
chat::ChatSession text_session(int count) {
  chat::ChatSession session = chat::new_chat_session();
  for (int i = 0; i < count; ++i) {
    chat::ChatMessage message;
    message.id = "00000000-0000-4000-8000-" + std::to_string(100000000000 + i);
    message.role = i % 2 == 0 ? chat::ChatRole::user : chat::ChatRole::assistant;
    message.timestamp = 1'700'000'000'000 + i;
    message.content.push_back(chat::TextBlock{"第" + std::to_string(i) + "条消息：今天下午三点开会，讨论发布计划和下一步的安排。"});
    if (i % 2 == 1) {
      if (i % 10 == 1) {
        message.content.push_back(
            chat::ToolUseBlock{"call_" + std::to_string(i), "read_file", json::Value{{"path", "notes/plan.md"}}, {}});
      }
      message.provider = "openai";
      message.model = "gpt-5";
      message.usage = chat::TokenUsage{1200, 300, 800, std::nullopt, 0.0042, std::nullopt, 2100};
    }
    session.messages.push_back(std::move(message));
  }
  return session;
}

void BM_ColdLoadSession(benchmark::State& state) {
  Folder folder;
  const auto count = static_cast<std::size_t>(state.range(0));
  (void)chat::ChatSessionStore().persist_chat_session(folder.path, text_session(static_cast<int>(count)));
  for (auto _ : state) {
    chat::ChatSessionStore store;
    const chat::ChatSession loaded = store.load_current_chat_session(folder.path);
    if (loaded.messages.size() != count) state.SkipWithError("session not loaded");
    benchmark::DoNotOptimize(loaded);
  }
  state.counters["file_mb"] = static_cast<double>(fs::file_size(chat::chat_session_file(folder.path))) / 1e6;
}
BENCHMARK(BM_ColdLoadSession)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace orvane::bench::chat_session_store
