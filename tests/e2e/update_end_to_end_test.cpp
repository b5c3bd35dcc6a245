// An update as an installed user meets it: the real executable's release
// package (scripts/package) unpacked under a private data folder and started
// with the desktop ("--autostart"); the update server, over TLS, offers a
// newer signed package made by the same script, and the pages check and
// install it. The process becomes the new version with the same arguments,
// which becomes current once it has started; when the new version cannot
// run, or dies before its back end is ready, the previous one stays current.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/base64.h"
#include "e2e/dictation_desktop.h"
#include "support/desktop/page_controls.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/http_test_server.h"
#include "support/minisign_signer.h"
#include "support/tls_front.h"
#include "support/ws_test_server.h"

extern char** environ;

namespace orvane {
namespace update_end_to_end_test {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string first_line(const fs::path& path) {
  std::string text = test::read_file(path);
  return text.substr(0, text.find('\n'));
}

// The one folder of a package: its name without ".tar.gz".
std::string folder_of(const fs::path& package) {
  const std::string name = package.filename().string();
  return name.substr(0, name.size() - std::string_view(".tar.gz").size());
}

// The running process's arguments, program first.
std::vector<std::string> command_line(pid_t pid) {
  const std::string text = test::read_file("/proc/" + std::to_string(pid) + "/cmdline");
  std::vector<std::string> arguments;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\0', at);
    arguments.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return arguments;
}

// scripts/package's output for this build, into `folder` and signed with
// `signer`'s key; `update_service` is the file it installs as the release's
// update server.
fs::path make_package(const fs::path& folder, const fs::path& update_service, const test::MinisignSigner& signer,
                      bool next) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) env.emplace_back(*entry);
  env.push_back("ORVANE_PACKAGE_DIR=" + folder.string());
  env.push_back("ORVANE_PACKAGE_UPDATE_SERVICE=" + update_service.string());
  env.push_back("ORVANE_SIGNING_KEY=" + signer.secret_key_file().string());
  std::vector<std::string> argv{std::string(ORVANE_SOURCE_DIR) + "/scripts/package", ORVANE_BUILD_DIR};
  if (next) argv.push_back("--next-version");
  const auto made = test::run_child(argv, {}, env);
  EXPECT_EQ(made.exit_code, 0) << made.out << made.err;
  std::string path = made.out;
  while (!path.empty() && path.back() == '\n') path.pop_back();
  return path;
}

// The update server over TLS and the two packages that name it, this
// build's and the next version's. Making a package takes seconds, so the
// suite's tests share them; each scripts the server afresh.
struct UpdateSource {
  UpdateSource() {
    const nlohmann::json service = {
        {"base_url", front.url()}, {"public_key", signer.public_key()}, {"ca_file", certificates.ca_file().string()}};
    const fs::path service_file = packages / "update-service.json";
    std::ofstream(service_file) << service.dump();
    running = make_package(packages.path(), service_file, signer, false);
    next = make_package(packages.path(), service_file, signer, true);
  }

  test::TestCertificates certificates;
  test::HttpTestServer server;
  test::TlsFront front{certificates, server.port()};
  test::MinisignSigner signer;
  test::TempDir packages;
  fs::path running;
  fs::path next;
};

