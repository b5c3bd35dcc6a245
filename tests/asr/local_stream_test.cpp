// The local recogniser end to end on the stand-in model: audio in, words out,
// with the sessions and token tables cached per model.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <variant>

#include "asr/local/local_stream.h"
#include "asr_test_support.h"
#include <fstream>

namespace orvane::asr::local {
namespace {

using testing::block_on;
namespace asio = boost::asio;

// One second of a 440 Hz sine at 48 kHz, the rate at which these tests hand audio to a stream.
std::vector<std::int16_t> one_second_48k() {
  std::vector<std::int16_t> samples(48000);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<std::int16_t>(6000.0 * std::sin(2 * std::numbers::pi * 440.0 * i / 48000.0));
  }
  return samples;
}

// Turns an outcome into one string, so that a test can compare texts and failures in the same way.
// An AsrError gets the prefix "error: ", and outcomes other than a final text or an AsrError
// become "unexpected outcome".
std::string final_text(const AsrOutcome& outcome) {
  if (const auto* final = std::get_if<AsrFinal>(&outcome)) return final->text;
  if (const auto* error = std::get_if<AsrError>(&outcome)) return "error: " + error->message;
  return "unexpected outcome";
}

// Gives each test a fresh models folder with the test model installed, and a two-thread runtime.
// runtime_ is declared before models_, so it is destroyed after it.
class LocalStreamTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::install_standin_model(models_.models() / "sensevoice-small"); }

  // Throws when opening fails, which ends the test at once. OpeningFails therefore calls
  // load_local_recognizer itself to look at the error.
  std::unique_ptr<AsrStream> open(LocalAsrRequest request) {
    auto stream = block_on(runtime_, [this, request]() { return load_local_recognizer(*models_.state, request); });
    if (!stream) throw std::runtime_error(stream.error());
    return std::move(*stream);
  }

  // One full round on a stream: send, finish, then read a single outcome. The stream stays open,
  // so a test can call this again on the same stream to see what the earlier round left behind.
  std::string recognise(AsrStream& stream, std::span<const std::int16_t> samples) {
    return block_on(runtime_, [&stream, samples]() -> asio::awaitable<std::string> {
      auto sent = co_await stream.send_audio(samples);
      EXPECT_TRUE(sent);
      co_await stream.finish_audio();
      const AsrOutcome outcome = co_await stream.receive_final_text();
      co_return final_text(outcome);
    });
  }

  core::runtime::Runtime runtime_{core::runtime::RuntimeOptions{.worker_threads = 2}};
  testing::ModelsFixture models_;
};

TEST_F(LocalStreamTest, RecognisesOneSecondPerLanguage) {
  struct Case {
    std::optional<std::string> language;
    const char* text;
  };
  // "cantonese" and "korean" show that full names work besides short codes. "EN" gives the same
  // text as no language at all, so the match depends on case. "nospeech" covers a run whose tokens
  // hold no text.
  const Case cases[] = {{"zh", "你好"},          {"en", "hello world"}, {"cantonese", "早晨"},
                        {"ja", "こんにちは"},    {"korean", "안녕"},    {std::nullopt, "auto"},
                        {"EN", "auto"},          {"nospeech", "error: Failed to decode tokens: no valid text found"}};
  const auto audio = one_second_48k();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language.value_or("(none)"));
    auto stream = open(new_local_asr_request(c.language, "sensevoice-small"));
    EXPECT_EQ(recognise(*stream, audio), c.text);
  }
  // Taking the lock without waiting also shows that no stream still holds it. The guard stays in
  // scope while the sessions are counted: eight streams were opened one after another, and one
  // session is expected.
  auto guard = models_.state->session_cache->lock.try_lock();
  ASSERT_TRUE(guard);
  EXPECT_EQ(models_.state->session_cache->sessions.size(), 1u) << "one session for every stream of the model";
}

TEST_F(LocalStreamTest, EachSuccessConsumesTheAudio) {
  LocalAsrRequest request = new_local_asr_request("en", "sensevoice-small");
  request.model.reset();  // absent: "sensevoice-small"
  auto stream = open(request);
  EXPECT_EQ(recognise(*stream, {}), "") << "no audio: empty text without running the model";
  EXPECT_EQ(recognise(*stream, one_second_48k()), "hello world");
  EXPECT_EQ(recognise(*stream, {}), "");
  const std::vector<std::int16_t> audio = one_second_48k();
  // Buffers audio and closes without asking for a result. The empty round that follows would
  // return "hello world" if the close had left the samples in place.
  block_on(runtime_, [&]() -> asio::awaitable<void> {
    co_await stream->send_audio(audio);
    co_await stream->close();
  });
  EXPECT_EQ(recognise(*stream, {}), "") << "close drops the buffered audio";
}

