// get_recording_audio of a 300 s recording (48 kHz mono, 28.8 MB) as the page
// calls it. Goals: under 200 ms of runtime worker time for the call and its
// reply (the file read and the reply's text run on the blocking pool) and
// under 2x the file's size in memory while the command answers.
// BM_GetRecordingAudio300sAnswer: the command table's answer; peak_heap_x_file
// is the heap's peak growth during it over the file's size.
// BM_GetRecordingAudio300sReply: the call through the pages' router to its
// reply; worker_ms is the CPU time of the runtime's one worker thread during
// the call, reply_mb the JSON text the page gets.
#include <benchmark/benchmark.h>

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <boost/asio/awaitable.hpp>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <new>
#include <vector>

#include "audio/pcm/wav.h"
#include "core/atomic_file.h"
#include "core/config_dir.h"
#include "fake_app/fake_application.h"
#include "platform_fake/fake_window_system.h"
#include "platform/ipc_router.h"

namespace {

namespace fs = std::filesystem;
using namespace orvane;

// Every allocation of the program, counted: the live bytes and their peak.
std::atomic<std::size_t> live_bytes = 0;
std::atomic<std::size_t> peak_bytes = 0;

void note_allocation(std::size_t size) {
  const std::size_t now = live_bytes.fetch_add(size) + size;
  std::size_t peak = peak_bytes.load();
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
  }
}

struct Recording {
  fs::path base = fs::temp_directory_path() / ("orvane-bench-audio-" + std::to_string(::getpid()));
  core::ScopedConfigBaseOverride override_{base};
  std::size_t file_size = 0;

  Recording() {
    const std::vector<std::int16_t> samples(48000 * 300, 1234);
    const std::string wav = audio::write_wav_i16(samples, 48000);
    file_size = wav.size();
    fs::create_directories(*core::app_config_dir() / "recordings");
    (void)core::write_file_atomically(*core::app_config_dir() / "recordings" / "long.wav", wav);
  }
  ~Recording() { fs::remove_all(base); }
};

void BM_GetRecordingAudio300sAnswer(benchmark::State& state) {
  Recording recording;
  test::FakeApplication app(std::make_shared<platform::fake::FakeWindowSystem>(), {.worker_threads = 1});
  double peak_ratio = 0;
  std::size_t reply_size = 0;
  for (auto _ : state) {
    platform::CommandRequest request{.window_label = "main", .command = "get_recording_audio",
                                     .args = {{"audioFile", "recordings/long.wav"}}, .raw_body = {}, .headers = {}};
    const std::size_t before = live_bytes.load();
    peak_bytes.store(before);
    auto answer = std::move(app.runtime.spawn(app.commands.dispatch(std::move(request), {}))).join();
    peak_ratio = static_cast<double>(peak_bytes.load() - before) / static_cast<double>(recording.file_size);
    if (!answer || !*answer) {
      state.SkipWithError("get_recording_audio failed");
      break;
    }
    const std::string reply = (*answer)->to_json_text();
    reply_size = reply.size();
    benchmark::DoNotOptimize(reply.data());
  }
  state.counters["peak_heap_x_file"] = peak_ratio;
  state.counters["reply_mb"] = static_cast<double>(reply_size) / 1e6;
}
BENCHMARK(BM_GetRecordingAudio300sAnswer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The CPU clock of the runtime's one worker thread.
clockid_t worker_clock(core::runtime::Runtime& runtime) {
  auto task = runtime.spawn([]() -> boost::asio::awaitable<clockid_t> {
    clockid_t clock{};
    pthread_getcpuclockid(pthread_self(), &clock);
    co_return clock;
  }());
  return std::move(task).join().value();
}

double cpu_ms(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void BM_GetRecordingAudio300sReply(benchmark::State& state) {
  Recording recording;
  test::FakeApplication app(std::make_shared<platform::fake::FakeWindowSystem>(), {.worker_threads = 1});
  platform::IpcRouter router(app.commands, app.framework, app.runtime);
  const clockid_t worker = worker_clock(app.runtime);
  double worker_ms = 0;
  std::size_t reply_size = 0;
  std::uint64_t id = 0;
  for (auto _ : state) {
    const std::string message = R"({"id":)" + std::to_string(++id) + R"(,"key":")" + router.invoke_key() +
                                R"(","cmd":"get_recording_audio","page":"p","args":{"audioFile":"recordings/long.wav"}})";
    std::promise<platform::IpcReply> replied;
    const double before = cpu_ms(worker);
    router.handle_message("main", true, message, [&replied](platform::IpcReply reply) { replied.set_value(std::move(reply)); });
    const platform::IpcReply reply = replied.get_future().get();
    worker_ms = cpu_ms(worker) - before;
    if (!reply.ok) {
      state.SkipWithError("get_recording_audio failed");
      break;
    }
    reply_size = reply.json.size();
    benchmark::DoNotOptimize(reply.json.data());
  }
  state.counters["worker_ms"] = worker_ms;
  state.counters["reply_mb"] = static_cast<double>(reply_size) / 1e6;
}
BENCHMARK(BM_GetRecordingAudio300sReply)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

void* operator new(std::size_t size) {
  void* p = std::malloc(size + sizeof(std::max_align_t));
  if (!p) throw std::bad_alloc();
  *static_cast<std::size_t*>(p) = size;
  note_allocation(size);
  return static_cast<char*>(p) + sizeof(std::max_align_t);
}

void operator delete(void* p) noexcept {
  if (!p) return;
  void* block = static_cast<char*>(p) - sizeof(std::max_align_t);
  live_bytes.fetch_sub(*static_cast<std::size_t*>(block));
  std::free(block);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