struct UpdateEndToEnd : test::DictationDesktop {
  static void SetUpTestSuite() { source = std::make_unique<UpdateSource>(); }
  static void TearDownTestSuite() { source.reset(); }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(prepare(test::kHeldRightAltConfig));
    source->server.clear_routes();
    running_version = first_line(fs::path(ORVANE_BUILD_DIR) / "src" / "VERSION");
    next_version = first_line(fs::path(ORVANE_BUILD_DIR) / "src" / "NEXT_VERSION");
  }

  // Every start's environment, with the probe of the page's buttons the test clicks.
  std::vector<std::string> app_environment() const {
    std::vector<std::string> env = environment();
    test::watch_page_controls(env, home.path());
    return env;
  }

  fs::path data_root() const { return home / "data" / "orvane"; }
  fs::path version_dir(const std::string& version) const { return data_root() / "versions" / version; }

  // The first install: the package unpacked as versions/<version> and made current.
  void install(const fs::path& package, const std::string& version) {
    fs::create_directories(data_root() / "versions");
    const auto unpacked = test::run_child({"/bin/tar", "-C", (data_root() / "versions").string(), "-xzf", package.string()});
    ASSERT_EQ(unpacked.exit_code, 0) << unpacked.err;
    fs::rename(data_root() / "versions" / folder_of(package), version_dir(version));
    fs::create_directory_symlink(fs::path("versions") / version, data_root() / "current");
  }

  // The manifest of the latest channel offering `package` with its signature
  // (the minisign file in Base64), and the package.
  void offer(const fs::path& package, const std::string& version, const std::string& signature) {
    const nlohmann::json entry = {{"url", source->front.url("/" + package.filename().string())},
                                  {"signature", signature}};
    const nlohmann::json manifest = {{"version", version},
                                     {"notes", "修复"},
                                     {"pub_date", "2026-12-01T08:00:00+08:00"},
                                     {"platforms", {{"linux-x86_64-tarball", entry}}}};
    source->server.on("GET", "/linux/latest.json", test::HttpReply::json(manifest.dump()));
    source->server.on("GET", "/" + package.filename().string(), test::HttpReply::text(test::read_file(package)));
  }

  // Unpacks `package`, lets `alter` change its program, packs it again under
  // the same name in a folder of this test's, signs it and offers it.
  void repackage(const fs::path& package, const std::function<void(const fs::path& program)>& alter) {
    const fs::path unpacked = altered / "unpacked";
    fs::create_directories(unpacked);
    ASSERT_EQ(test::run_child({"/bin/tar", "-C", unpacked.string(), "-xzf", package.string()}).exit_code, 0);
    const std::string folder = folder_of(package);
    alter(unpacked / folder / "bin" / "orvane");
    const fs::path repacked = altered / package.filename();
    ASSERT_EQ(test::run_child({"/bin/tar", "-C", unpacked.string(), "--owner=0", "--group=0", "-czf", repacked.string(), folder})
                  .exit_code,
              0);
    offer(repacked, next_version, source->signer.sign(repacked, false, folder));
  }

  inline static std::unique_ptr<UpdateSource> source;
  test::TempDir altered;
  std::string running_version;
  std::string next_version;
};

// The first start walks the onboarding; its window gaining focus checks for
// updates, and the toast leads to the about page's dialog, whose "update now"
// installs. Each button is clicked once the page has drawn it and it can
// take the click: one before that lands on the page beneath.
void update_through_the_pages(test::RunningChild& app, const std::string& version) {
  ASSERT_NO_FATAL_FAILURE(test::finish_onboarding(app));
  ASSERT_TRUE(app.wait_for_output("[App] New version " + version + " available", 60s)) << app.output();
  const auto click = [&](const std::string& name) {
    const auto control = test::wait_for_control(app, name);
    ASSERT_TRUE(control) << name << " never showed\n" << app.output();
    test::xdotool("search --onlyvisible --name '^Orvane$' mousemove --window %1 " +
                  std::to_string(control->area.x + control->area.width / 2) + " " +
                  std::to_string(control->area.y + control->area.height / 2) + " click 1");
  };
  ASSERT_NO_FATAL_FAILURE(click("update-toast-go"));
  ASSERT_TRUE(app.wait_for_output("[About] Update dialog shown: v" + version, 60s)) << app.output();
  ASSERT_NO_FATAL_FAILURE(click("update-now"));
  ASSERT_TRUE(app.wait_for_output("[Updater] Starting update download: v" + version, 60s)) << app.output();
}

TEST_F(UpdateEndToEnd, TheInstalledReleaseChecksInstallsAndBecomesTheNewVersion) {
  ASSERT_NO_FATAL_FAILURE(install(source->running, running_version));
  offer(source->next, next_version, core::base64_encode(test::read_file(source->next.string() + ".minisig")));

  const fs::path started_as = data_root() / "current" / "bin" / "orvane";
  test::RunningChild app({started_as.string(), "--autostart"}, app_environment());
  ASSERT_TRUE(app.wait_for_output("[App] Orvane v" + running_version, 60s)) << app.output();
  ASSERT_NO_FATAL_FAILURE(update_through_the_pages(app, next_version));
  ASSERT_TRUE(app.wait_for_output("[App] Orvane v" + next_version, 60s)) << app.output();

  EXPECT_EQ(command_line(app.pid()), (std::vector<std::string>{version_dir(next_version) / "bin" / "orvane", "--autostart"}));
  ASSERT_TRUE(app.wait_for_output("[Updater] v" + next_version + " started; it is now the current version", 60s))
      << app.output();
  EXPECT_EQ(fs::read_symlink(data_root() / "current"), fs::path("versions") / next_version);
  EXPECT_EQ(first_line(version_dir(running_version) / "VERSION"), running_version);
  EXPECT_TRUE(fs::is_regular_file(version_dir(running_version) / "bin" / "orvane"));
  // The new version registers its link handler through "current", as the old one did.
  const fs::path handler = home / "data" / "applications" / "com.orvane.voice-typing.desktop";
  EXPECT_TRUE(test::eventually([&] { return test::read_file(handler).find("Exec=" + started_as.string() + " %u") != std::string::npos; }))
      << test::read_file(handler);
  EXPECT_EQ(app.stop(SIGTERM, 30s), 0) << app.output();
}

