// Downloading the model from a loopback server: signed URLs, progress,
// pause and resume, ranges the server refuses or ignores, failures, the
// minimum speed and cancel.
#include <gtest/gtest.h>

#include "asr/local/local_stream.h"
#include "asr/local/model_commands.h"
#include "asr/local/model_download.h"
#include "asr/local/model_preparation.h"
#include "asr/local/net_download_transport.h"
#include "asr_test_support.h"
#include "core/digest.h"
#include "support/http_test_server.h"

namespace orvane::asr::local {
namespace {

using testing::block_on;
using testing::write_file;
namespace asio = boost::asio;

// SetUp passes this to the settings and SignsTheUrlForADay hashes it again, so both must use the
// same text. It must not be empty, because an empty key is refused as not configured.
constexpr const char* kKey = "testSigningKey0123456789abcdefg";
// The path without its query. Requests arrive with "?auth_key=" and the signature appended, and
// the server still has to match them to this route.
constexpr const char* kModelRoute = "/sensevoice-small-quant/model.onnx";

// Rounds the piece size up, so the last piece may be shorter: 10 bytes in 4 pieces give 3, 3, 3
// and 1. There may also be fewer pieces than asked: 5 bytes in 4 give 2, 2 and 1. Empty input
// gives none, and pieces must not be zero.
std::vector<std::string> split(const std::string& bytes, std::size_t pieces) {
  std::vector<std::string> out;
  const std::size_t size = (bytes.size() + pieces - 1) / pieces;
  for (std::size_t at = 0; at < bytes.size(); at += size) out.push_back(bytes.substr(at, size));
  return out;
}

// Takes the reply by value and hands it back, so a reply with an extra header can be built inside
// one expression.
test::HttpReply with_header(test::HttpReply reply, std::string name, std::string value) {
  reply.headers.push_back({std::move(name), std::move(value)});
  return reply;
}

// Runs the real download flow and transport against a local HTTP server. SetUp makes a download
// possible; each test then chooses the replies and checks the requests, the events and the files
// left on disk.
class ModelDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    use_server(server_);
    ModelDownloadSettings& settings = models_.manager().download_settings;
    settings.signing_key = kKey;
    // An empty optional means the free space is unknown, which does not stop a download. The tests
    // therefore do not depend on the disk of the machine.
    settings.free_space = [](const std::filesystem::path&) { return std::optional<std::uint64_t>(); };
    // Keeps the waits between attempts short, since some tests go through all of them.
    settings.tuning.retry_step = std::chrono::milliseconds(1);
    // The model download carries no vocabulary in tests: the stand-in's waits in the temporary folder.
    write_file(temporary() / "tokens.json", test::read_file(test::fixture_path("onnx/sensevoice-small/tokens.json")));
  }

  // The transport is built for one server address, so the address and the transport have to change
  // together. Tests that bring their own server call this again.
  void use_server(const test::HttpTestServer& server) {
    ModelDownloadSettings& settings = models_.manager().download_settings;
    // The base address has no trailing slash, because the signed path that follows it starts with
    // one.
    settings.server = server.url("");
    settings.transport = make_download_transport(settings.server);
  }

  // HEAD answers with the headers of a body of `size` bytes.
  void serve_size(std::size_t size) { server_.on("HEAD", kModelRoute, test::HttpReply::text(std::string(size, 'x'))); }

  // Runs the preparation to its end, retries included, and returns its error unwrapped. Tests that
  // have to act during a transfer spawn model_download_task instead.
  DownloadResult<std::filesystem::path> prepare() {
    return block_on(runtime_, [this]() { return ensure_local_model(models_.state->manager, "sensevoice-small",
                                                                   std::nullopt, std::nullopt); });
  }

  std::filesystem::path folder() const { return models_.models() / "sensevoice-small"; }
  std::filesystem::path temporary() const { return models_.models() / "sensevoice-small.downloading"; }
  std::filesystem::path partial() const { return temporary() / "model.onnx.part"; }
  std::vector<test::RecordedRequest> gets() const { return gets_of(server_); }
  // Leaves out the HEAD requests that ask for the size, so the count equals the number of download
  // attempts. It takes the server as a parameter for tests that create one for each case.
  static std::vector<test::RecordedRequest> gets_of(const test::HttpTestServer& server) {
    std::vector<test::RecordedRequest> out;
    for (auto& request : server.requests()) {
      if (request.method == "GET") out.push_back(request);
    }
    return out;
  }

