#include "support/fake_account_service.h"

#include <fmt/format.h>

#include <utility>

namespace orvane::test {

namespace fake_account_service {

struct Route {
  std::string_view method;
  std::string_view path;
};

Route route_of(AccountRoute route) {
  switch (route) {
    case AccountRoute::wechat_authorize: return {"GET", "/auth/wechat/authorize"};
    case AccountRoute::wechat_poll: return {"GET", "/auth/wechat/poll"};
    case AccountRoute::wechat_exchange: return {"POST", "/auth/wechat/exchange"};
    case AccountRoute::desktop_start: return {"POST", "/v1/auth/supabase/desktop/start"};
    case AccountRoute::desktop_poll: return {"GET", "/v1/auth/supabase/desktop/poll"};
    case AccountRoute::desktop_exchange: return {"POST", "/v1/auth/supabase/desktop/exchange"};
    case AccountRoute::supabase_exchange: return {"POST", "/v1/auth/supabase/exchange"};
    case AccountRoute::me: return {"GET", "/auth/me"};
    case AccountRoute::logout: return {"POST", "/auth/logout"};
    case AccountRoute::identity_link: return {"POST", "/v1/identity/link"};
    case AccountRoute::onboarding_role: return {"POST", "/v1/onboarding/role"};
    case AccountRoute::channel_activate: return {"POST", "/v1/channel-attributions/activate"};
    case AccountRoute::wechat_qr_page: return {"GET", "/qr"};
    case AccountRoute::wechat_qr_shown: return {"GET", "/qr/shown"};
  }
  return {};
}

constexpr std::string_view kQrPage = R"(<!doctype html>
<html><head><meta charset="utf-8"></head><body>
<div class="impowerBox"><div class="title">微信登录</div><div class="qrcode">▦</div><div class="info">请使用微信扫描二维码登录</div></div>
<script>
const sheet = document.createElement('link');
sheet.rel = 'stylesheet';
sheet.href = new URLSearchParams(location.search).get('href') || '';
sheet.onload = sheet.onerror = () =>
  fetch('/qr/shown?title=' + getComputedStyle(document.querySelector('.title')).display);
document.head.append(sheet);
</script></body></html>)";

}  // namespace fake_account_service

void FakeAccountService::on(AccountRoute route, HttpReply reply) {
  const auto [method, path] = fake_account_service::route_of(route);
  server_.on(std::string(method), std::string(path), std::move(reply));
}

void FakeAccountService::script_wechat_login(std::string_view token, std::string_view user_id,
                                             std::string_view display_name, std::size_t pending_polls,
                                             std::string_view code) {
  on(AccountRoute::wechat_authorize,
     HttpReply::json(R"({"url":"https://open.weixin.qq.com/connect/qrconnect?appid=wx1","state":"state-1"})"));
  for (std::size_t i = 0; i < pending_polls; ++i) on(AccountRoute::wechat_poll, HttpReply::json(R"({"status":"pending"})"));
  on(AccountRoute::wechat_poll, HttpReply::json(fmt::format(R"({{"status":"completed","code":"{}"}})", code)));
  on(AccountRoute::wechat_exchange,
     HttpReply::json(fmt::format(R"({{"token":"{}","user":{{"id":"{}"}}}})", token, user_id)));
  on(AccountRoute::me, HttpReply::json(fmt::format(R"({{"user":{{"id":"{}","displayName":"{}","avatarUrl":null}}}})",
                                                   user_id, display_name)));
}

std::string FakeAccountService::serve_wechat_qr_page() {
  HttpReply page = HttpReply::text(std::string(fake_account_service::kQrPage));
  page.headers = {{"Content-Type", "text/html; charset=utf-8"}};
  on(AccountRoute::wechat_qr_page, std::move(page));
  on(AccountRoute::wechat_qr_shown, HttpReply::text("ok"));
  return server_.url("/qr?appid=wx1#wechat_redirect");
}

std::vector<RecordedRequest> FakeAccountService::requests(AccountRoute route) const {
  const auto [method, path] = fake_account_service::route_of(route);
  std::vector<RecordedRequest> matching;
  for (auto& request : server_.requests()) {
    const std::string_view target = request.target;
    if (request.method == method && target.substr(0, target.find('?')) == path) matching.push_back(std::move(request));
  }
  return matching;
}

}  // namespace orvane::test
