#pragma once
// Every event the native side sends to the pages, with its payload.
#include <string_view>
#include <vector>

#include "boundary/shapes.h"

namespace orvane::boundary {

struct EventSignature {
  std::string_view name;
  Shape payload;
};

// In the order of the front end's catalogue of listened events.
const std::vector<EventSignature>& event_catalogue();

}  // namespace orvane::boundary
