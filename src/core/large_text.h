#pragma once
// Room for a text of many megabytes that is about to be written once, as a
// whole store turned into one reply. Such a buffer is fresh memory on every
// call; asked for in huge pages, its first writes cost one page fault per
// 2 MB instead of one per 4 KB, which otherwise is most of the time spent.
#include <cstddef>
#include <string>

namespace orvane::core {

void reserve_large_text(std::string& text, std::size_t bytes);

}  // namespace orvane::core
