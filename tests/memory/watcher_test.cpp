// The knowledge watcher: a batch of settled changes becomes one
// "memory-changed" event whose flags say whether notes, attachments or both
// changed; the real inotify watcher merges a burst into one event.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <fstream>
#include <thread>

#include "memory/storage/note_operations.h"
#include "memory/watcher/debouncer.h"
#include "memory/watcher/knowledge_watcher.h"
#include "memory/watcher/memory_events.h"
#include "memory_fixture.h"

namespace orvane::memory {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The "memory-changed" payloads a bus delivered, in order.
class ChangedEvents {
 public:
  explicit ChangedEvents(core::EventBus& bus) {
    bus.listen(std::string(kMemoryChangedEvent), [this](std::string_view payload) {
      std::lock_guard lock(mutex_);
      payloads_.emplace_back(payload);
      arrived_.notify_all();
    });
  }
  // The next payload, or "" when none comes within `limit`.
  std::string next(std::chrono::milliseconds limit = 10s) {
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_for(lock, limit, [&] { return !payloads_.empty(); })) return {};
    std::string payload = std::move(payloads_.front());
    payloads_.pop_front();
    return payload;
  }
  std::size_t size() {
    std::lock_guard lock(mutex_);
    return payloads_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<std::string> payloads_;
};

constexpr const char* kNotesOnly =
    R"({"source":"filesystem","scope":"knowledge","kind":"rescan","degraded":false,"knowledgeChanged":true,"assetsChanged":false})";
constexpr const char* kAssetsOnly =
    R"({"source":"filesystem","scope":"knowledge","kind":"rescan","degraded":false,"knowledgeChanged":false,"assetsChanged":true})";
constexpr const char* kBoth =
    R"({"source":"filesystem","scope":"knowledge","kind":"rescan","degraded":false,"knowledgeChanged":true,"assetsChanged":true})";

TEST(KnowledgeWatchBatches, ClassifiedByAttachmentFolder) {
  const fs::path k = "/c/memory/knowledge";
  const auto batch = [](std::vector<std::vector<fs::path>> paths) {
    WatchBatch out;
    for (auto& event_paths : paths) out.events.push_back({WatchEvent::Kind::modify, std::move(event_paths)});
    return out;
  };
  struct Row {
    const char* name;
    WatchBatch batch;
    const char* payload;  // nullptr: no event
  };
  const std::vector<Row> rows = {
      {"picture in assets", batch({{k / "assets" / "a.png"}}), kAssetsOnly},
      {"the assets folder itself", batch({{k / "assets"}}), kAssetsOnly},
      {"legacy .assets", batch({{k / ".assets" / "b.pdf"}}), kAssetsOnly},
      {"note named assets.md", batch({{k / "assets.md"}}), kNotesOnly},
      {"folder assets-old", batch({{k / "assets-old" / "a.png"}}), kNotesOnly},
      {"note in a sub-folder", batch({{k / "projects" / "plan.md"}}), kNotesOnly},
      {"note and attachment", batch({{k / "plan.md"}, {k / "assets" / "a.png"}}), kBoth},
      {"events without paths", batch({{}, {}}), kBoth},
      {"empty batch", WatchBatch{}, nullptr},
      {"errors", WatchBatch{{}, {"overflow", "lost"}},
       R"({"source":"filesystem","scope":"knowledge","kind":"rescan","degraded":true,"knowledgeChanged":true,"assetsChanged":true})"},
  };
  for (const auto& row : rows) {
    core::EventBus bus;
    ChangedEvents events(bus);
    on_knowledge_watch_events(bus, k, row.batch);
    if (row.payload) {
      EXPECT_EQ(events.next(0ms), row.payload) << row.name;
    }
    EXPECT_EQ(events.size(), 0u) << row.name;
  }
}

TEST(KnowledgeWatchBatches, TheSystemsOwnWritersSendOnlyTheirKeys) {
  core::EventBus bus;
  ChangedEvents events(bus);
  emit_knowledge_changed(bus);
  emit_core_memory_changed(bus, MemoryType::style);
  emit_core_memory_changed(bus, MemoryType::preference);
  EXPECT_EQ(events.next(0ms),
            R"({"source":"app","scope":"knowledge","kind":"changed","knowledgeChanged":true,"assetsChanged":false})");
  EXPECT_EQ(events.next(0ms), R"({"source":"app","scope":"style","kind":"changed"})");
  EXPECT_EQ(events.next(0ms), R"({"source":"app","scope":"memory","kind":"changed"})");
}

TEST(WatchDebouncer, ABurstSettlesIntoOneBatchAndAStreamIsCut) {
  WatchDebouncer debouncer(350ms);
  const auto t0 = WatchDebouncer::Clock::time_point{} + 1h;
  debouncer.add_event(WatchEvent::Kind::create, "/k/a.md", t0);
  debouncer.add_event(WatchEvent::Kind::modify, "/k/a.md", t0 + 100ms);
  debouncer.add_event(WatchEvent::Kind::create, "/k/b.md", t0 + 300ms);
  EXPECT_FALSE(debouncer.take_settled(t0 + 600ms)) << "only 300 ms quiet";
  auto batch = debouncer.take_settled(t0 + 650ms);
  ASSERT_TRUE(batch);
  ASSERT_EQ(batch->events.size(), 2u);
  EXPECT_EQ(batch->events[0].kind, WatchEvent::Kind::modify);
  EXPECT_FALSE(debouncer.take_settled(t0 + 2s)) << "nothing pending";

  const auto t1 = t0 + 1h;
  for (auto at = t1; at < t1 + 2s; at += 100ms) debouncer.add_event(WatchEvent::Kind::modify, "/k/log.md", at);
  EXPECT_TRUE(debouncer.take_settled(t1 + 1400ms)) << "a folder that never goes quiet still reports";

  debouncer.add_event(WatchEvent::Kind::modify, "/k/a.md", t1 + 3s);
  debouncer.add_error("overflow", t1 + 3s);
  batch = debouncer.take_settled(t1 + 4s);
  ASSERT_TRUE(batch);
  EXPECT_TRUE(batch->events.empty());
  EXPECT_EQ(batch->errors, std::vector<std::string>{"overflow"});
}

// A watcher that records what it was asked to watch.
class FakeFileWatcher final : public FileWatcher {
 public:
  explicit FakeFileWatcher(Result<void> watch_result) : watch_result_(std::move(watch_result)) {}
  Result<void> watch_recursive(const fs::path& folder) override {
    watched = folder;
    return watch_result_;
  }
  fs::path watched;