  // A model that can really be loaded, which the recogniser test and the check of a body of
  // unknown length depend on.
  const std::string model_ = test::read_file(test::fixture_path("onnx/sensevoice-small/model.onnx"));
  // Declared before runtime_, so it is destroyed after it and the server is still there while the
  // runtime shuts down.
  test::HttpTestServer server_;
  // The workers let a spawned download go on while the test thread waits for events or sends a
  // command.
  core::runtime::Runtime runtime_{core::runtime::RuntimeOptions{.worker_threads = 2}};
  testing::ModelsFixture models_;
};

TEST_F(ModelDownloadTest, SignsTheUrlForADay) {
  // The fixed clock makes the URL exact: 1700000000 plus 86400 seconds gives the expiry
  // 1700086400.
  core::ManualClock clock(std::chrono::system_clock::time_point(std::chrono::seconds(1700000000)));
  ModelDownloadSettings settings;
  settings.server = "https://models.example.com";
  settings.signing_key = kKey;
  settings.clock = &clock;
  // The hash covers the path, the expiry, two zeros and the key, joined by dashes. The query
  // repeats the expiry and the zeros in front of the hash but not the key.
  const std::string digest =
      core::md5_hex(std::string("/sensevoice-small-quant/model.onnx-1700086400-0-0-") + kKey);
  EXPECT_EQ(signed_model_url(settings, "/model.onnx"),
            "https://models.example.com/sensevoice-small-quant/model.onnx?auth_key=1700086400-0-0-" + digest);
}

TEST_F(ModelDownloadTest, DownloadsTheModelToCompletedAndRecognisesWithIt) {
  serve_size(model_.size());
  // The pauses help the four pieces to arrive as separate writes, each with its own progress
  // update.
  server_.on("GET", kModelRoute, test::HttpReply::chunked(split(model_, 4), std::chrono::milliseconds(20)));
  block_on(runtime_, [this]() { return model_download_task(models_.state->manager, "sensevoice-small", "en",
                                                           std::nullopt); });

  const auto events = models_.events.events();
  std::vector<std::string> messages;
  for (const auto& event : events) {
    // The completion event carries only the model type, so reading a message from it has to be
    // avoided.
    if (event.name == "model-download-status") messages.push_back(event.payload["message"]);
  }
  // One update per written chunk between "准备下载" and "已完成".
  ASSERT_GE(messages.size(), 7u);
  // The two messages at the start and the four at the end are fixed. The number between them may
  // vary, because pieces can arrive joined together.
  EXPECT_EQ(std::vector<std::string>(messages.begin(), messages.begin() + 2),
            (std::vector<std::string>{"正在检查模型…", "准备下载 model.onnx"}));
  EXPECT_EQ(std::vector<std::string>(messages.end() - 4, messages.end()),
            (std::vector<std::string>{"正在下载 model.onnx (100.0%)", "已完成 model.onnx", "正在校验文件完整性…",
                                      "模型已准备就绪"}));
  // Covers what lies between the fixed ends. With nine messages these are indexes 2, 3 and 4;
  // indexes 5 to 8 were compared above.
  for (std::size_t i = 2; i + 4 < messages.size(); ++i) EXPECT_TRUE(messages[i].starts_with("正在下载 model.onnx ("));
  EXPECT_EQ(events.back().name, "model-download-completed");
  EXPECT_EQ(events.back().payload, nlohmann::json::parse(R"({"modelType":"sensevoice-small"})"));
  EXPECT_EQ(models_.download_state->state.stage, "completed");
  EXPECT_EQ(test::read_file(folder() / "model.onnx"), model_);
  EXPECT_TRUE(std::filesystem::exists(folder() / "config.yaml"));
  EXPECT_FALSE(std::filesystem::exists(temporary()));

  const auto requests = gets();
  // A second GET would mean that a clean transfer had been retried.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].target.starts_with(std::string(kModelRoute) + "?auth_key=")) << requests[0].target;
  EXPECT_EQ(requests[0].header("Referer"), server_.url("/"));
  EXPECT_TRUE(requests[0].header("User-Agent").starts_with("OrvaneDesktop/0.2 (+"));
  // An absent header reads as an empty string: a download from byte 0 sends no Range.
  EXPECT_EQ(requests[0].header("Range"), "");

  auto stream = block_on(runtime_, [this]() {
    return load_local_recognizer(*models_.state, new_local_asr_request("en", "sensevoice-small"));
  });
  EXPECT_TRUE(stream) << "the downloaded model opens";
}

