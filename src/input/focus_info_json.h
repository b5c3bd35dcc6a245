#pragma once
// JSON forms of FocusInfo: read as an object by key or an array of seven by
// position; written as an object without its absent fields (the history's form).
#include "input/focus_info.h"
#include "json/record.h"

namespace orvane::json {

template <>
struct RecordTraits<input::FocusInfo> {
  using R = input::FocusInfo;
  static constexpr std::string_view name = "FocusInfo";
  static constexpr auto fields = std::tuple{
      field("app_name", &R::app_name),
      field("app_bundle_id", &R::app_bundle_id, omit_when_absent),
      field("app_executable", &R::app_executable, omit_when_absent),
      field("app_pid", &R::app_pid, omit_when_absent),
      field("window_id", &R::window_id, omit_when_absent),
      field("window_class", &R::window_class, omit_when_absent),
      field("window_title", &R::window_title, omit_when_absent),
  };
};

}  // namespace orvane::json
