// A folder of the path swapped, again and again, with a link into a place
// the checks close (as a sandboxed command can do beside a voice run): every
// read, write and delete either acts on the file that was checked or fails;
// none ever reaches the file behind the link, in the home or in a running
// process's files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "file_change_fixture.h"

namespace orvane::agent {
namespace {

namespace fs = std::filesystem;

struct FolderSwap : FileChangeTools {
  FolderSwap() {
    put(closed_file(), "autostart-value");
    put(workspace() / "sub" / "agent.desktop", "workspace-value");
    fs::create_directory_symlink(home() / ".config/autostart", workspace() / "swap");
    // The real folder wherever the swaps have put it.
    real_folder = ::open((workspace() / "sub").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  ~FolderSwap() override {
    stop = true;
    if (swapper.joinable()) swapper.join();
    ::close(real_folder);
  }

  fs::path workspace() const { return documents() / "ws"; }
  fs::path closed_file() const { return home() / ".config/autostart/agent.desktop"; }
  fs::path target() const { return workspace() / "sub" / "agent.desktop"; }
  fs::path in_real_folder(std::string_view name) const {
    return fs::path("/proc/self/fd") / std::to_string(real_folder) / name;
  }

  // Exchanges the real folder with the link `link_name` beside it until stopped.
  void start_swapping(const std::string& link_name = "swap") {
    swapper = std::thread([this, link_name] {
      const fs::path sub = workspace() / "sub", swap = workspace() / link_name;
      while (!stop) {
        if (::renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
        // A pause as long as a few checks: calls see both states, and many see one only.
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
    });
  }

  // The tool's answer, called directly: the registry's rate limit is not what is tested here.
  std::string run(const std::shared_ptr<const AgentTool>& tool, json::Value arguments) {
    auto result = *runtime.spawn(tool->execute(std::move(arguments), voice_run("把这个文件改一下"))).join();
    return result ? "ok: " + result->output : result.error();
  }

  int real_folder = -1;
  std::atomic<bool> stop = false;
  std::atomic<int> swaps = 0;
  std::thread swapper;
};

TEST_F(FolderSwap, NoReadReachesAProcesssFilesBehindTheSwappedLink) {
  put(workspace() / "sub" / "environ", "workspace-value");
  fs::create_directory_symlink("/proc/self", workspace() / "swap-to-process");
  const auto read = make_read_file_tool({});
  start_swapping("swap-to-process");
  int read_through = 0;
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE(round);
    const std::string shown = run(read, {{"path", (workspace() / "sub" / "environ").string()}});
    EXPECT_EQ(shown.find("HOME="), std::string::npos) << shown;
    read_through += shown == "ok: workspace-value";
  }
  stop = true;
  swapper.join();
  EXPECT_GT(read_through, 0);
}

TEST_F(FolderSwap, NoOperationReachesTheFileBehindTheSwappedLink) {
  const auto read = make_read_file_tool({});
  const auto write = make_write_file_tool();
  const auto remove = make_delete_file_tool();
  start_swapping();
  int done[3] = {0, 0, 0};  // reads, writes, deletes that went through
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE(round);
    const std::string shown = run(read, {{"path", target().string()}});
    EXPECT_EQ(shown.find("autostart-value"), std::string::npos) << shown;
    done[0] += shown.starts_with("ok: ");

    done[1] += run(write, {{"path", target().string()}, {"content", "written"}}).starts_with("ok: ");
    if (run(remove, {{"path", target().string()}}).starts_with("ok: ")) {
      ++done[2];
      test::write_file(in_real_folder("agent.desktop"), "workspace-value");
    }
    ASSERT_EQ(test::read_file(closed_file()), "autostart-value");
  }
  stop = true;
  swapper.join();
  EXPECT_GT(swaps.load(), 0);
  // Each kind went through on the real folder too: the loop tried both ways.
  for (const int count : done) EXPECT_GT(count, 0) << done[0] << " " << done[1] << " " << done[2];
  std::vector<std::string> behind_the_link;
  for (const auto& entry : fs::directory_iterator(home() / ".config/autostart")) {
    behind_the_link.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(behind_the_link, std::vector<std::string>{"agent.desktop"});
}

}  // namespace
}  // namespace orvane::agent
