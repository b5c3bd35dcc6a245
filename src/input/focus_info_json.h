#pragma once
// JSON forms of FocusInfo: an object by key or an array of seven by position.
#include "input/focus_info.h"
#include "json/record.h"

namespace orvane::json {

template <>
struct RecordTraits<input::FocusInfo> {
  using R = input::FocusInfo;
  static constexpr std::string_view name = "FocusInfo";
  static constexpr auto fields = std::tuple{
      field("app_name", &R::app_name),
      field("app_bundle_id", &R::app_bundle_id),
      field("app_executable", &R::app_executable),
      field("app_pid", &R::app_pid),
      field("window_id", &R::window_id),
      field("window_class", &R::window_class),
      field("window_title", &R::window_title),
  };
};

}  // namespace orvane::json
