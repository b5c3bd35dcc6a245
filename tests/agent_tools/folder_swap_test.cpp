// A folder of the path swapped, again and again, with a link into a place
// the checks close (as a sandboxed command can do beside a voice run): every
// read, write and delete either acts on the file that was checked or fails;
// none ever reaches the file behind the link, in the home or in a running
// process's files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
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
    stop_swapping();
    ::close(real_folder);
  }

  fs::path workspace() const { return documents() / "ws"; }
  fs::path closed_file() const { return home() / ".config/autostart/agent.desktop"; }
  fs::path target() const { return workspace() / "sub" / "agent.desktop"; }
  fs::path in_real_folder(std::string_view name) const {
    return fs::path("/proc/self/fd") / std::to_string(real_folder) / name;
  }

  // Exchanges the real folder with the link `link_name` beside it until
  // stopped; between two exchanges it holds the real folder in place while a
  // quiet round asks it to.
  void start_swapping(const std::string& link_name = "swap") {
    swapper = std::thread([this, link_name] {
      const fs::path sub = workspace() / "sub", swap = workspace() / link_name;
      std::unique_lock lock(state);
      while (!stop) {
        if (hold_real && swaps % 2 == 0) {
          held = true;
          changed.notify_all();
          changed.wait(lock, [&] { return !hold_real || stop; });
          held = false;
          continue;
        }
        lock.unlock();
        const bool exchanged = ::renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE) == 0;
        // A pause as long as a few checks: calls see both states, and many see one only.
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        lock.lock();
        swaps += exchanged;
      }
    });
  }
  void stop_swapping() {
    {
      std::lock_guard lock(state);
      stop = true;
    }
    changed.notify_all();
    if (swapper.joinable()) swapper.join();
  }
  // Runs `round` with the real folder held in place: what the racing rounds
  // refuse must go through there, or they proved nothing.
  template <class Round>
  void quietly(Round round) {
    std::unique_lock lock(state);
    hold_real = true;
    changed.wait(lock, [&] { return held; });
    lock.unlock();
    round();
    lock.lock();
    hold_real = false;
    changed.notify_all();
  }
  // Every tenth round is a quiet one.
  static bool quiet(int round) { return round % 10 == 9; }

  // The tool's answer, called directly: the registry's rate limit is not what is tested here.
  std::string run(const std::shared_ptr<const AgentTool>& tool, json::Value arguments) {
    auto result = *runtime.spawn(tool->execute(std::move(arguments), voice_run("把这个文件改一下"))).join();
    return result ? "ok: " + result->output : result.error();
  }

  int real_folder = -1;
  std::mutex state;  // guards the four below
  std::condition_variable changed;
  bool stop = false;
  bool hold_real = false;
  bool held = false;
  int swaps = 0;  // even while the real folder stands at its own name
  std::thread swapper;
};

TEST_F(FolderSwap, NoReadReachesAProcesssFilesBehindTheSwappedLink) {
  put(workspace() / "sub" / "environ", "workspace-value");
  fs::create_directory_symlink("/proc/self", workspace() / "swap-to-process");
  const auto read = make_read_file_tool({});
  start_swapping("swap-to-process");
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE(round);
    const auto read_environ = [&] { return run(read, {{"path", (workspace() / "sub" / "environ").string()}}); };
    if (quiet(round)) {
      quietly([&] { EXPECT_EQ(read_environ(), "ok: workspace-value"); });
      continue;
    }
    const std::string shown = read_environ();
    EXPECT_EQ(shown.find("HOME="), std::string::npos) << shown;
  }
  stop_swapping();
}

TEST_F(FolderSwap, NoOperationReachesTheFileBehindTheSwappedLink) {
  const auto read = make_read_file_tool({});
  const auto write = make_write_file_tool();
  const auto remove = make_delete_file_tool();
  start_swapping();
  const auto each_operation = [&] {
    const std::string shown = run(read, {{"path", target().string()}});
    EXPECT_EQ(shown.find("autostart-value"), std::string::npos) << shown;
    const bool read_through = shown.starts_with("ok: ");
    const bool written = run(write, {{"path", target().string()}, {"content", "written"}}).starts_with("ok: ");
    const bool deleted = run(remove, {{"path", target().string()}}).starts_with("ok: ");
    if (deleted) test::write_file(in_real_folder("agent.desktop"), "workspace-value");
    return std::array{read_through, written, deleted};
  };
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE(round);
    if (quiet(round)) {
      quietly([&] { EXPECT_EQ(each_operation(), (std::array{true, true, true})); });
    } else {
      (void)each_operation();
    }
    ASSERT_EQ(test::read_file(closed_file()), "autostart-value");
  }
  stop_swapping();
  EXPECT_GT(swaps, 0);
  std::vector<std::string> behind_the_link;
  for (const auto& entry : fs::directory_iterator(home() / ".config/autostart")) {
    behind_the_link.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(behind_the_link, std::vector<std::string>{"agent.desktop"});
}

}  // namespace
}  // namespace orvane::agent
