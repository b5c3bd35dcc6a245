/*
 * Produces the JavaScript that joins a page to the native side: the script that installs
 * window.__ORVANE__, and the calls that bring replies and events back into it. A page's invoke
 * posts a message with the key, its page token and a call id; the reply must carry the same token
 * and id to settle the promise. Events go by name to the page's listeners, filtered by target
 * label. Replies and events each come in two forms, a complete script with the arguments written
 * in and a fixed function body that reads them as named variables.
 */
#include "platform/bridge_script.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

namespace orvane::platform {

namespace {

// The placeholders stand without quotes because js_string supplies them. A second run in the same
// page returns at the first check, keeping the pending calls and listeners. byteString makes one
// character per byte, in slices of 0x8000 (32768) to keep the argument count of one apply call
// bounded: 70000 bytes take three rounds, the last of 4464. With two listeners on one name, the
// native side is told on at the first and off when the second is dropped; dropping an id again
// does nothing. An event with a null label passes every target filter.
constexpr std::string_view kScript = R"JS((function () {
  'use strict';
  if (window.__ORVANE__) return;
  var label = __LABEL__;
  var invokeKey = __KEY__;
  // Call ids restart with every page load; replies carry this load's token so
  // that an answer to a call of the previous load cannot settle a new call.
  var pageToken = (function () {
    var words = new Uint32Array(4);
    window.crypto.getRandomValues(words);
    return Array.prototype.map.call(words, function (word) { return word.toString(16); }).join('-');
  })();
  var nextCall = 1;
  var nextListener = 1;
  var calls = new Map();
  var listeners = new Map();
  // Listeners by event name: the native side sends a window only the events
  // its page listens for, so it hears of a name's first listener and its last.
  var listening = new Map();

  function post(message) {
    window.webkit.messageHandlers.orvane.postMessage(JSON.stringify(message));
  }
  function byteString(body) {
    var bytes = body instanceof Uint8Array ? body
      : ArrayBuffer.isView(body) ? new Uint8Array(body.buffer, body.byteOffset, body.byteLength)
      : new Uint8Array(body);
    var text = '';
    for (var i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return text;
  }
  function invoke(command, args, options) {
    return new Promise(function (resolve, reject) {
      var id = nextCall++;
      var message = { key: invokeKey, page: pageToken, id: id, cmd: String(command), headers: (options && options.headers) || {} };
      if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
        message.body = byteString(args);
      } else {
        message.args = args === undefined ? {} : args;
      }
      calls.set(id, { resolve: resolve, reject: reject });
      try {
        post(message);
      } catch (error) {
        calls.delete(id);
        reject(String(error));
      }
    });
  }
  function normaliseTarget(target) {
    if (target === undefined || target === null) return { kind: 'Any' };
    if (typeof target === 'string') return { kind: 'AnyLabel', label: target };
    return target;
  }
  function tell(event, on) {
    try {
      post({ listen: event, on: on, key: invokeKey });
    } catch (error) {
      console.error(error);
    }
  }
  function listen(event, handler, options) {
    var id = nextListener++;
    var name = String(event);
    listeners.set(id, { event: name, handler: handler, target: normaliseTarget(options && options.target) });
    var count = listening.get(name) || 0;
    listening.set(name, count + 1);
    if (count === 0) tell(name, true);
    return Promise.resolve(function () { drop(id); });
  }
  function drop(id) {
    var listener = listeners.get(id);
    if (!listener) return;
    listeners.delete(id);
    var count = listening.get(listener.event) - 1;
    if (count > 0) {
      listening.set(listener.event, count);
    } else {
      listening.delete(listener.event);
      tell(listener.event, false);
    }
  }
  function once(event, handler, options) {
    return listen(event, function (delivered) {
      drop(delivered.id);
      handler(delivered);
    }, options);
  }
  function emit(event, payload) {
    return invoke('plugin:event|emit', { event: String(event), payload: payload === undefined ? null : payload });
  }
  function emitTo(target, event, payload) {
    return invoke('plugin:event|emit_to', {
      target: normaliseTarget(target), event: String(event), payload: payload === undefined ? null : payload
    });
  }

