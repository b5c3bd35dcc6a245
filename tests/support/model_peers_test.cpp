/*
 * Checks the test doubles themselves, so that a failure elsewhere can be blamed on the code under
 * test. The model server tests start a real child process, post a chat request and look for the
 * expected words in the raw answer. The pass-through tests put the recorder between a libcurl
 * client and a local HTTP server, then compare what the client got, what the recorder kept and
 * what the server received.
 */
#include "support/model_peers.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <string>

#include "support/files.h"
#include "support/recording_pass_through.h"

namespace orvane::test {
namespace {

// The status stays 0 when no HTTP response came back, so a failed transfer shows up in the tests'
// own expectations.
struct Answer {
  long status = 0;
  std::string content_type;
  std::string body;
};

Answer post_json(const std::string& url, const std::string& body) {
  CURL* curl = curl_easy_init();
  Answer answer;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  headers = curl_slist_append(headers, "Authorization: Bearer sk-test");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  // The plus turns the lambda into a plain function pointer; curl_easy_setopt is variadic and
  // would otherwise be handed the closure object.
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
  });
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
  curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  char* type = nullptr;
  curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
  // The string belongs to the curl handle, so it is copied before the cleanup below frees it. It
  // is null when the response had no Content-Type.
  if (type != nullptr) answer.content_type = type;
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return answer;
}

constexpr const char* kHello = R"({"model":"gpt-4o","messages":[{"role":"user","content":"hello"}]})";

TEST(ModelPeers, AimockAnswersFromItsFixturesAndJournalsTheRequest) {
  const ModelPeer peer = ModelPeer::aimock(fixture_path("peers/aimock"));
  ASSERT_TRUE(peer.started()) << peer.log();
  EXPECT_NE(post_json(peer.base_url() + "/v1/chat/completions", kHello).body.find("Hello from the peer."),
            std::string::npos);
  // The quotes belong to the search text: it matches the message content as a whole JSON string,
  // not a longer text that merely contains the word.
  EXPECT_NE(peer.journal().find("\"hello\""), std::string::npos);
  peer.reset_journal();
  EXPECT_EQ(peer.journal().find("\"hello\""), std::string::npos);
}

TEST(ModelPeers, MockLlmEchoesTheLastUserMessage) {
  const ModelPeer peer = ModelPeer::mock_llm();
  ASSERT_TRUE(peer.started()) << peer.log();
  EXPECT_NE(post_json(peer.base_url() + "/v1/chat/completions", kHello).body.find("hello"), std::string::npos);
}

// The recording pass-through: each request reaches the server whole, and is kept as sent.
TEST(RecordingPassThrough, ForwardsEachRequestWholeAndKeepsItsRawBody) {
  HttpTestServer upstream;
  upstream.on("POST", "/v1/responses", HttpReply::sse({{R"({"type":"response.completed"})", "response.completed"}}));
  upstream.on("POST", "/v1/missing", HttpReply::text("nothing here", 404));
  const RecordingPassThrough recorder(upstream.url(""));

  const Answer streamed =
      post_json(recorder.base_url() + "/v1/responses?stream=1", R"({"tools":[{"name":"read_file"}]})");
  // The server's route is registered without a query, yet the request with `?stream=1` must find
  // it and still arrive with its target unchanged.
  EXPECT_EQ(streamed.status, 200);
  EXPECT_EQ(streamed.content_type, "text/event-stream");
  EXPECT_EQ(streamed.body, format_sse_event({R"({"type":"response.completed"})", "response.completed"}));
  const Answer missing = post_json(recorder.base_url() + "/v1/missing", "{}");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, "nothing here");

  const auto kept = recorder.requests();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].target, "/v1/responses?stream=1");
  EXPECT_EQ(kept[0].body, R"({"tools":[{"name":"read_file"}]})");
  const auto arrived = upstream.requests();
  ASSERT_EQ(arrived.size(), 2u);
  EXPECT_EQ(arrived[0].target, "/v1/responses?stream=1");
  EXPECT_EQ(arrived[0].body, kept[0].body);
  // post_json() sends this header as `Authorization`; looking it up in lower case also shows that
  // the recorder passes headers on.
  EXPECT_EQ(arrived[0].header("authorization"), "Bearer sk-test");
}

TEST(RecordingPassThrough, AnUnreachableUpstreamIsABadGateway) {
  std::string upstream;
  {
    // The server lives only in this block: its URL names a port that was real, but nobody listens
    // there once the block ends.
    HttpTestServer gone;
    upstream = gone.url("");
  }
  const RecordingPassThrough recorder(upstream);
  EXPECT_EQ(post_json(recorder.base_url() + "/v1/responses", "{}").status, 502);
  // The request is kept even though it could not be forwarded.
  EXPECT_EQ(recorder.requests().size(), 1u);
}

}  // namespace
}  // namespace orvane::test
