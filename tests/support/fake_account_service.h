#pragma once
// A stand-in for the maker's account service on 127.0.0.1: every route the
// account flows call, each answered by scripted replies (status, body, a
// slow head, a reset) in order, and every request recorded with its headers
// and raw body. Unscripted routes answer 404. Any thread.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "support/http_test_server.h"

namespace orvane::test {

enum class AccountRoute {
  wechat_authorize,   // GET  /auth/wechat/authorize
  wechat_poll,        // GET  /auth/wechat/poll
  wechat_exchange,    // POST /auth/wechat/exchange
  desktop_start,      // POST /v1/auth/supabase/desktop/start
  desktop_poll,       // GET  /v1/auth/supabase/desktop/poll
  desktop_exchange,   // POST /v1/auth/supabase/desktop/exchange
  supabase_exchange,  // POST /v1/auth/supabase/exchange
  me,                 // GET  /auth/me
  logout,             // POST /auth/logout
  identity_link,      // POST /v1/identity/link
  onboarding_role,    // POST /v1/onboarding/role
  channel_activate,   // POST /v1/channel-attributions/activate
  // The stand-in of WeChat's QR page (serve_wechat_qr_page) and its report.
  wechat_qr_page,   // GET /qr
  wechat_qr_shown,  // GET /qr/shown
};

class FakeAccountService {
 public:
  // The base address the client is pointed at ("http://127.0.0.1:<port>").
  std::string base_url() const { return server_.url(""); }

  void on(AccountRoute route, HttpReply reply);
  // A WeChat login that goes through: the authorize page, "pending" polls
  // (`pending_polls` of them) then "completed" with `code`, the exchange
  // giving `token` and the profile of `user_id`. A route's replies are used
  // in order and its last one answers every later request, so two logins
  // in a row are both scripted before the first.
  void script_wechat_login(std::string_view token, std::string_view user_id, std::string_view display_name,
                           std::size_t pending_polls = 0, std::string_view code = "code-1");

  // Serves a stand-in of WeChat's QR page, the remote page the sign-in dialog
  // frames: the class names its stylesheet targets, the stylesheet linked from
  // the page's `href` parameter as WeChat's page links it, and once that has
  // loaded a request to /qr/shown whose `title` parameter is the title's CSS
  // display ("none" when the dialog's stylesheet hid it). Returns the page's
  // address for the authorize answer.
  std::string serve_wechat_qr_page();

  // The requests that reached `route`, in arrival order.
  std::vector<RecordedRequest> requests(AccountRoute route) const;
  std::vector<RecordedRequest> requests() const { return server_.requests(); }
  bool wait_for_requests(std::size_t count) const { return server_.wait_for_requests(count); }

  HttpTestServer& server() { return server_; }

 private:
  HttpTestServer server_;
};

}  // namespace orvane::test
