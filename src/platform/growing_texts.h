#pragma once
// What each window's page holds of the event fields that grow from one event
// to the next (a streamed answer's text, each event the whole text so far),
// so that only the characters added cross to the page: when a field's new
// text extends what the page holds, the page is sent the added characters
// and the length of what it holds, and its bridge puts the two together
// (web/src/bridge/growing-texts.ts); otherwise (a new reply, a reply that
// starts over) it is sent the whole text. A page that loads again holds
// nothing: forget() it. Main thread.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/paced_events.h"

namespace orvane::platform {

// An event as it crosses to a page.
struct PageEventWire {
  std::string payload_json;
  std::string grows;       // the field that grows; empty: the payload is whole and the page holds nothing of it
  std::int64_t kept = -1;  // >= 0: the field holds only the characters added to the page's text of this length
};

// A text's length as a page counts it (UTF-16 code units).
std::int64_t page_text_length(std::string_view utf8);

class GrowingTexts {
 public:
  // The form in which to hand `event` (its payload made: `payload_json`)
  // to the page of `window_label`; the page holds the field's whole text
  // once it is handed on.
  PageEventWire wire_form(std::string_view window_label, const PageEvent& event, std::string payload_json);

  // What the page of `window_label` holds of one event's field is unknown (it
  // was not handed on as wire_form said): its next one goes whole.
  void forget(std::string_view window_label, const PageEvent& event);
  // The page of `window_label` is gone or loads again.
  void forget(std::string_view window_label);

 private:
  struct Held {
    std::string text;
    std::int64_t page_length = 0;
  };
  // By window label, then by event name and field.
  std::map<std::string, std::map<std::string, Held>, std::less<>> held_;
};

}  // namespace orvane::platform
