/*
 * Checks how a QueuedWriter passes lines from push() to its sink on a thread of its own, and what
 * it does when the queue is full, closed or stuck. The sinks here block inside write_line() until
 * the test lets them go, so the tests wait for a known state and need no sleeps. push() returns
 * false for a line it drops, and flush() waits for the queued ones.
 */
#include "log/queued_writer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <chrono>
#include <memory>
#include <mutex>

namespace orvane::log {
namespace {

// A sink that can hold the writer thread inside its first write.
class GatedSink : public LineSink {
 public:
  void write_line(std::string_view line) override {
    // The line is recorded before the wait, so the test can see it while the thread is held.
    // Waiting releases the mutex, which lets open() and lines() in. Once open_ is set it stays so,
    // and later writes pass straight through.
    std::unique_lock lock(mutex_);
    lines_.emplace_back(line);
    entered_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  void wait_until_entered() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return entered_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool open_ = false;
  std::vector<std::string> lines_;
};

TEST(QueuedWriter, DropsLinesWhileTheQueueIsFullWithoutBlocking) {
  auto sink = std::make_unique<GatedSink>();
  // Taken before the move; the sink stays at the same address, but it's valid only while the
  // writer keeps it.
  GatedSink& gate = *sink;
  QueuedWriter writer(std::move(sink), 3);

  ASSERT_TRUE(writer.push("held"));
  gate.wait_until_entered();  // the writer thread is stuck in the sink; the queue is empty
  EXPECT_TRUE(writer.push("1"));
  EXPECT_TRUE(writer.push("2"));
  EXPECT_TRUE(writer.push("3"));
  // "held" has already left the queue, so 1, 2 and 3 fill the three places.
  EXPECT_FALSE(writer.push("dropped"));

  gate.open();
  writer.flush();
  EXPECT_EQ(gate.lines(), (std::vector<std::string>{"held", "1", "2", "3"}));
  EXPECT_TRUE(writer.push("room again"));
  writer.flush();
  EXPECT_EQ(gate.lines().back(), "room again");
}

// Writes into a list that outlives the writer.
class ListSink : public LineSink {
 public:
  explicit ListSink(std::vector<std::string>& lines) : lines_(lines) {}
  void write_line(std::string_view line) override { lines_.emplace_back(line); }

 private:
  std::vector<std::string>& lines_;
};

TEST(QueuedWriter, ClosingWritesWhatIsStillQueuedAndDropsLaterLines) {
  std::vector<std::string> written;
  std::vector<std::string> expected;
  // The sink refers to the list, so the list is declared first and outlives the writer. Room for
  // 1000 lines means that none of the 500 is refused, however slow the thread is.
  QueuedWriter writer(std::make_unique<ListSink>(written), 1000);
  for (int i = 0; i < 500; ++i) {
    expected.push_back(std::to_string(i));
    ASSERT_TRUE(writer.push(expected.back()));
  }
  writer.close();
  // The list has no lock; reading it here relies on close() having finished all writing.
  EXPECT_EQ(written, expected);
  EXPECT_FALSE(writer.push("too late"));
  writer.flush();  // returns at once
  EXPECT_EQ(written.size(), 500u);
}

// A sink stuck in its first write until released, as on a stalled disk; it
// tells when the writer thread has let go of it.
struct StallState {
  std::mutex mutex;
  std::condition_variable changed;
  bool stalled = false;
  bool released = false;
  bool destroyed = false;
  std::vector<std::string> lines;
};

class StalledSink : public LineSink {
 public:
  explicit StalledSink(std::shared_ptr<StallState> state) : state_(std::move(state)) {}
  ~StalledSink() override {
    std::lock_guard lock(state_->mutex);
    state_->destroyed = true;
    state_->changed.notify_all();
  }
  void write_line(std::string_view line) override {
    std::unique_lock lock(state_->mutex);
    state_->lines.emplace_back(line);
    state_->stalled = true;
    state_->changed.notify_all();
    state_->changed.wait(lock, [this] { return state_->released; });
  }

 private:
  // Shared with the test, because the sink can outlive the writer and still needs the mutex when
  // it is destroyed.
  std::shared_ptr<StallState> state_;
};

TEST(QueuedWriter, ClosingGivesUpOnAStalledSinkAndDropsTheRest) {
  auto state = std::make_shared<StallState>();
  auto writer = std::make_unique<QueuedWriter>(std::make_unique<StalledSink>(state), 100, std::chrono::milliseconds(0));
  ASSERT_TRUE(writer->push("first"));
  {
    std::unique_lock lock(state->mutex);
    state->changed.wait(lock, [&] { return state->stalled; });
  }
  ASSERT_TRUE(writer->push("queued behind the stall"));
  writer->close();  // returns although the sink never finishes its write
  writer->flush();
  // The writer goes while its sink is still stuck, so the sink has to stay alive until the write
  // returns.
  writer.reset();

  std::unique_lock lock(state->mutex);
  state->released = true;
  state->changed.notify_all();
  // Only when the sink has gone is the list final, which proves that the queued line was dropped
  // and not just late.
  state->changed.wait(lock, [&] { return state->destroyed; });
  EXPECT_EQ(state->lines, std::vector<std::string>{"first"});
}

}  // namespace
}  // namespace orvane::log