  Object.defineProperty(window, '__orvane_ipc_reply', {
    value: function (page, id, ok, text) {
      if (page !== pageToken) return;
      var call = calls.get(id);
      if (!call) return;
      calls.delete(id);
      var value = JSON.parse(text);
      if (ok) call.resolve(value); else call.reject(value);
    }
  });
  Object.defineProperty(window, '__orvane_ipc_event', {
    value: function (event, targetLabel, text, grows, kept) {
      // A growing payload's text is put together, then read, by the pages' bridge.
      var payload = grows ? text : JSON.parse(text);
      listeners.forEach(function (listener, id) {
        if (listener.event !== event) return;
        var target = listener.target;
        if (target.kind !== 'Any' && targetLabel !== null && targetLabel !== target.label) return;
        // A handler dropped by an earlier handler of this delivery does not run.
        if (!listeners.has(id)) return;
        try {
          listener.handler({ event: event, id: id, payload: payload, grows: grows || '', kept: kept === undefined ? -1 : kept });
        } catch (error) {
          console.error(error);
        }
      });
    }
  });
  Object.defineProperty(window, '__ORVANE__', {
    value: Object.freeze({
      invoke: invoke, listen: listen, once: once, emit: emit, emitTo: emitTo,
      metadata: Object.freeze({ currentWindow: Object.freeze({ label: label }) })
    })
  });
})();
)JS";

// A JSON string dump is also a JavaScript literal, with its quotes and escapes, so text can be
// placed straight into a script. Invalid UTF-8 becomes the replacement character; the default
// handler would throw instead.
std::string js_string(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string bridge_script(std::string_view window_label, std::string_view invoke_key) {
  std::string script(kScript);
  // The counts 9 and 7 are the lengths of the two placeholders and must change with them. If a
  // placeholder were gone from the script, find would give npos and replace would throw
  // std::out_of_range.
  script.replace(script.find("__LABEL__"), 9, js_string(window_label));
  script.replace(script.find("__KEY__"), 7, js_string(invoke_key));
  return script;
}

std::string bridge_reply_script(std::string_view page, uint64_t id, bool ok, std::string_view json) {
  // The result is encoded twice: the JSON text goes in as a string literal, which the page's reply
  // function parses. For page p, id 7, ok true and JSON [1] the arguments are "p",7,true,"[1]".
  // The name before && makes the script do nothing in a page where the bridge is not installed.
  return fmt::format("window.{}&&window.{}({},{},{},{});", kBridgeReplyFunction, kBridgeReplyFunction,
                     js_string(page), id, ok, js_string(json));
}

std::string bridge_event_script(std::string_view event_name, std::string_view target_label,
                                std::string_view payload_json) {
  // An empty label is written as null, which reaches the event's listeners whatever their target.
  // With three arguments, `grows` is undefined in the page, so the payload is parsed as JSON and
  // the listener sees an empty `grows` and a `kept` of -1.
  return fmt::format("window.{}&&window.{}({},{},{});", kBridgeEventFunction, kBridgeEventFunction,
                     js_string(event_name), target_label.empty() ? "null" : js_string(target_label),
                     js_string(payload_json));
}

// The caller has to supply page, id, ok and text under exactly these names. `ok` must be the
// number 1 for success: the comparison is strict, so a boolean true would reject the call. The
// text is a function-local static, so the returned view stays valid after the call.
std::string_view bridge_reply_call_body() {
  static const std::string body =
      fmt::format("if (window.{}) window.{}(page, id, ok === 1, text);", kBridgeReplyFunction, kBridgeReplyFunction);
  return body;
}

// Expects name, target, payload, grows and kept as variables. An empty target turns into null
// here, matching the script form. Unlike that form it passes `grows` and `kept` on: a non-empty
// `grows` leaves the payload as unparsed text for the listener.
std::string_view bridge_event_call_body() {
  static const std::string body =
      fmt::format("if (window.{}) window.{}(name, target || null, payload, grows, kept);", kBridgeEventFunction,
                  kBridgeEventFunction);
  return body;
}

}  // namespace orvane::platform