TEST_F(UpdateEndToEnd, WhenTheNewVersionCannotRunThePreviousOneStartsAgain) {
  ASSERT_NO_FATAL_FAILURE(install(source->running, running_version));
  // The newer package with its program left without the right to run.
  ASSERT_NO_FATAL_FAILURE(repackage(source->next, [](const fs::path& program) {
    fs::permissions(program, fs::perms::owner_read | fs::perms::owner_write);
  }));

  test::RunningChild app({(data_root() / "current" / "bin" / "orvane").string(), "--autostart"}, app_environment());
  ASSERT_TRUE(app.wait_for_output("[App] Orvane v" + running_version, 60s)) << app.output();
  ASSERT_NO_FATAL_FAILURE(update_through_the_pages(app, next_version));
  ASSERT_TRUE(app.wait_for_output("[App] Orvane v" + running_version, 2, 60s)) << app.output();

  EXPECT_NE(app.output().find("[Updater] Cannot start v" + next_version), std::string::npos) << app.output();
  EXPECT_TRUE(app.wait_for_output("[Updater] v" + next_version + " did not start properly; staying on v" + running_version, 60s))
      << app.output();
  EXPECT_EQ(command_line(app.pid()), (std::vector<std::string>{version_dir(running_version) / "bin" / "orvane", "--autostart"}));
  EXPECT_EQ(fs::read_symlink(data_root() / "current"), fs::path("versions") / running_version);
  EXPECT_EQ(app.stop(SIGTERM, 30s), 0) << app.output();
}

// A release whose program starts and exits at once: it never becomes
// current, and the next launch runs the previous version, which says so once.
TEST_F(UpdateEndToEnd, ANewVersionThatDiesAtItsStartIsRolledBackOnTheNextLaunch) {
  ASSERT_NO_FATAL_FAILURE(install(source->running, running_version));
  ASSERT_NO_FATAL_FAILURE(repackage(source->next, [](const fs::path& program) {
    std::ofstream(program, std::ios::trunc) << "#!/bin/sh\nexit 3\n";
  }));

  const fs::path launcher = data_root() / "current" / "bin" / "orvane";
  {
    test::RunningChild app({launcher.string(), "--autostart"}, app_environment());
    ASSERT_TRUE(app.wait_for_output("[App] Orvane v" + running_version, 60s)) << app.output();
    ASSERT_NO_FATAL_FAILURE(update_through_the_pages(app, next_version));
    ASSERT_TRUE(app.wait_for_output("[Updater] Starting v" + next_version, 60s)) << app.output();
    EXPECT_EQ(app.stop(0, 60s), 3) << app.output();  // signal 0: only waits for the exit
  }
  EXPECT_EQ(fs::read_symlink(data_root() / "current"), fs::path("versions") / running_version);

  const std::string stayed = "[Updater] v" + next_version + " did not start properly; staying on v" + running_version;
  test::RunningChild next_launch({launcher.string(), "--autostart"}, app_environment());
  ASSERT_TRUE(next_launch.wait_for_output(stayed, 60s)) << next_launch.output();
  EXPECT_EQ(next_launch.stop(SIGTERM, 30s), 0) << next_launch.output();

  test::RunningChild third({launcher.string(), "--autostart"}, app_environment());
  ASSERT_TRUE(third.wait_for_output("[App] Orvane v" + running_version, 60s)) << third.output();
  EXPECT_EQ(third.stop(SIGTERM, 30s), 0) << third.output();
  EXPECT_EQ(third.output().find("did not start properly"), std::string::npos) << third.output();
}

}  // namespace update_end_to_end_test
}  // namespace orvane
