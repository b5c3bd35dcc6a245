// The speech performance test through the dispatcher: each service branch
// recognises the built-in clip against a local stand-in and answers with
// its JSON record; the checks before any traffic answer with their message.
#include <gmock/gmock.h>

#include <cstdlib>

#include "account/account_service.h"
#include "asr/local/model_files.h"
#include "asr/local/model_manager.h"
#include "core/config_dir.h"
#include "fake_app/fake_application.h"
#include "platform_fake/fake_window_system.h"
#include "state/app_state.h"
#include "support/fake_aliyun_server.h"
#include "support/fake_elevenlabs_server.h"
#include "support/fake_member_speech_server.h"
#include "support/fake_openai_realtime_server.h"
#include "support/fake_soniox_server.h"
#include "support/fake_speech_replies.h"
#include "support/fake_volcengine_server.h"
#include "support/files.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"

namespace orvane::app::ipc {
namespace {

using nlohmann::json;

// Each test gets its own configuration folder, application and state. Tests pass the speech
// settings to run_test and the answer to expect_record.
struct SpeechCommands : ::testing::Test {
  // `with_models`: the state has the local model cache, as start-up builds it.
  explicit SpeechCommands(bool with_models = false) {
    state = state::new_app_state();
    app.states.state.manage(state);
    if (with_models) app.states.local_models.manage(asr::local::model_manager_new(std::make_shared<state::ModelDownloadCell>()));
  }

  // The command's answer: the record's JSON text.
  Result<std::string> run_test(json asr) {
    // The settings go under config.asr, so a test writes just the provider and that provider's own
    // section.
    auto answer = app.invoke("test_asr_performance", {{"config", {{"asr", std::move(asr)}}}});
    if (!answer) return fail(answer.error());
    // The answer is a JSON string that contains the record as text, not a JSON object. Keeping it
    // as text lets expect_record check the order of the keys.
    return answer->get<std::string>();
  }
  // The prefix pins key order, transcript and the clip's length of 3.216 seconds. The measured
  // values differ from run to run, so they are only checked for type and, for the time, for not
  // being negative. A failed ASSERT leaves this helper, not the calling test.
  static void expect_record(const Result<std::string>& answer, std::string_view text) {
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_TRUE(answer->starts_with(R"({"success":true,"transcription_text":)" + json(text).dump() +
                                    R"(,"audio_duration_secs":3.216,"transcription_time_secs":)"))
        << *answer;
    const json record = json::parse(*answer);
    EXPECT_GE(record.at("transcription_time_secs").get<double>(), 0.0);
    EXPECT_TRUE(record.at("speed_multiplier").is_number());
  }