TEST_F(ModelDownloadTest, PausesAndResumesFromThePartialFile) {
  serve_size(model_.size());
  const auto pieces = split(model_, 4);
  auto held = test::HttpReply::chunked(pieces);
  // The server sends the first of the four pieces and then waits for release(), which stops the
  // transfer at about 25 percent.
  held.hold_at = 1;
  server_.on("GET", kModelRoute, held);
  const std::string rest = model_.substr(pieces[0].size());
  // Replies on one route are used in the order they were added, so this one answers the resumed
  // request. Content-Range counts from zero and includes its last byte: with 1000 bytes and a
  // first piece of 250 it reads "bytes 250-999/1000".
  server_.on("GET", kModelRoute,
             with_header(test::HttpReply::text(rest, 206), "Content-Range",
                         "bytes " + std::to_string(pieces[0].size()) + "-" + std::to_string(model_.size() - 1) + "/" +
                             std::to_string(model_.size())));

  auto task = runtime_.spawn(model_download_task(models_.state->manager, "sensevoice-small", std::nullopt,
                                                 std::nullopt));
  // Pausing earlier could stop the download before the first piece is on disk, and the partial
  // file would not match.
  ASSERT_TRUE(models_.events.wait_until([](const auto& events) {
    return !events.empty() && events.back().payload["message"] == "正在下载 model.onnx (25.0%)";
  }));
  // The pause has to be set before the server is released. In the other order the remaining pieces
  // could arrive and complete the download first.
  block_on(runtime_, [this]() { return pause_model_download(*models_.state); });
  server_.release();
  // A paused task still joins successfully. Only after the join are the state and the partial file
  // settled enough to compare.
  ASSERT_TRUE(std::move(task).join());
  EXPECT_EQ(models_.download_state->state.stage, "paused");
  EXPECT_NEAR(models_.download_state->state.progress, 25.0f, 0.01f) << "the last progress stays";
  EXPECT_EQ(test::read_file(partial()), pieces[0]) << "every chunk before the pause, nothing after";

  ASSERT_TRUE(prepare());
  EXPECT_EQ(test::read_file(folder() / "model.onnx"), model_);
  const auto requests = gets();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].header("Range"), "bytes=" + std::to_string(pieces[0].size()) + "-");
}

