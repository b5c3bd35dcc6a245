#pragma once
// What may leave the machine or the user's sight once a run has read from
// outside its conversation (agent/outside_content.h): a web request, a web
// page read, an opened address, a write into a shared or synced folder.
//
// Before the run is marked, everything goes as its tool allows. Once marked:
// - a chat turn asks with its approval card (the call left pending, as its
//   destructive calls are);
// - a voice run asks with the notification's card (允许 / 拒绝, naming the
//   address), unless the spoken command asked for it and it carries nothing
//   of what the run read; an address the user allowed in this run is not
//   asked again for what carries nothing;
// - a voice run without a card is refused.
// What carries a piece of what the run read is asked even when the words
// asked for it: that is how a steered run shows itself. Any thread.
#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <cstddef>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/runtime/async_mutex.h"
#include "json/value.h"

namespace orvane::agent {

struct ToolContext;

// What the card shows: the tool, the address (a URL, or the file's path),
// a web request's method, and the start of what goes with it (a request's
// body, a file's content) with the length of the whole, in characters.
struct OutboundCard {
  std::string tool;
  std::string address;
  std::string method = {};      // "GET", "POST", ...; empty for what is no web request
  std::string body_start = {};  // at most kOutboundCardBodyChars characters; empty when nothing goes with it
  std::size_t body_chars = 0;
};

// How much of a body the card shows.
inline constexpr std::size_t kOutboundCardBodyChars = 240;

// The user's answer on the card: true for 允许; an error when no answer came.
using OutboundAsk = std::function<boost::asio::awaitable<Result<bool>>(OutboundCard card)>;

// A voice run's card and what its user allowed. One card at a time.
class OutboundConsent {
 public:
  explicit OutboundConsent(OutboundAsk ask) : ask_(std::move(ask)) {}

  core::runtime::AsyncMutex& asking() { return asking_; }
  boost::asio::awaitable<Result<bool>> ask(OutboundCard card) const { return ask_(std::move(card)); }
  bool allowed(const std::string& place) const;
  void allow(std::string place);

 private:
  OutboundAsk ask_;
  core::runtime::AsyncMutex asking_;
  mutable std::mutex mutex_;
  std::set<std::string> allowed_;
};

// One thing that would leave.
struct Outbound {
  std::string tool;     // as the card names it
  std::string address;  // the URL, or the file's path
  std::string place;    // what an allowance covers: the URL's origin, or the shared folder
  std::string carried;  // everything that leaves with it: the address, a body, a file's content
  bool asked_for = false;  // the spoken command asked for this
  std::string method = {};  // a web request's, as the card names it
  std::string body = {};    // what goes with it beside the address, as the card shows its start
};

// The card for `outbound`.
OutboundCard outbound_card(const Outbound& outbound);

// The spoken command asks for a web request (Chinese words, or whole English words).
bool command_asks_for_web_request(std::string_view command);

// A web request, page read or opened address of `url`, with `body` when it has one.
Outbound web_outbound(std::string tool, const std::string& url, std::string_view body, const ToolContext& context);

// A voice run's write of `content` to `path`: asked as above when the path
// lies in a shared or synced folder (agent/paths/shared_folders.h), which the
// command asked for when it names the folder. A chat turn asks for its host
// writes anyway.
boost::asio::awaitable<Result<void>> consent_to_shared_write(const ToolContext& context, const json::Value& arguments,
                                                             std::string tool, std::filesystem::path path,
                                                             std::string_view content);

// Nothing when it may leave; else the refusal the tool returns. `arguments`
// are the call's, for the chat's card.
boost::asio::awaitable<Result<void>> consent_to_outbound(const ToolContext& context, const json::Value& arguments,
                                                         Outbound outbound);

}  // namespace orvane::agent
