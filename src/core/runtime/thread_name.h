#pragma once
// Names the calling thread as debuggers and `top -H` show it (at most 15
// bytes are kept; the rest is cut).
#include <string_view>

namespace orvane::core::runtime {

void set_current_thread_name(std::string_view name);

}  // namespace orvane::core::runtime
