#pragma once
// The script run in every page before the page's own scripts. It publishes
// the bridge global `window.__ORVANE__`:
//   invoke(command, args | bytes, {headers}) -> Promise<result>  (rejects with the message text)
//   listen(event, handler, {target}) -> Promise<unlisten>
//   once(event, handler, {target}) -> Promise<unlisten>
//   emit(event, payload), emitTo(target, event, payload)
//   metadata.currentWindow.label
// A handler receives {event, id, payload, grows, kept}: with `grows` set the
// payload is its JSON text, unread, and with `kept` >= 0 only that text's end,
// to follow the first `kept` characters of the last such event's text; the
// pages' bridge (web/src/bridge/growing-texts.ts) puts the whole back. The native side hears when a name
// gets its first listener and loses its last (platform/page_listeners.h).
// Calls travel to the native side as
// JSON text through the "orvane" script-message handler; replies and events
// come back through the two hidden functions named below.
#include <string>
#include <string_view>

namespace orvane::platform {

inline constexpr std::string_view kBridgeMessageHandler = "orvane";
inline constexpr std::string_view kBridgeReplyFunction = "__orvane_ipc_reply";  // (page, id, ok, jsonText)
inline constexpr std::string_view kBridgeEventFunction = "__orvane_ipc_event";  // (name, targetLabel|null, jsonText, grows, kept)

// `invoke_key`: the router's per-launch key, which every call carries; only
// this script (injected into the top frame) knows it.
std::string bridge_script(std::string_view window_label, std::string_view invoke_key);

// The script that resolves or rejects call `id` of the page load `page`
// (the token the call came with; a page loaded since ignores the reply).
std::string bridge_reply_script(std::string_view page, uint64_t id, bool ok, std::string_view json);
// The script that hands one event to a page's listeners; `target_label`
// empty for an event sent to every window.
std::string bridge_event_script(std::string_view event_name, std::string_view target_label,
                                std::string_view payload_json);
// The same two as the bodies of functions called with the arguments `page`,
// `id`, `ok` (1 or 0) and `text` (the JSON text), and `name`, `target` (empty for
// every window), `payload` (the JSON text), `grows` and `kept` (as a handler
// receives them; "" and -1 for a whole payload): the text travels as a value,
// never as script source to compile.
std::string_view bridge_reply_call_body();
std::string_view bridge_event_call_body();

}  // namespace orvane::platform
