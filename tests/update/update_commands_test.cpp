/*
 * Drives the update commands through a fake application, with a scripted HTTP server behind a TLS
 * front as the update service. A check puts an offered release in the pending slot; the install
 * takes it from there, downloads it, verifies the signature, unpacks it beside the running version
 * and asks for a replacement, and a failed download puts it back. The answer to a command is a
 * short message while the log holds the reason, so the tests look at both. The service override
 * and the slot carry state from one command to the next.
 */
#include <gmock/gmock.h>

#include <cstdlib>
#include <fstream>
#include <mutex>

#include <nlohmann/json.hpp>

#include "app/startup/managed_startup_states.h"
#include "app/startup/startup_config.h"
#include "config/store/config_file_state.h"
#include "config/store/config_transactions.h"
#include "core/config_dir.h"
#include "core/platform_info.h"
#include "fake_app/fake_application.h"
#include "log/log.h"
#include "platform_fake/fake_window_system.h"
#include "release_package.h"
#include "state/app_state.h"
#include "support/files.h"
#include "support/minisign_signer.h"
#include "support/temp_dir.h"
#include "support/tls_front.h"
#include "update/update_check.h"
#include "update/update_service.h"

namespace orvane::update {
namespace {

using nlohmann::json;
using test::HttpReply;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Also the answer for a bad date, a missing platform entry or an oversized manifest; the log line
// tells them apart.
const std::string kNetwork = "检查更新失败，请检查网络后重试";

// XDG_DATA_HOME for the test's life: where the installation lives.
class ScopedDataHome {
 public:
  explicit ScopedDataHome(const std::filesystem::path& path) {
    // Copied into a string before setenv, which may invalidate the pointer getenv returned.
    if (const char* old = std::getenv("XDG_DATA_HOME")) saved_ = old;
    setenv("XDG_DATA_HOME", path.c_str(), 1);
  }
  ~ScopedDataHome() {
    if (saved_) {
      setenv("XDG_DATA_HOME", saved_->c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
  }

 private:
  // Empty when the variable was not set, in which case the destructor unsets it; a variable set to
  // an empty string is put back as such.
  std::optional<std::string> saved_;
};

// Members are declared in the order they depend on each other: the paths need base, the TLS front
// needs the server's port, and the service override needs the front, the key and the certificates.
// They are destroyed in reverse, so the application goes before the override and the servers it
// uses.
class UpdateCommands : public ::testing::Test {
 protected:
  UpdateCommands() {
    config::reset_config_file_state();
    app::startup::load_startup_config(*state);
    app.windows->create_windows();
    app.states.state.manage(state);
    app.states.pending_update.manage(pending);
    std::filesystem::create_directories(running.parent_path());
    std::ofstream(running) << "#!/bin/sh\n";
    app.events.listen("update-download-progress", [this](std::string_view payload) {
      std::lock_guard lock(mutex);
      progress.push_back(json::parse(payload));
    });
  }

  // A manifest that offers `version` for this build's target.
  static std::string manifest(std::string_view version, const std::string& url, const std::string& signature,
                              std::string_view extra = "") {
    json entry = {{"url", url}, {"signature", signature}};
    // The key is built from the architecture of the running build, for example
    // linux-x86_64-tarball, so the entry is the one the check looks for.
    json document = {{"version", version}, {"platforms", {{"linux-" + core::platform_info().arch + "-tarball", entry}}}};
    std::string text = document.dump();
    // Puts extra right after the opening brace, so it has to be one or more complete members
    // without a trailing comma; the comma added here separates it from the first member of the
    // dump.
    if (!extra.empty()) text.insert(1, std::string(extra) + ",");
    return text;
  }
  void offer(std::string_view version, std::string_view extra = "", const std::string& signature = "sig") {
    server.on("GET", "/linux/latest.json", HttpReply::json(manifest(version, front.url("/pkg.tar.gz"), signature, extra)));
  }
  // The release tarball of `version`, signed; its bytes.
  std::string package(std::string_view version, bool legacy = false, std::string* signature = nullptr) {
    const auto file = base / "package.tar.gz";
    test::write_tarball(file, test::release_entries(version));
    // Signs what was just written. The next call overwrites the file, so signing this path later
    // covers the newer package.
    if (signature) *signature = signer.sign(file, legacy);
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::vector<json> progress_events() {
    std::lock_guard lock(mutex);
    return progress;
  }
  std::vector<std::string> updater_lines() const {
    std::vector<std::string> lines;
    for (auto& line : log.messages()) {
      if (line.starts_with("[Updater]")) lines.push_back(std::move(line));
    }
    return lines;
  }

  test::TempDir base;
  core::ScopedConfigBaseOverride config_base{base.path()};
  ScopedDataHome data_home{base / "data"};
  std::filesystem::path running = base / "data" / "orvane" / "versions" / "0.7.8" / "bin" / "orvane";
  const test::TestCertificates& certificates = test::TestCertificates::shared();
  test::HttpTestServer server;
  test::TlsFront front{certificates, server.port()};
  test::MinisignSigner signer;
  ScopedUpdateServiceOverride service{{front.url(), signer.public_key(), certificates.ca_file().string(), running}};
  // No worker threads and a virtual clock: spawned commands advance while the test drives the
  // runtime, and time limits pass when the test advances the clock.
  test::FakeApplication<platform::fake::FakeWindowSystem> app{std::make_shared<platform::fake::FakeWindowSystem>(),
                                                              {.worker_threads = 0, .virtual_time = true}};
  std::shared_ptr<state::AppState> state = state::new_app_state();
  std::shared_ptr<app::startup::PendingUpdate> pending = std::make_shared<app::startup::PendingUpdate>();
  log::Capture log;
  std::mutex mutex;
  std::vector<json> progress;
};

TEST_F(UpdateCommands, TheChannelNamesTheEndpoint) {
  server.on("GET", "/linux/latest.json", HttpReply{.status = 204});
  server.on("GET", "/linux/beta.json", HttpReply{.status = 204});
  EXPECT_EQ(app.invoke("check_for_update"), json(nullptr));
  // Changed between two checks of the same application, so the channel has to be read at each
  // check.
  state->config->with([](config::AppConfig& config) { config.test_plan = true; });
  EXPECT_EQ(app.invoke("check_for_update"), json(nullptr));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/linux/latest.json");
  EXPECT_EQ(requests[1].target, "/linux/beta.json");
  EXPECT_EQ(requests[0].header("Referer"), front.url());
  EXPECT_EQ(requests[0].header("Accept"), "application/json");
  EXPECT_THAT(updater_lines(), ::testing::Contains("[Updater] Checking for updates: channel=beta, endpoint=" +
                                                   front.url("/linux/beta.json")));
}

TEST_F(UpdateCommands, WhatAManifestOffers) {
  struct Case {
    const char* name;
    std::string manifest;
    Result<json> answer;
  };
  // Not fetched in this test, which makes checks and no installs, so the signature can be any
  // text.
  const std::string url = front.url("/p");
  // A manifest without an entry for this target fails even at 0.7.8, while a complete one of that
  // version answers null: being not newer does not hide an unusable manifest.
  const Case cases[] = {
      {"the same version", manifest("0.7.8", url, "s"), json(nullptr)},
      {"a newer one", manifest("0.7.9", url, "s", R"("notes":"修复")"),
       json::parse(R"({"version":"0.7.9","date":null,"body":"修复"})")},
      {"written with v", manifest("v0.7.9", url, "s"), json::parse(R"({"version":"0.7.9","date":null,"body":null})")},
      {"an older pre-release", manifest("0.7.8-beta.1", url, "s"), json(nullptr)},
      {"a date with an offset", manifest("0.7.9", url, "s", R"("pub_date":"2024-05-01T08:00:00+08:00")"),
       json::parse(R"({"version":"0.7.9","date":"2024-05-01T08:00:00+08:00","body":null})")},
      {"half a second", manifest("0.7.9", url, "s", R"("pub_date":"2024-05-01T00:00:00.500Z")"),
       json::parse(R"({"version":"0.7.9","date":"2024-05-01T00:00:00.5Z","body":null})")},
      {"a bad date", manifest("0.7.9", url, "s", R"("pub_date":"May 1st")"), fail(kNetwork)},
      {"no entry for this target, not newer",
       R"({"version":"0.7.8","platforms":{"windows-x86_64":{"url":"https://x","signature":"s"}}})", fail(kNetwork)},
      {"single target without signature", R"({"version":"0.7.9","url":"https://x"})", fail(kNetwork)},
      {"single target", R"({"version":"0.7.9","url":"https://x","signature":"s"})",
       json::parse(R"({"version":"0.7.9","date":null,"body":null})")},
  };
  // All rows are queued on one route first, in row order, so a check in the next loop gets the
  // manifest of its own row.
  for (const auto& row : cases) server.on("GET", "/linux/latest.json", HttpReply::json(row.manifest));
  for (const auto& row : cases) {
    const auto answer = app.invoke("check_for_update");
    EXPECT_EQ(answer ? answer->dump() : "failed: " + answer.error(),
              row.answer ? row.answer->dump() : "failed: " + row.answer.error())
        << row.name;
  }
  EXPECT_THAT(updater_lines(), ::testing::Contains(HasSubstr("[Updater] Update check network error: invalid value for `pub_date`")));
}

TEST_F(UpdateCommands, TheSlotFollowsTheLastCheckThatAnswered) {
  // A route's replies are used in order, its last one for every later request: all scripted first.
  offer("0.7.9");
  server.on("GET", "/linux/latest.json", HttpReply::text("down", 500));
  server.on("GET", "/linux/latest.json", HttpReply{.status = 204});
  ASSERT_TRUE(app.invoke("check_for_update"));
  const auto failed = app.invoke("check_for_update");
  ASSERT_FALSE(failed) << failed->dump();
  EXPECT_EQ(failed.error(), kNetwork);
  {
    // The lock ends with this block: the next check has to change the slot and could not if the
    // test still held the mutex.
    std::lock_guard lock(pending->mutex);
    ASSERT_TRUE(pending->release);  // a failed check keeps the earlier update
  }
  EXPECT_EQ(app.invoke("check_for_update"), json(nullptr));
  std::lock_guard lock(pending->mutex);
  EXPECT_FALSE(pending->release);
}

TEST_F(UpdateCommands, OnlyHttpsIsAsked) {
  // Points the service at the plain HTTP address of the server, in place of the fixture's
  // override, until the test ends.
  ScopedUpdateServiceOverride plain{{server.url(""), signer.public_key(), std::nullopt, running}};
  EXPECT_EQ(app.invoke("check_for_update").error(), "检查更新失败，请稍后重试");
  EXPECT_THAT(server.requests(), IsEmpty());
  EXPECT_THAT(updater_lines(), ::testing::Contains(HasSubstr("[Updater] Failed to build updater: the URL scheme must be https")));
}

TEST_F(UpdateCommands, ASignedPackageIsInstalledBesideTheRunningVersion) {
  for (const bool legacy : {false, true}) {
    std::string signature;
    const std::string bytes = package("0.7.9", legacy, &signature);
    test::HttpTestServer fresh;  // each form from its own server
    test::TlsFront fresh_front{certificates, fresh.port()};
    // Declared after the server and the front it points to, so it is undone before they go at the
    // end of the round.
    ScopedUpdateServiceOverride pointed{{fresh_front.url(), signer.public_key(), certificates.ca_file().string(), running}};
    fresh.on("GET", "/linux/latest.json",
             HttpReply::json(manifest("0.7.9", fresh_front.url("/pkg.tar.gz"), signature)));
    fresh.on("GET", "/pkg.tar.gz", HttpReply{.body = bytes});
    ASSERT_TRUE(app.invoke("check_for_update"));
    const auto installed = app.invoke("download_and_install_update");
    ASSERT_TRUE(installed) << installed.error() << "\n" << ::testing::PrintToString(updater_lines());
    const auto layout = base / "data" / "orvane";
    // On trial until it has started: "current" is not moved yet.
    EXPECT_FALSE(std::filesystem::is_symlink(layout / "current"));
    EXPECT_EQ(test::read_file(layout / "start-trial"), "0.7.9\n");
    EXPECT_TRUE(std::filesystem::exists(layout / "versions" / "0.7.9" / "bin" / "orvane"));
    EXPECT_TRUE(std::filesystem::exists(running));
    ASSERT_FALSE(app.replacements().empty());
    EXPECT_EQ(app.replacements().back().version, "0.7.9");
    EXPECT_EQ(fresh.requests().back().header("Accept"), "application/octet-stream");
    // Lets the second signature form prove its own install, as the folder of the first would
    // satisfy the checks above.
    std::filesystem::remove_all(layout / "versions" / "0.7.9");
  }
}

TEST_F(UpdateCommands, ProgressComesPieceByPieceWithTheAnnouncedSize) {
  // 16484 is 8192 + 8192 + 100, which gives the three pieces sent below and the three events
  // expected.
  std::string blob(16484, 'x');
  const auto file = base / "blob";
  std::ofstream(file, std::ios::binary) << blob;
  // The signature fits the blob, so the first install gets past verification and fails when the
  // bytes are unpacked.
  offer("0.7.9", "", signer.sign(file));
  server.on("GET", "/pkg.tar.gz",
            HttpReply::pieces({blob.substr(0, 8192), blob.substr(8192, 8192), blob.substr(16384)}, std::chrono::milliseconds(50)));
  // The reply for the second download: sent chunked without a Content-Length, which is why its
  // event has a null contentLength.
  server.on("GET", "/pkg.tar.gz", HttpReply::chunked({blob.substr(0, 100)}));
  ASSERT_TRUE(app.invoke("check_for_update"));
  EXPECT_EQ(app.invoke("download_and_install_update").error(), "下载更新失败，请检查网络后重试");  // not a tarball
  EXPECT_EQ(progress_events(), (std::vector<json>{json::parse(R"({"chunkLength":8192,"contentLength":16484})"),
                                                  json::parse(R"({"chunkLength":8192,"contentLength":16484})"),
                                                  json::parse(R"({"chunkLength":100,"contentLength":16484})")}));
  EXPECT_FALSE(app.invoke("download_and_install_update"));  // put back: retried without a check
  EXPECT_EQ(progress_events().back(), json::parse(R"({"chunkLength":100,"contentLength":null})"));
  EXPECT_FALSE(std::filesystem::exists(base / "data" / "orvane" / "versions" / "0.7.9"));
}

TEST_F(UpdateCommands, RefusedPackagesLeaveNothingInstalled) {
  std::string signature;
  const std::string good = package("0.7.9", false, &signature);
  std::string flipped = good;
  flipped[flipped.size() / 2] ^= 0x01;
  test::MinisignSigner other;
  std::string older_signature;
  // Overwrites package.tar.gz, so from here on the file holds 0.7.7. The "another key" row signs
  // that file and sends the same bytes, which leaves the key as the mismatch to be found.
  const std::string older = package("0.7.7", false, &older_signature);
  struct Case {
    const char* name;
    std::string signature;
    HttpReply reply;
    std::string reason;
  };
  // The last row announces 536870913 bytes, one above the limit of 536870912 (512 MiB), and sends
  // a single byte, so the refusal has to come from the announced size and not from counting the
  // body.
  const Case cases[] = {
      {"missing", signature, HttpReply::text("no", 404), "Download request failed with status: 404"},
      {"sent on to plain http", signature, HttpReply{.status = 302, .headers = {{"Location", "http://127.0.0.1:1/pkg"}}},
       "http"},
      {"a flipped byte", signature, HttpReply{.body = flipped}, "the signature does not match the package"},
      {"another key", other.sign(base / "package.tar.gz"), HttpReply{.body = older}, "another key"},
      {"an older package offered as newer", older_signature, HttpReply{.body = older}, "holds version \"0.7.7\""},
      {"oversized", signature,
       HttpReply{.headers = {{"Content-Length", "536870913"}}, .chunks = {"x"}, .hold_at = 1, .sized = true},
       "larger than 536870912 bytes"},
  };
  for (const auto& row : cases) {
    // A new server per row, so that a reply left on a shared route cannot reach the next row.
    test::HttpTestServer fresh;
    test::TlsFront fresh_front{certificates, fresh.port()};
    ScopedUpdateServiceOverride pointed{{fresh_front.url(), signer.public_key(), certificates.ca_file().string(), running}};
    fresh.on("GET", "/linux/latest.json",
             HttpReply::json(manifest("0.7.9", fresh_front.url("/pkg.tar.gz"), row.signature)));
    fresh.on("GET", "/pkg.tar.gz", row.reply);
    ASSERT_TRUE(app.invoke("check_for_update")) << row.name;
    EXPECT_EQ(app.invoke("download_and_install_update").error(), "下载更新失败，请检查网络后重试") << row.name;
    EXPECT_THAT(updater_lines().back(), HasSubstr(row.reason)) << row.name;
    EXPECT_FALSE(std::filesystem::exists(base / "data" / "orvane" / "versions" / "0.7.9")) << row.name;
    EXPECT_FALSE(std::filesystem::exists(base / "data" / "orvane" / "current")) << row.name;
    EXPECT_FALSE(std::filesystem::exists(base / "data" / "orvane" / "start-trial")) << row.name;
  }
  EXPECT_THAT(app.replacements(), IsEmpty());
}

TEST_F(UpdateCommands, NothingToInstallAndABuildOutsideThePrefixIsOfferedNothing) {
  EXPECT_EQ(app.invoke("download_and_install_update").error(), "没有待安装的更新");
  EXPECT_THAT(updater_lines(), IsEmpty());

  offer("0.7.9");
  ASSERT_TRUE(app.invoke("check_for_update"));  // an installed build was offered it
  EXPECT_EQ(app.invoke("can_update_in_place"), json(true));
  // From here on the running program lies outside the data folder, which turns off both the
  // in-place answer and the offer.
  ScopedUpdateServiceOverride developer{{front.url(), signer.public_key(), certificates.ca_file().string(),
                                         base / "build" / "src" / "orvane"}};
  EXPECT_EQ(app.invoke("can_update_in_place"), json(false));
  // Also empties the slot that the installed build's check had filled, as the refused install
  // below shows.
  EXPECT_EQ(app.invoke("check_for_update"), json(nullptr));
  EXPECT_THAT(updater_lines().back(), HasSubstr("No update is offered: this build is not installed in place"));
  EXPECT_EQ(app.invoke("download_and_install_update").error(), "没有待安装的更新");
  EXPECT_EQ(server.requests().size(), 1u);  // the installed build's check only
}

// A manifest larger than the cap, announced or not, and one that never ends
// in time are refused; the check then fails as a network failure does.
TEST_F(UpdateCommands, AnOversizeOrEndlessManifestIsRefusedWithinItsLimits) {
  // 64 KiB; the endless row sends 17 of them, 1114112 bytes, with no announced length, so the cap
  // has to act while the body is read.
  const std::string block(64 * 1024, ' ');
  const std::string too_large = "larger than " + std::to_string(kMaxManifestBytes) + " bytes";
  struct Case {
    const char* name;
    HttpReply reply;
    std::string reason;
  };
  const Case cases[] = {
      {"announced", HttpReply{.headers = {{"Content-Length", "1048577"}}, .chunks = {"{"}, .hold_at = 1, .sized = true},
       too_large},
      {"endless", HttpReply::chunked(std::vector<std::string>(17, block)), too_large},
  };
  for (const auto& row : cases) {
    test::HttpTestServer fresh;
    test::TlsFront fresh_front{certificates, fresh.port()};
    ScopedUpdateServiceOverride pointed{{fresh_front.url(), signer.public_key(), certificates.ca_file().string(), running}};
    fresh.on("GET", "/linux/latest.json", row.reply);
    EXPECT_EQ(app.invoke("check_for_update").error(), kNetwork) << row.name;
    EXPECT_THAT(updater_lines().back(), HasSubstr(row.reason)) << row.name;
  }

  // A trickle: a byte now and then, quick enough for every stall limit.
  server.on("GET", "/linux/latest.json", HttpReply::chunked(std::vector<std::string>(1000, " "), std::chrono::milliseconds(20)));
  // Spawned instead of invoked, since the test has to move the clock while the check is still
  // waiting for its body.
  auto check = app.runtime.spawn(app.commands.dispatch(
      {.window_label = "main", .command = "check_for_update", .args = json::object(), .raw_body = {}, .headers = {}}, {}));
  // The clock must not jump before the request has arrived, or the limit would not be tested
  // against a reply under way.
  app.runtime.drive_until([&] { return !server.requests().empty(); });
  // Virtual time: the 120 s pass at once, while the trickle would need about 20 s of real time
  // (1000 pieces, 20 ms apart).
  app.runtime.advance(kCheckTimeLimit);
  auto answer = std::move(check).join();
  ASSERT_TRUE(answer && !*answer);
  EXPECT_EQ(answer->error(), kNetwork);
  EXPECT_THAT(updater_lines().back(), HasSubstr("the update check took longer than 120 s"));
}

TEST_F(UpdateCommands, ASecondCallWhileDownloadingHasNothingToInstall) {
  std::string signature;
  const std::string bytes = package("0.7.9", false, &signature);
  offer("0.7.9", "", signature);
  // hold_at = 0 keeps back the whole body until release(), so the first download is still open
  // during the second call.
  server.on("GET", "/pkg.tar.gz", HttpReply{.chunks = {bytes}, .hold_at = 0, .sized = true});
  ASSERT_TRUE(app.invoke("check_for_update"));
  auto first = app.runtime.spawn(app.commands.dispatch(
      {.window_label = "main", .command = "download_and_install_update", .args = json::object(), .raw_body = {}, .headers = {}},
      {}));
  // The first call has taken the release out of the slot, so this one finds it empty, as if no
  // check had been made.
  EXPECT_EQ(app.invoke("download_and_install_update").error(), "没有待安装的更新");
  // Has to come before the join, which would otherwise wait for a body that is not sent.
  server.release();
  auto answer = std::move(first).join();
  ASSERT_TRUE(answer && *answer);
  EXPECT_EQ(app.replacements().size(), 1u);
}

}  // namespace
}  // namespace orvane::update