TEST_F(LocalStreamTest, AFailedRecognitionKeepsTheAudio) {
  auto stream = open(new_local_asr_request("en", "sensevoice-small"));
  const std::vector<std::int16_t> two_samples(2, 100);
  // 2 samples at 48 kHz come to 0.67 of a sample at 16 kHz, which is cut to none, so feature
  // extraction fails before the model can run.
  EXPECT_TRUE(recognise(*stream, two_samples).starts_with("error: ")) << "nothing left at 16 kHz";
  // The failure does not end the stream: audio sent to it afterwards is still recognised.
  EXPECT_EQ(recognise(*stream, one_second_48k()), "hello world");
}

TEST_F(LocalStreamTest, StreamsOfOneModelShareTheSessionAcrossThreads) {
  std::vector<std::unique_ptr<AsrStream>> streams;
  for (const char* language : {"zh", "en", "ja", "ko"}) {
    streams.push_back(open(new_local_asr_request(language, "sensevoice-small")));
  }
  const auto audio = one_second_48k();
  // Every stream recognises several times at once, spread over the worker threads.
  std::vector<core::runtime::TaskHandle<std::string>> tasks;
  for (auto& stream : streams) {
    // The task holds a plain pointer to the stream and a reference to the audio, so both must
    // outlive it; the joins at the end of the test make sure of that.
    AsrStream* target = stream.get();
    tasks.push_back(runtime_.spawn([target, &audio]() -> asio::awaitable<std::string> {
      std::string texts;
      for (int round = 0; round < 3; ++round) {
        co_await target->send_audio(audio);
        // Each result uses up the audio sent before it, so every round starts from an empty buffer
        // and yields the text once, giving three equal parts per stream.
        const AsrOutcome outcome = co_await target->receive_final_text();
        texts += final_text(outcome) + "|";
      }
      co_return texts;
    }));
  }
  const char* expected[] = {"你好|你好|你好|", "hello world|hello world|hello world|",
                            "こんにちは|こんにちは|こんにちは|", "안녕|안녕|안녕|"};
  // Tasks are joined in the order they were started, so index i matches the language list. A
  // result computed with another stream's language would show up as the wrong text.
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    auto texts = std::move(tasks[i]).join();
    ASSERT_TRUE(texts);
    EXPECT_EQ(*texts, expected[i]);
  }
}

TEST_F(LocalStreamTest, UnloadKeepsOpenStreamsWorking) {
  auto stream = open(new_local_asr_request("en", "sensevoice-small"));
  // Empties both caches while a stream is open. The recognition below must still work, so an open
  // stream may not depend on its cache entries staying there.
  block_on(runtime_, [this]() { return unload_model_caches(*models_.state); });
  EXPECT_TRUE(models_.state->session_cache->sessions.empty());
  EXPECT_TRUE(models_.state->token_table_cache->tables.empty());
  EXPECT_EQ(recognise(*stream, one_second_48k()), "hello world");
}

TEST_F(LocalStreamTest, OpeningFails) {
  const auto folder = models_.models() / "sensevoice-small";
  // Tries to open the model as the folder stands at that moment, so it can be called again after
  // each change to the files. Success returns "opened", which then shows up as a plain mismatch.
  auto open_error = [this] {
    auto stream = block_on(runtime_, [this]() {
      return load_local_recognizer(*models_.state, new_local_asr_request("en", "sensevoice-small"));
    });
    return stream ? std::string("opened") : stream.error();
  };

  std::filesystem::remove(folder / "tokens.json");
  EXPECT_EQ(open_error(), "本地语音模型未下载，请在「模型」页下载后使用");
  EXPECT_TRUE(models_.state->session_cache->sessions.empty()) << "checked before any session is made";

  // Puts tokens.json back, so that the next attempt gets past the check for files and fails on the
  // model's content instead.
  testing::install_standin_model(folder);
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // model is opened.
  std::ofstream(folder / "model.onnx", std::ios::trunc) << "not a model";
  EXPECT_TRUE(open_error().starts_with("Failed to create session: ")) << open_error();
  // A failed creation must leave no entry behind, or later streams of this model would find a
  // broken session in the cache.
  EXPECT_TRUE(models_.state->session_cache->sessions.empty());
}

}  // namespace
}  // namespace orvane::asr::local
