#include <utility>

#include "core/runtime/blocking.h"
#include "core/runtime/time.h"
#include "total_recall_learning_run/learning_run.h"
#include "total_recall/store_root.h"

namespace orvane::total_recall::learning_run {

boost::asio::awaitable<Result<void>> clear_total_recall_store(const LearningRunServices& services,
                                                              std::chrono::milliseconds settle) {
  LearningInFlight& in_flight = *services.in_flight;
  auto begin_clear = [&in_flight] { in_flight.begin_clear(); };
  co_await core::runtime::spawn_blocking(std::move(begin_clear));
  struct EndClear {
    LearningInFlight& in_flight;
    ~EndClear() { in_flight.end_clear(); }
  } end_clear{in_flight};
  // The gates already keep the runs from writing; waiting lets them stop
  // talking to the model and return before their files go.
  constexpr auto kPoll = std::chrono::milliseconds(20);
  for (auto waited = std::chrono::milliseconds(0); !in_flight.empty() && waited < settle; waited += kPoll)
    co_await core::runtime::sleep(kPoll);
  auto resolve_dir = services.config_dir;
  auto dir = co_await core::runtime::spawn_blocking(std::move(resolve_dir));
  if (!dir) co_return fail(dir.error());
  auto remove = [root = total_recall_root(*dir)] { return remove_total_recall_root(root); };
  co_return co_await core::runtime::spawn_blocking(std::move(remove));
}

}  // namespace orvane::total_recall::learning_run
