#pragma once
// What may leave the machine or the user's sight once a run, or a chat
// conversation, has read from outside it (agent/outside_content.h): a web
// request, a web page read, an opened address, a write that lands on another
// machine (agent/paths/shared_folders.h).
//
// Before the mark, everything goes as its tool allows. Once marked, one rule
// for all of it, with no look at what the outgoing text holds (an encoding
// hides that from any such look): without a card goes only a fetch (a GET or
// HEAD, a page read, an opened address) with no body and no header of the
// model's own, to an address equal to one the user's own words hold (the
// spoken command; the chat: the user's messages), read as it is sent:
// scheme and host in any case, the scheme's default port written or not, an
// empty path or "/". A part of such an address, a link a page offered, another
// method or anything that goes along with the request could carry what the
// run read. Anything else asks:
// - a chat turn with its approval card (the call left pending, as its
//   destructive calls are);
// - a voice run with the notification's card (允许 / 拒绝); 允许 covers
//   exactly what the card was asked for, and a request that differs in
//   method, address, headers or body asks again;
// - a voice run without a card is refused.
// A redirect is judged where it leads, as its own request would be.
// Any thread.
#include <boost/asio/awaitable.hpp>

#include <compare>

#include <filesystem>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "agent/web/checked_web_request.h"
#include "core/result.h"
#include "core/runtime/async_mutex.h"
#include "json/value.h"

namespace orvane::agent {

struct ToolContext;

// What the card shows: the tool, the address (a URL, or the file's path),
// a web request's method and the header lines it adds, and the start of what
// goes with it (a request's body, a file's content) with the length of the
// whole, in characters. Headers and body are apart, so that many headers
// never hide the body.
struct OutboundCard {
  std::string tool;
  std::string address;
  std::string method = {};      // "GET", "POST", ...; empty for what is no web request
  std::string headers = {};     // "Name: value" lines, at most kOutboundCardBodyChars characters
  std::string body_start = {};  // at most kOutboundCardBodyChars characters; empty when nothing goes with it
  std::size_t body_chars = 0;   // of the body alone
};

// How much of a body, and of the header lines, the card shows.
inline constexpr std::size_t kOutboundCardBodyChars = 240;

// The user's answer on the card: true for 允许; an error when no answer came.
using OutboundAsk = std::function<boost::asio::awaitable<Result<bool>>(OutboundCard card)>;

// One thing that would leave.
struct Outbound {
  std::string tool;     // as the card names it
  std::string method;   // a request's method; empty for a page read, an opened address or a write
  std::string address;  // the URL, or the file's path
  std::string body;     // a request's body, a written file's content
  std::vector<std::pair<std::string, std::string>> headers{};  // the ones the model set
  auto operator<=>(const Outbound&) const = default;
};

// A voice run's card and what its user allowed. One card at a time.
class OutboundConsent {
 public:
  explicit OutboundConsent(OutboundAsk ask) : ask_(std::move(ask)) {}

  core::runtime::AsyncMutex& asking() { return asking_; }
  boost::asio::awaitable<Result<bool>> ask(OutboundCard card) const { return ask_(std::move(card)); }
  bool allowed(const Outbound& outbound) const;
  void allow(Outbound outbound);

 private:
  OutboundAsk ask_;
  core::runtime::AsyncMutex asking_;
  mutable std::mutex mutex_;
  std::set<Outbound> allowed_;
};

// The card for `outbound`: its method, its address, and the start of what
// goes with it (the headers the model set, then the body).
OutboundCard outbound_card(const Outbound& outbound);

// Whether `outbound` goes without a card in a marked run (the rule above).
bool goes_as_the_user_asked(const ToolContext& context, const Outbound& outbound);

// A voice run's write of `content` to `path`: asked as above when the write
// lands on another machine. A chat turn asks for its host writes anyway.
boost::asio::awaitable<Result<void>> consent_to_shared_write(const ToolContext& context, const json::Value& arguments,
                                                             std::string tool, std::filesystem::path path,
                                                             std::string_view content);

// The redirect check of a tool's request `sent`: each hop is judged as a
// request of its own (a chat turn cannot put a hop on its card mid-call, so
// there a hop that would ask is refused, naming where it leads), and
// `answered` keeps where the last hop went: its answer marks the run as the
// same address's own answer would.
RedirectCheck judge_redirects(std::shared_ptr<ToolContext> context, Outbound sent, std::shared_ptr<std::string> answered);

// Nothing when it may leave; else the refusal the tool returns. `arguments`
// are the call's, for the chat's card.
boost::asio::awaitable<Result<void>> consent_to_outbound(const ToolContext& context, const json::Value& arguments,
                                                         Outbound outbound);

}  // namespace orvane::agent
