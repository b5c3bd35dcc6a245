#pragma once
// Room for a text of many megabytes that is about to be written once, as a
// whole store turned into one reply. Such a buffer is fresh memory on every
// call; it is asked for in huge pages, so that its first writes fault a
// page in for every two megabytes, not for every four kilobytes. Writers on
// several threads then fault in their own parts side by side.
#include <cstddef>
#include <string>

namespace orvane::core {

void reserve_large_text(std::string& text, std::size_t bytes);

}  // namespace orvane::core