 private:
  Result<void> watch_result_;
};

using KnowledgeWatcherStart = MemoryFolder;

TEST_F(KnowledgeWatcherStart, StartsOnceOnTheKnowledgeFolderAndReportsFailures) {
  core::EventBus bus;
  int created = 0;
  FakeFileWatcher* made = nullptr;
  KnowledgeWatcherSlot slot([&](std::chrono::milliseconds window, WatchHandler) -> Result<std::unique_ptr<FileWatcher>> {
    EXPECT_EQ(window, 350ms);
    ++created;
    auto watcher = std::make_unique<FakeFileWatcher>(Result<void>{});
    made = watcher.get();
    return watcher;
  });
  ASSERT_TRUE(slot.start_knowledge_watcher(bus));
  ASSERT_TRUE(slot.start_knowledge_watcher(bus));
  EXPECT_EQ(created, 1);
  EXPECT_EQ(made->watched, knowledge());
  EXPECT_TRUE(fs::is_directory(knowledge()));

  KnowledgeWatcherSlot refusing([](std::chrono::milliseconds, WatchHandler) -> Result<std::unique_ptr<FileWatcher>> {
    return std::make_unique<FakeFileWatcher>(fail("No space left on device (os error 28)"));
  });
  EXPECT_EQ(refusing.start_knowledge_watcher(bus).error(),
            "Failed to watch knowledge directory: No space left on device (os error 28)");
  EXPECT_FALSE(refusing.running());
  KnowledgeWatcherSlot broken([](std::chrono::milliseconds, WatchHandler) -> Result<std::unique_ptr<FileWatcher>> {
    return fail("Too many open files (os error 24)");
  });
  EXPECT_EQ(broken.start_knowledge_watcher(bus).error(),
            "Failed to create knowledge watcher: Too many open files (os error 24)");
}

struct InotifyKnowledgeWatcher : MemoryFolder {
  void SetUp() override {
    ASSERT_TRUE(slot.start_knowledge_watcher(bus));
  }
  core::EventBus bus;
  ChangedEvents events{bus};
  KnowledgeWatcherSlot slot;
};

// Each check ends with a change of the other kind, whose event must come
// next: so no second event of the first kind slipped in between.
TEST_F(InotifyKnowledgeWatcher, ACopiedPictureGivesOneAttachmentEvent) {
  put(base / "photo.png", std::string(200000, 'p'));
  fs::create_directories(knowledge() / "assets");
  EXPECT_EQ(events.next(), kAssetsOnly) << "the new folder";
  fs::copy_file(base / "photo.png", knowledge() / "assets" / "photo.png");
  EXPECT_EQ(events.next(), kAssetsOnly);
  put(knowledge() / "note.md", "sentinel");
  EXPECT_EQ(events.next(), kNotesOnly);
}

TEST_F(InotifyKnowledgeWatcher, ABurstOfWritesGivesOneEventAndNewSubFoldersAreWatched) {
  for (int i = 0; i < 20; ++i) put(knowledge() / ("note" + std::to_string(i % 4) + ".md"), std::to_string(i));
  EXPECT_EQ(events.next(), kNotesOnly);
  put(knowledge() / "assets" / "a.png", "sentinel");
  EXPECT_EQ(events.next(), kAssetsOnly);
  put(knowledge() / "projects" / "deep" / "plan.md", "x");
  EXPECT_EQ(events.next(), kNotesOnly);
  put(knowledge() / "projects" / "deep" / "plan.md", "changed");
  EXPECT_EQ(events.next(), kNotesOnly) << "the folder made during the last batch is watched";
}

// The page's save and a learning write of one note at the same time: one
// lands, the other is told of the conflict, and the watcher reports the
// note once, when the file holds the save that landed.
TEST_F(InotifyKnowledgeWatcher, RacingSavesOfOneNoteGiveOneEventForTheSaveThatLanded) {
  const fs::path note = knowledge() / "Plan.md";
  put(note, "start\n");
  put(knowledge() / "assets" / "a.png", "sentinel");
  // Settled once the attachment is reported (with the note or after it).
  for (std::string event = events.next(); event != kAssetsOnly && event != kBoth; event = events.next())
    ASSERT_NE(event, "");
  const std::string read_at = content_revision("start\n");
  Result<MemoryDocument> page = fail("not run");
  Result<MemoryDocument> learning = fail("not run");
  std::thread page_save([&] { page = save_knowledge_snapshot({"Plan", "Plan", "from the page", {}, read_at}); });
  std::thread learning_write([&] { learning = write_note_file_checked(note, "learned", std::nullopt, read_at); });
  page_save.join();
  learning_write.join();
  ASSERT_NE(page.has_value(), learning.has_value()) << "exactly one lands";
  const Result<MemoryDocument>& landed = page ? page : learning;
  EXPECT_EQ((page ? learning : page).error(), kRevisionConflict);

  EXPECT_EQ(events.next(), kNotesOnly);
  EXPECT_EQ(text(note), landed->content);
  EXPECT_EQ(landed->revision, content_revision(text(note)));
  put(knowledge() / "assets" / "b.png", "sentinel");
  EXPECT_EQ(events.next(), kAssetsOnly) << "no second note event";
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(knowledge())) names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::string>{"Plan.md", "assets"})) << "no temporary file left";
}

}  // namespace
}  // namespace orvane::memory