TEST_F(ModelDownloadTest, StartsOverWhenTheServerRefusesIgnoresOrMisplacesTheRange) {
  struct Case {
    const char* name;
    test::HttpReply first;
  };
  // The request asks for bytes from 27 on, while this header says the body starts at 0. Appending
  // it would put the bytes in the wrong place.
  const std::string wrong_range = "bytes 0-99/" + std::to_string(model_.size());
  const Case cases[] = {
      {"416", test::HttpReply::text("", 416)},
      {"200 to a range request", test::HttpReply::text(model_)},
      {"wrong Content-Range", with_header(test::HttpReply::text(model_.substr(0, 100), 206), "Content-Range",
                                          wrong_range)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the model that the previous case installed, so the comparison below can pass only
    // with bytes from this case.
    std::filesystem::remove_all(folder());
    write_file(temporary() / "tokens.json", "[\"<unk>\"]");
    write_file(partial(), "stale bytes of another file");
    // A new server gives each case its own replies and request list. It is gone after the
    // iteration while the settings still name it, so a later download needs use_server again.
    test::HttpTestServer server;
    use_server(server);
    server.on("GET", kModelRoute, c.first);
    server.on("GET", kModelRoute, test::HttpReply::text(model_));
    auto ready = prepare();
    ASSERT_TRUE(ready) << ready.error().message;
    EXPECT_EQ(test::read_file(folder() / "model.onnx"), model_);
    const auto requests = gets_of(server);
    ASSERT_FALSE(requests.empty());
    // The stale partial file is 27 bytes long, so the first request tries to continue after it.
    EXPECT_EQ(requests[0].header("Range"), "bytes=27-");
    // The plain 200 reply already holds the whole file and may need no second request. When there
    // is one, it must not ask for a range again.
    if (requests.size() > 1) {
      EXPECT_EQ(requests[1].header("Range"), "") << "from byte 0";
    }
  }
}

TEST_F(ModelDownloadTest, GivesUpAfterTheLastAttempt) {
  auto failed = prepare();  // no size and 404 everywhere: five attempts
  ASSERT_FALSE(failed);
  // The returned error is that of the attempt itself. The state below holds the same text behind
  // the prefix meant for the user.
  EXPECT_EQ(failed.error().message, "model.onnx download failed: HTTP 404 Not Found");
  EXPECT_EQ(gets().size(), 5u);
  EXPECT_EQ(models_.download_state->state.stage, "error");
  EXPECT_EQ(models_.download_state->state.message, "模型下载失败: model.onnx download failed: HTTP 404 Not Found");
  EXPECT_TRUE(std::filesystem::exists(temporary())) << "kept for the next run";
}

TEST_F(ModelDownloadTest, RetriesATooSlowBodyFromWhereItStopped) {
  serve_size(2000000);  // three attempts for a large file
  // The body sends one byte every 300 ms and lasts about 1.5 seconds, so the one-second window
  // ends first, with a few bytes received against the required 1,000,000.
  models_.manager().download_settings.tuning.speed_window = std::chrono::seconds(1);
  models_.manager().download_settings.tuning.min_bytes_per_second = 1000000;
  // The single reply is used again for every attempt, so all three are too slow.
  server_.on("GET", kModelRoute, test::HttpReply::chunked({"a", "b", "c", "d", "e", "f"}, std::chrono::milliseconds(300)));
  auto failed = prepare();
  ASSERT_FALSE(failed);
  // The measured speed in the middle of the message differs between runs, so only the text around
  // it is compared.
  EXPECT_TRUE(failed.error().message.starts_with("Download too slow (")) << failed.error().message;
  EXPECT_TRUE(failed.error().message.ends_with(" KB/s), will retry"));
  const auto requests = gets();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_NE(requests[1].header("Range"), "") << "the next attempt resumes";
}

// A body longer than the file's known size is stopped at that size, not
// written to its end (an endless one would fill the disk).
TEST_F(ModelDownloadTest, ABodyLongerThanTheFileIsStoppedAtItsSize) {
  serve_size(100);
  // The server offers 5000 bytes. The first piece reaches the known 100 exactly, which is not yet
  // too long; the second brings the count to 200, and there the transfer stops. The pauses keep
  // the pieces apart so that the count is predictable.
  server_.on("GET", kModelRoute,
             test::HttpReply::chunked(std::vector<std::string>(50, std::string(100, '\0')), std::chrono::milliseconds(5)));
  auto failed = prepare();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message,
            "File model.onnx downloaded but size mismatch (expected: 100 bytes, actual: 200 bytes), auto-deleted, "
            "please retry");
  // A partial file that is already too long cannot be continued, so it must not be left for the
  // next run.
  EXPECT_FALSE(std::filesystem::exists(partial()));
}

// A download that cannot make a complete model (here a build without the
// token table) fails its check before the old model folder is touched.
TEST_F(ModelDownloadTest, AnIncompleteDownloadLeavesTheOldModelFolder) {
  serve_size(model_.size());
  server_.on("GET", kModelRoute, test::HttpReply::text(model_));
  // Takes away the vocabulary that SetUp put there. The old folder has a tokens.json, but the
  // check looks only at the new files and does not borrow it.
  std::filesystem::remove(temporary() / "tokens.json");
  write_file(folder() / "tokens.json", "old vocabulary");
  auto failed = prepare();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "Missing required file: tokens.json");
  EXPECT_EQ(test::read_file(folder() / "tokens.json"), "old vocabulary");
}