  test::TempDir base;
  // Needs the folder's path, so it comes after base; it precedes the application so that the
  // redirect is in place while the application is built and taken down.
  core::ScopedConfigBaseOverride override_{base.path()};
  test::FakeApplication<platform::fake::FakeWindowSystem> app{std::make_shared<platform::fake::FakeWindowSystem>(),
                                                              {.worker_threads = 2}};
  std::shared_ptr<state::AppState> state;
  test::HttpTestServer http;
};

TEST_F(SpeechCommands, BatchServicesAnswerWithTheirTranscriptAndTimings) {
  // The transcript arrives in two pieces that have to be joined in order, 阶跃 and 星辰 to 阶跃星辰.
  http.on("POST", "/v1/audio/asr/sse", test::stepfun_sse_reply({"阶跃", "星辰"}, std::nullopt));
  expect_record(run_test({{"provider", "stepfun"}, {"stepfun", {{"api_key", "k"}, {"endpoint", http.url("/v1")}}}}),
                "阶跃星辰");

  // The configured endpoint ends at /v1 and the request must add /chat/completions. The separate
  // path prefixes let three services share one HTTP server.
  http.on("POST", "/mimo/v1/chat/completions", test::openai_audio_reply("小米"));
  expect_record(run_test({{"provider", "mimo"}, {"mimo", {{"api_key", "k"}, {"endpoint", http.url("/mimo/v1")}}}}),
                "小米");

  http.on("POST", "/own/v1/chat/completions", test::openai_audio_reply("custom"));
  // The provider setting names this entry by its id. "enabled" is false on purpose: a disabled
  // custom service can still be tested.
  const json custom = {{"id", "custom_asr_provider_a"}, {"name", "Own"}, {"endpoint", http.url("/own/v1")},
                       {"api_key", "k"}, {"model", "whisper"}, {"enabled", false}};
  expect_record(run_test({{"provider", "custom_asr_provider_a"}, {"custom_providers", {custom}}}), "custom");

  test::FakeVolcengineServer volcengine({.final_text = "火山"});
  expect_record(run_test({{"provider", "volcengine"},
                          {"volcengine", {{"api_key", "k"}, {"endpoint", volcengine.endpoint()}, {"model", "bigmodel_nostream"}}}}),
                "火山");

  // Two final transcripts in one session are joined without a separator.
  test::FakeAliyunServer aliyun({.transcripts = {"你好，", "阿里云"}});
  expect_record(run_test({{"provider", "aliyun_qwen"},
                          {"aliyun", {{"api_key", "k"}, {"endpoint", aliyun.qwen_url()}, {"model", "qwen3-asr-flash-realtime"}}}}),
                "你好，阿里云");
  EXPECT_EQ(aliyun.sessions().size(), 1u);

  // A model other than the realtime one uploads the clip, at 16 kHz.
  test::FakeElevenLabsServer elevenlabs;
  // The spaces around the model name must not matter: it still selects the upload and not the
  // realtime socket.
  expect_record(run_test({{"provider", "elevenlabs"},
                          {"elevenlabs", {{"api_key", "k"}, {"endpoint", elevenlabs.batch_endpoint()}, {"model", " scribe_v2 "}}}}),
                "你好，ElevenLabs batch");
  ASSERT_EQ(elevenlabs.batch_requests().size(), 1u);
  // No streamed chunks, so the one batch request carried the clip.
  EXPECT_TRUE(elevenlabs.chunks().empty());
}

// Soniox, ElevenLabs' realtime model and OpenAI realtime: the clip at
// real-time pace, the end of the audio, then the service's final text.
TEST_F(SpeechCommands, StreamingServicesAnswerWithTheirFinalText) {
  test::FakeSonioxServer soniox;
  // The key is trimmed to "k", and a blank model counts as none and gives the default stt-rt-v5;
  // the configuration message below shows both.
  expect_record(run_test({{"provider", "soniox"}, {"soniox", {{"api_key", " k "}, {"endpoint", soniox.endpoint()}, {"model", " "}}}}),
                "你好，Soniox");
  EXPECT_THAT(soniox.configs().at(0), ::testing::HasSubstr(R"("api_key":"k","model":"stt-rt-v5")"));
  EXPECT_THAT(soniox.configs().at(0), ::testing::Not(::testing::HasSubstr("context"))) << "no context terms";
  // The service is told to finish what it has heard; the last words depend on it.
  EXPECT_THAT(soniox.texts(), ::testing::Contains(R"({"type":"finalize"})"));

  test::FakeElevenLabsServer elevenlabs;
  // An empty model selects the realtime one, so the same provider streams here where scribe_v2
  // uploads in the batch test.
  expect_record(run_test({{"provider", "elevenlabs"}, {"elevenlabs", {{"api_key", "k"}, {"endpoint", elevenlabs.endpoint()}, {"model", ""}}}}),
                "你好，ElevenLabs");
  EXPECT_THAT(elevenlabs.targets().at(0), ::testing::HasSubstr("model_id=scribe_v2_realtime"));
  ASSERT_FALSE(elevenlabs.chunks().empty());
  // The commit flag on the last chunk marks the end of the audio.
  EXPECT_TRUE(elevenlabs.chunks().back().commit);

  test::FakeOpenAiRealtimeServer openai;
  expect_record(run_test({{"provider", "openai_realtime"}, {"openai_realtime", {{"api_key", "k"}, {"endpoint", openai.endpoint()}}}}),
                "你好，OpenAI");
  // Nothing may follow the commit, which closes the audio buffer.
  EXPECT_THAT(openai.events().back(), ::testing::HasSubstr("input_audio_buffer.commit"));
  // At 200 ms each, 3.216 seconds make about 17 chunks. The loose bound of 10 proves the clip was
  // cut up without pinning the exact count.
  EXPECT_GT(openai.appended().size(), 10u) << "200 ms chunks";
}

TEST_F(SpeechCommands, AStreamingServiceThatRefusesTheSessionAnswersWithItsConnectMessage) {
  test::FakeSonioxServer soniox({.refusal_status = 401});
  test::FakeElevenLabsServer elevenlabs({.refusal_status = 403});
  test::FakeOpenAiRealtimeServer openai({.refusal_status = 401});
  const struct {
    json asr;
    std::string_view message;
  } cases[] = {
      {{{"provider", "soniox"}, {"soniox", {{"api_key", "k"}, {"endpoint", soniox.endpoint()}}}}, "连接 Soniox ASR 失败: "},
      {{{"provider", "elevenlabs"}, {"elevenlabs", {{"api_key", "k"}, {"endpoint", elevenlabs.endpoint()}}}},
       "连接 ElevenLabs ASR 失败: "},
      {{{"provider", "openai_realtime"}, {"openai_realtime", {{"api_key", "k"}, {"endpoint", openai.endpoint()}}}},
       "连接 OpenAI Realtime ASR 失败: "},
  };
  for (const auto& [asr, message] : cases) {
    // Only the start of the message is compared, since the reason after it comes from the
    // connection layer.
    const auto answer = run_test(asr);
    ASSERT_FALSE(answer) << asr.dump();
    EXPECT_THAT(answer.error(), ::testing::StartsWith(std::string(message)));
  }
}

TEST_F(SpeechCommands, TheMemberServiceStreamsTheClipWithTheLoginToken) {
  test::FakeMemberSpeechServer member;
  account::ScopedAccountServiceOverride account({member.account_base_url(), ""});
  // The socket's certificate comes from the stand-in's own authority.
  ::setenv("SSL_CERT_FILE", member.ca_file().c_str(), 1);
  // The token has to be stored before the test runs: without one the command answers that a login
  // is needed.
  state->auth_token->put("login-1");
  auto record = run_test({{"provider", "orvane_member"}});
  ::unsetenv("SSL_CERT_FILE");
  expect_record(record, "你好，Orvane。");
  // The stored login token goes to the token request as a bearer token, ahead of the speech
  // socket.
  EXPECT_EQ(member.token_requests().at(0).header("Authorization"), "Bearer login-1");
  const auto socket = member.sockets().at(0);
  EXPECT_EQ(socket.config, R"({"type":"config"})") << "no hotwords, language or correction";
  // The end message comes last, once the audio has been sent.
  EXPECT_EQ(socket.events.back(), "end");
  EXPECT_GT(socket.audio_frames.size(), 10u) << "200 ms chunks";
}

TEST_F(SpeechCommands, ChecksBeforeAnyTrafficAnswerWithTheirMessage) {
  // No login token is stored in this test.
  EXPECT_EQ(run_test({{"provider", "orvane_member"}}).error(), "需要登录");
  // An id with the custom prefix but no matching entry gets its own message. It does not fall
  // through to the device model as other unknown ids do.
  EXPECT_EQ(run_test({{"provider", "custom_asr_provider_gone"}}).error(), "自定义语音识别服务商不存在，请重新选择");
  // A key made of spaces or a tab counts as missing, here and in the cases below.
  EXPECT_EQ(run_test({{"provider", "soniox"}, {"soniox", {{"api_key", " "}}}}).error(), "Please configure Soniox API Key");
  EXPECT_EQ(run_test({{"provider", "openai_realtime"}}).error(), "Please configure OpenAI API Key");
  EXPECT_EQ(run_test({{"provider", "elevenlabs"}, {"elevenlabs", {{"api_key", "\t"}, {"model", "scribe_v2_realtime"}}}}).error(),
            "Please configure ElevenLabs API Key");
  EXPECT_EQ(run_test({{"provider", "aliyun_qwen"}, {"aliyun", {{"api_key", "  "}}}}).error(), "阿里云 API Key 未配置");
  // Another ElevenLabs model goes to the upload without a check here; its own refusal is a failed test.
  EXPECT_EQ(run_test({{"provider", "elevenlabs"}, {"elevenlabs", {{"model", "scribe_v2"}}}}).error(),
            "测试失败：ElevenLabs 转写失败: Please configure ElevenLabs API Key");
  // This check sits inside the transcription call, so its message carries the service's failure
  // prefix, unlike the plain messages above.
  EXPECT_EQ(run_test({{"provider", "stepfun"}, {"stepfun", {{"api_key", " "}}}}).error(),
            "阶跃星辰 ASR 失败: 请先配置阶跃星辰 API Key");
  http.on("POST", "/v1/audio/asr/sse", test::HttpReply::json("{}", 500));
  // With a key present the request is sent, and the HTTP status ends up in the message behind two
  // prefixes, one from the test and one from the request.
  EXPECT_EQ(run_test({{"provider", "stepfun"}, {"stepfun", {{"api_key", "k"}, {"endpoint", http.url("/v1")}}}}).error(),
            "阶跃星辰 ASR 失败: 阶跃星辰 ASR 请求失败: HTTP 500");
}

TEST_F(SpeechCommands, AFailedVolcengineTranscriptionIsWrappedAsAFailedTest) {
  // Two refused handshakes mean that a second attempt would fail as well.
  test::FakeVolcengineServer volcengine({.refused_handshakes = 2, .refusal_status = 403});
  const auto answer = run_test({{"provider", "volcengine"}, {"volcengine", {{"api_key", "k"}, {"endpoint", volcengine.endpoint()}}}});
  ASSERT_FALSE(answer);
  EXPECT_THAT(answer.error(), ::testing::StartsWith("测试失败：火山引擎 ASR 失败: "));
}

// The device model through the application's model cache: any id outside the
// cloud list, "local" included, takes this path.
struct SpeechCommandsLocal : SpeechCommands {
  // TEST_F builds its fixture without arguments, so a derived type is needed to pass true for the
  // model cache.
  SpeechCommandsLocal() : SpeechCommands(true) {}
};

TEST_F(SpeechCommandsLocal, TheDeviceModelRecognisesTheClipOnceItIsInstalled) {
  // "whisper" is no cloud service, so it goes to the device model, which is not installed yet.
  const auto missing = run_test({{"provider", "whisper"}});
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("Failed to start ASR stream: ")) << missing.error();

  // The model is put in place while the application runs, so the same cache must find it after the
  // earlier failure. A recursive copy creates the target folder but not its parents; the models
  // root has to exist by now.
  std::filesystem::copy(test::fixture_path("onnx/sensevoice-small"), asr::local::models_root_dir() / "sensevoice-small",
                        std::filesystem::copy_options::recursive);
  const auto answer = run_test({{"provider", "local"}});
  ASSERT_TRUE(answer) << answer.error();
  // The recognised text is left open here; the record's shape and the clip's length are what
  // count.
  EXPECT_TRUE(answer->starts_with(R"({"success":true,"transcription_text":)")) << *answer;
  EXPECT_DOUBLE_EQ(json::parse(*answer).at("audio_duration_secs").get<double>(), 3.216);
}

}  // namespace
}  // namespace orvane::app::ipc
