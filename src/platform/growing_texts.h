#pragma once
// What each window's page holds of the payloads of a stream whose every
// event extends the one before (a streamed answer, each event its whole
// text so far), so that only what is new crosses to the page: the page is
// sent the payload's text from where it stops matching the last one the
// page holds, with the length of what it keeps of that one, and its bridge
// puts the two together (web/src/bridge/growing-texts.ts); a payload that
// shares nothing with the last one (the first, or after the page loaded
// again) goes whole. Nothing is parsed: an answer's text is long, and a
// frame's event must cost about what its new characters cost. A page that
// loads again holds nothing: forget() it. Main thread.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/paced_events.h"

namespace orvane::platform {

// An event as it crosses to a page.
struct PageEventWire {
  std::string payload_json;  // with `kept` >= 0: only the payload text's end, from that length of the last one on
  std::string grows;         // the field that grows; empty: a payload the page keeps nothing of
  std::int64_t kept = -1;    // >= 0: the length (as the page counts it) of the last payload's text that stays
};

// A text's length as a page counts it (UTF-16 code units).
std::int64_t page_text_length(std::string_view utf8);

class GrowingTexts {
 public:
  // The form in which to hand `event` (its payload made: `payload_json`)
  // to the page of `window_label`; the page holds the whole payload once
  // it is handed on.
  PageEventWire wire_form(std::string_view window_label, const PageEvent& event, std::string payload_json);

  // What the page of `window_label` holds of one event's payloads is
  // unknown (it was not handed on as wire_form said): its next one goes whole.
  void forget(std::string_view window_label, const PageEvent& event);
  // The page of `window_label` is gone or loads again.
  void forget(std::string_view window_label);

 private:
  struct Held {
    std::string text;
    std::int64_t page_length = 0;
  };
  // By window label, then by event name and growing field.
  std::map<std::string, std::map<std::string, Held>, std::less<>> held_;
};

}  // namespace orvane::platform
