/*
 * Runs real child processes to check output capture under a byte budget, exit codes, environment,
 * standard input and the killing of whole process groups. Most tests go through one helper that
 * spawns, reads, kills if the budget is exceeded and then waits, all in a coroutine on a runtime
 * of its own. The others drive the child directly because they need its pipes or drop it while it
 * runs.
 */
#include "core/process/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/write.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>
#include <string>
#include <thread>

#include "core/runtime/runtime.h"
#include "core/system_error.h"
#include "runtime_test_helpers.h"
#include "support/process_state.h"
#include "support/temp_dir.h"

namespace orvane::core::process {
namespace {

using boost::asio::awaitable;

struct Finished {
  CapturedOutput output;
  // Stays -1 unless waiting for the child has given a code.
  int exit_code = -1;
};

// Starts `launch`, reads its output within `budget`, kills it past the budget, waits.
Result<Finished> run(const ChildSpec& launch, std::size_t budget = 1 << 20) {
  runtime::Runtime runtime(runtime::testing::worker_threads(2));
  auto task = runtime.spawn([&]() -> awaitable<Result<Finished>> {
    auto child = ChildProcess::spawn(launch, co_await boost::asio::this_coro::executor);
    if (!child) co_return fail(core::system_error_text(child.error()));
    // Output is read before waiting: a child that fills its pipe stops until someone reads, so
    // waiting first could hang forever.
    auto output = co_await read_output_within(*child, budget);
    if (!output) co_return fail(output.error());
    // Reading stopped at the budget, so the child may still be running or blocked on a full pipe;
    // without the kill the wait could take as long as the child likes.
    if (output->exceeded) (void)child->kill_group();
    auto code = co_await child->wait();
    if (!code) co_return fail(code.error());
    co_return Finished{std::move(*output), *code};
  });
  // The task refers to launch and budget by reference, so it has to be joined before this function
  // returns. The outer result is the task's, the inner one the child's.
  auto joined = std::move(task).join();
  if (!joined) return fail("the task did not finish");
  return std::move(*joined);
}

ChildSpec shell(const std::string& script) {
  return {.argv = {"/bin/sh", "-c", script}, .environment = {"PATH=/usr/bin:/bin"}, .working_dir = {}, .pipe_stdin = false};
}

TEST(ChildProcess, KeepsBothStreamsApartWithTheExitCode) {
  auto done = run(shell("printf 'a\\n'; printf b >&2; exit 3"));
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(done->output.stdout_bytes, "a\n");
  EXPECT_EQ(done->output.stderr_bytes, "b");
  EXPECT_FALSE(done->output.exceeded);
  EXPECT_EQ(done->exit_code, 3);
}

TEST(ChildProcess, TheBudgetIsSharedAndAKilledChildReportsItsSignal) {
  // The two streams add up to 6000 + 4000 = 10000 bytes, exactly the budget, and that does not yet
  // count as exceeded.
  auto exact = run(shell("head -c 6000 /dev/zero; head -c 4000 /dev/zero >&2"), 10000);
  ASSERT_TRUE(exact) << exact.error();
  EXPECT_FALSE(exact->output.exceeded);
  EXPECT_EQ(exact->output.stdout_bytes.size() + exact->output.stderr_bytes.size(), 10000u);

  // Output is cut at 10000 of the 12000 bytes. The shell would then sleep for 30 seconds, so the
  // kill is what ends it, reported as 128 plus the signal number: 128 + 9 = 137.
  auto over = run(shell("head -c 12000 /dev/zero; sleep 30"), 10000);
  ASSERT_TRUE(over) << over.error();
  EXPECT_TRUE(over->output.exceeded);
  EXPECT_EQ(over->output.stdout_bytes.size(), 10000u);
  EXPECT_EQ(over->exit_code, 128 + SIGKILL);
}

TEST(ChildProcess, GetsExactlyItsEnvironmentFolderAndNoInput) {
  test::TempDir folder;
  // Without a pipe, cat must meet the end of input at once; otherwise "end" would never be
  // printed. The last check wants it right after the folder, with nothing in between.
  ChildSpec launch{.argv = {"/bin/sh", "-c", "env; pwd; cat; echo end"},
                 .environment = {"PATH=/usr/bin:/bin", "ONLY=this"},
                 .working_dir = folder.path(),
                 .pipe_stdin = false};
  auto done = run(launch);
  ASSERT_TRUE(done) << done.error();
  // sh adds PWD (and may add SHLVL and _); nothing of ours arrives.
  EXPECT_NE(done->output.stdout_bytes.find("ONLY=this\n"), std::string::npos);
  EXPECT_EQ(done->output.stdout_bytes.find("HOME="), std::string::npos);
  EXPECT_NE(done->output.stdout_bytes.find(folder.path().string() + "\nend\n"), std::string::npos);
}

TEST(ChildProcess, StandardInputCanBeAPipe) {
  runtime::Runtime runtime(runtime::testing::worker_threads(2));
  auto task = runtime.spawn([]() -> awaitable<std::string> {
    ChildSpec launch{.argv = {"/bin/cat"}, .environment = {}, .working_dir = {}, .pipe_stdin = true};
    auto child = ChildProcess::spawn(launch, co_await boost::asio::this_coro::executor);
    if (!child) co_return child.error().message();
    co_await boost::asio::async_write(child->stdin_pipe(), boost::asio::buffer(std::string("line\n")),
                                      boost::asio::use_awaitable);
    // cat finishes only at the end of its input, so the read below would not end while this side
    // stays open.
    child->close_stdin();
    auto output = co_await read_output_within(*child, 100);
    (void)co_await child->wait();
    co_return output ? output->stdout_bytes : output.error();
  });
  EXPECT_EQ(std::move(task).join().value(), "line\n");
}

// A child that ends without reading its input: the write fails, the process goes on.
TEST(ChildProcess, WritingToAChildThatEndedIsAnError) {
  runtime::Runtime runtime(runtime::testing::worker_threads(2));
  auto task = runtime.spawn([]() -> awaitable<boost::system::error_code> {
    ChildSpec launch{.argv = {"/bin/true"}, .environment = {}, .working_dir = {}, .pipe_stdin = true};
    auto child = ChildProcess::spawn(launch, co_await boost::asio::this_coro::executor);
    if (!child) co_return boost::system::error_code(child.error().value(), boost::system::system_category());
    (void)co_await child->wait();
    // The child has been waited for, so nobody holds the reading end any more. The write would by
    // default raise SIGPIPE and end the test process; getting the error here shows that it does
    // not. redirect_error stores the error instead of throwing it.
    boost::system::error_code error;
    co_await boost::asio::async_write(child->stdin_pipe(), boost::asio::buffer(std::string("line\n")),
                                      boost::asio::redirect_error(boost::asio::use_awaitable, error));
    co_return error;
  });
  EXPECT_EQ(std::move(task).join().value(), boost::asio::error::broken_pipe);
}

TEST(ChildProcess, AProgramThatDoesNotExistFailsWithTheSystemsText) {
  auto done = run({.argv = {"/nonexistent/program"}, .environment = {}, .working_dir = {}, .pipe_stdin = false});
  ASSERT_FALSE(done);
  // A program that cannot be started is reported as an error with the system's text, not as an
  // exit code of the child.
  EXPECT_EQ(done.error(), "No such file or directory (os error 2)");
}

TEST(ChildProcess, DroppingAChildKillsEverythingItStarted) {
  pid_t grandchild = 0;
  {
    runtime::Runtime runtime(runtime::testing::worker_threads(2));
    auto task = runtime.spawn([&]() -> awaitable<void> {
      // The shell starts one sleep in the background, prints its process id and sleeps itself, so
      // two generations are running when the child is dropped.
      auto child = ChildProcess::spawn(shell("sleep 60 & echo $!; sleep 60"), co_await boost::asio::this_coro::executor);
      if (!child) co_return;
      std::string text;
      // A read may return only part of the line, so reading goes on until the newline; otherwise a
      // shortened number could be taken for the id.
      while (text.find('\n') == std::string::npos) {
        char buffer[64];
        const std::size_t n = co_await child->stdout_pipe().async_read_some(boost::asio::buffer(buffer),
                                                                            boost::asio::use_awaitable);
        text.append(buffer, n);
      }
      grandchild = std::stoi(text);
      // The child goes out of scope here, still running.
    });
    ASSERT_TRUE(std::move(task).join().has_value());
  }
  // Still 0 if the spawn failed, in which case the check below would say nothing about the kill.
  ASSERT_GT(grandchild, 0);
  // The process may take a moment to disappear after the kill, so this polls for up to 200 x 10 ms
  // = 2 seconds. That is far below the 60 seconds of the sleep, which therefore cannot have ended
  // by itself.
  for (int i = 0; i < 200 && !test::process_gone(grandchild); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(test::process_gone(grandchild));
}

}  // namespace
}  // namespace orvane::core::process
