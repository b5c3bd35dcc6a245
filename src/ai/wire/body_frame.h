#pragma once
// What every request body carries, whichever caller builds it (correction,
// the assistant test, the agent): the model, the sampling temperature and
// the output-token ceiling. The wire format decides where each one goes and
// what the model family makes of it.
#include <cstdint>
#include <string_view>

namespace orvane::ai::wire {

struct BodyFrame {
  std::string_view model;
  double temperature = 0;
  std::uint32_t output_tokens = 0;
};

}  // namespace orvane::ai::wire
