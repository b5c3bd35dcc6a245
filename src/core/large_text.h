#pragma once
// Room for a text of many megabytes that is about to be written once, as a
// whole store turned into one reply. Such a buffer is fresh memory on every
// call; it is asked for in huge pages and faulted in whole at once, as the
// page faults of its first writes are otherwise most of the time spent.
#include <cstddef>
#include <string>

namespace orvane::core {

void reserve_large_text(std::string& text, std::size_t bytes);

}  // namespace orvane::core