// The server gives no size (its size request fails) and the body no length:
// what arrived must load as the model before it replaces the old one.
TEST_F(ModelDownloadTest, ABodyOfUnknownLengthMustLoadAsTheModel) {
  struct Case {
    const char* name;
    std::string body;
    std::string error;  // empty: completes
  };
  const Case cases[] = {
      {"zeros", std::string(4000, '\0'), "Cannot load file model.onnx: Failed to create session: "},
      {"the model", model_, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::HttpTestServer server;
    use_server(server);
    // Without a size the zeros cannot be told from a complete file by their length. Only the
    // attempt to load them shows that they are no model.
    server.on("HEAD", kModelRoute, test::HttpReply::text("", 503));
    server.on("GET", kModelRoute, test::HttpReply::chunked(split(c.body, 4)));
    // Tells the outcomes apart: a failed download must leave this text in place, a good one must
    // replace it.
    write_file(folder() / "model.onnx", "old model");
    // Each case needs the vocabulary in the temporary folder, since a download without it fails as
    // incomplete.
    write_file(temporary() / "tokens.json", test::read_file(test::fixture_path("onnx/sensevoice-small/tokens.json")));
    auto prepared = prepare();
    if (c.error.empty()) {
      ASSERT_TRUE(prepared) << prepared.error().message;
      EXPECT_EQ(test::read_file(folder() / "model.onnx"), model_);
    } else {
      ASSERT_FALSE(prepared);
      // Only the start is compared, because the rest of the message comes from the library that
      // opens the model.
      EXPECT_TRUE(prepared.error().message.starts_with(c.error)) << prepared.error().message;
      EXPECT_EQ(test::read_file(folder() / "model.onnx"), "old model");
    }
  }
}

TEST_F(ModelDownloadTest, CancelRemovesTheTemporaryFolder) {
  serve_size(model_.size());
  auto held = test::HttpReply::chunked(split(model_, 4));
  held.hold_at = 1;
  server_.on("GET", kModelRoute, held);
  auto task = runtime_.spawn(model_download_task(models_.state->manager, "sensevoice-small", std::nullopt,
                                                 std::nullopt));
  // Waits until the first quarter is written, so the cancel meets a transfer in progress. The
  // template keyword is needed because the event type depends on the lambda's auto parameter.
  ASSERT_TRUE(models_.events.wait_until([](const auto& events) {
    return !events.empty() && events.back().payload["stage"] == "downloading" &&
           events.back().payload["progress"].template get<double>() > 20.0;
  }));
  // While a download runs, cancel only leaves a request. The flow resets the state and removes the
  // folder, so both are checked after the join.
  auto cancelled = block_on(runtime_, [this]() { return cancel_model_download(*models_.state, std::nullopt); });
  EXPECT_TRUE(cancelled);
  server_.release();
  ASSERT_TRUE(std::move(task).join());
  EXPECT_EQ(models_.download_state->state.stage, "idle");
  EXPECT_EQ(models_.download_state->state.progress, 0.0f);
  EXPECT_FALSE(std::filesystem::exists(temporary()));
  EXPECT_EQ(models_.events.names().back(), "model-download-status") << "no completion event";
}

TEST_F(ModelDownloadTest, RefusesToStartWithoutDiskSpaceOrConfiguration) {
  models_.manager().download_settings.free_space = [](const std::filesystem::path&) {
    // 1,400,000,000 bytes are about 1.30 GiB and must already count as too little.
    return std::optional<std::uint64_t>(1400000000);
  };
  EXPECT_EQ(prepare().error().message, "磁盘空间不足：需要至少 1.4 GB，请清理磁盘空间后重试");
  // The free space is still too small here, yet the error changes, so the configuration is checked
  // before the disk.
  models_.manager().download_settings.signing_key.clear();
  EXPECT_EQ(prepare().error().message, "Model download is not configured in this build");
  // Both refusals come before any network use; not even the size was requested.
  EXPECT_TRUE(server_.requests().empty());
}

}  // namespace
}  // namespace orvane::asr::local
