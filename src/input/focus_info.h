#pragma once
// The window that had the keyboard focus when a recording was triggered.
// Fields are declared in the order of the record's positional JSON form.
#include <cstdint>
#include <optional>
#include <string>

namespace orvane::input {

struct FocusInfo {
  std::string app_name;  // executable file name without trailing ".exe"; "Unknown" when unreadable
  std::optional<std::string> app_bundle_id;  // never set on this desktop
  std::optional<std::string> app_executable;  // full path of the process's executable
  std::optional<std::uint32_t> app_pid;
  std::optional<std::uint32_t> window_id;  // low 32 bits of the window id
  std::optional<std::string> window_class;
  std::optional<std::string> window_title;  // none when the title is empty

  bool operator==(const FocusInfo&) const = default;
};

}  // namespace orvane::input
