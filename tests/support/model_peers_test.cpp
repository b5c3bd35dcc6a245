#include "support/model_peers.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <string>

#include "support/files.h"

namespace orvane::test {
namespace {

std::string post_json(const std::string& url, const std::string& body) {
  CURL* curl = curl_easy_init();
  std::string answer;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
  });
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  curl_easy_perform(curl);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return answer;
}

constexpr const char* kHello = R"({"model":"gpt-4o","messages":[{"role":"user","content":"hello"}]})";

TEST(ModelPeers, AimockAnswersFromItsFixturesAndJournalsTheRequest) {
  const ModelPeer peer = ModelPeer::aimock(fixture_path("peers/aimock"));
  ASSERT_TRUE(peer.started()) << peer.log();
  EXPECT_NE(post_json(peer.base_url() + "/v1/chat/completions", kHello).find("Hello from the peer."),
            std::string::npos);
  EXPECT_NE(peer.journal().find("\"hello\""), std::string::npos);
  peer.reset_journal();
  EXPECT_EQ(peer.journal().find("\"hello\""), std::string::npos);
}

TEST(ModelPeers, MockLlmEchoesTheLastUserMessage) {
  const ModelPeer peer = ModelPeer::mock_llm();
  ASSERT_TRUE(peer.started()) << peer.log();
  EXPECT_NE(post_json(peer.base_url() + "/v1/chat/completions", kHello).find("hello"), std::string::npos);
}

}  // namespace
}  // namespace orvane::test
