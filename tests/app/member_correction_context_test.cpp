// The correction the account's speech service applies to a dictation: built
// only when that service does both speech and correction for a dictation
// trigger, from the memory files; a batch transcription sends it beside the
// login token, as a streamed dictation does.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>

#include "account/account_service.h"
#include "app/dictation/member_correction_context.h"
#include "core/config_dir.h"
#include "core/runtime/runtime.h"
#include "dictation/pipeline/recognizers.h"
#include "memory/storage/core_memory.h"
#include "support/fake_member_speech_server.h"
#include "support/speech_section.h"
#include "support/temp_dir.h"

namespace orvane::app {
namespace {

using nlohmann::json;

// A configuration that meets every condition for the correction to be built. The tests below start
// from it and break one condition at a time, so a refusal can be traced to that condition.
config::AppConfig member_speech_and_correction() {
  config::AppConfig config;
  test::patch_speech_section(config, {{"provider", "orvane_member"}});
  auto& ai = config.ai.emplace();
  ai.correction.emplace().provider = "orvane_member";
  ai.providers.emplace();
  config.auth.emplace().user.emplace();  // the account's provider is on while signed in
  config.voice_input_organize_level = "strong";
  return config;
}

struct MemberCorrection : ::testing::Test {
  MemberCorrection() {
    // Written with a blank first line, stray spaces and Windows line endings on purpose: the
    // context must come out trimmed, with plain line feeds between entries.
    EXPECT_TRUE(memory::save_core_memory(memory::MemoryType::dictionary, "\n k8s → Kubernetes\r\n张三\r\n", std::nullopt));
    EXPECT_TRUE(memory::save_core_memory(memory::MemoryType::style, "  少用感叹号 \n", std::nullopt));
  }

  // Members are initialised before the constructor's body runs, so its saves already go to the
  // temporary folder.
  test::TempDir base;
  core::ScopedConfigBaseOverride override_{base.path()};
};

TEST_F(MemberCorrection, IsBuiltOnlyWhenTheAccountServiceRecognisesAndCorrectsADictation) {
  const auto context = build_correction_context(member_speech_and_correction(), {}, "keyboard_toggle");
  ASSERT_TRUE(context);
  EXPECT_EQ(*context, (asr::cloud::MemberCorrectionSettings{.organize_level = "strong",
                                                            .dictionary = "k8s → Kubernetes\n张三",
                                                            .personal_preference = "少用感叹号"}));

  config::AppConfig other_speech = member_speech_and_correction();
  test::patch_speech_section(other_speech, {{"provider", "soniox"}});
  config::AppConfig correction_off = member_speech_and_correction();
  correction_off.ai->correction->enabled = false;
  EXPECT_FALSE(build_correction_context(other_speech, {}, "keyboard_toggle"));
  EXPECT_FALSE(build_correction_context(correction_off, {}, "keyboard_toggle"));
  // The configuration is the complete one here; only the trigger differs, and an assistant trigger
  // gets no correction.
  EXPECT_FALSE(build_correction_context(member_speech_and_correction(), {}, "keyboard_toggle_assistant"));
}

TEST_F(MemberCorrection, ABatchTranscriptionSendsItWithTheLoginToken) {
  test::FakeMemberSpeechServer member;
  account::ScopedAccountServiceOverride account({member.account_base_url(), ""});
  auto token = std::make_shared<account::SessionToken>();
  token->put("login-1");
  // The recognizers get the correction through a callback that is asked with the configuration and
  // trigger of the call, so the memory files are read then and not at construction.
  dictation::LocalSpeechRecognizers recognizers(
      nullptr, token, [](const config::AppConfig& config, std::string_view trigger_source) {
        return build_correction_context(config, {}, trigger_source);
      });
  core::runtime::Runtime runtime{core::runtime::RuntimeOptions{.worker_threads = 2}};
  const config::AppConfig config = member_speech_and_correction();
  // 16000 samples at 16000 per second: one second of sound.
  const std::vector<std::int16_t> samples(16000, 1);

  // The socket's certificate comes from the stand-in's own authority.
  ::setenv("SSL_CERT_FILE", member.ca_file().c_str(), 1);
  // The task borrows locals by reference and is joined in the same expression, so they outlive it.
  // The certificate variable is removed only after the join, when the connection is done with it.
  auto transcript = runtime
                        .spawn([&] {
                          return recognizers.transcribe_cloud(config, "orvane_member", samples, 16000, {},
                                                              "retry_voice_input");
                        })
                        .join();
  ::unsetenv("SSL_CERT_FILE");
  // Two layers: the outer one is empty if the task gave no result, the inner one holds the
  // transcription's own error.
  ASSERT_TRUE(transcript);
  ASSERT_TRUE(*transcript) << transcript->error();
  EXPECT_EQ((*transcript)->text, "你好，Orvane。");
  EXPECT_EQ(member.token_requests().at(0).header("Authorization"), "Bearer login-1");
  // The configuration sent on the first socket. Its correction section also shows that
  // "retry_voice_input" counts as a dictation trigger.
  const json sent = json::parse(member.sockets().at(0).config);
  EXPECT_EQ(sent.at("member_correction").at("organize_level"), "strong");
  EXPECT_EQ(sent.at("member_correction").at("dictionary"), "k8s → Kubernetes\n张三");
}

}  // namespace
}  // namespace orvane::app
