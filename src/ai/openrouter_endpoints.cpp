/*
 * Fetches the upstream endpoints of one OpenRouter model and reduces the reply to a fixed JSON
 * shape. The model id is validated before it becomes part of the URL, then the reply passes
 * through status, syntax and structure checks in that order. Each entry is parsed into a record
 * and written back out, so fields outside the record are dropped and absent ones become null. A
 * fault in the request or the overall reply fails the whole call, while an entry without a usable
 * tag is only skipped.
 */
#include "ai/openrouter_endpoints.h"

#include <fmt/format.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "ai/request_shaping.h"
#include "config/ai/provider_base_urls.h"
#include "config/ai/provider_settings.h"
#include "core/text.h"
#include "json/integers.h"
#include "json/value.h"
#include "net/http_client.h"
#include "net/http_client_set.h"
#include "net/transport_errors.h"

namespace orvane::ai {

namespace {

using nlohmann::json;

// JSON integers and fractions both pass, so 99 becomes 99.0; a numeric string such as "99" counts
// as absent.
std::optional<double> number(const json* value) {
  if (!value || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

using orvane::json::find_member;

nlohmann::ordered_json optional_json(const std::optional<double>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json percentiles_json(const std::optional<LatencyPercentiles>& value) {
  if (!value) return nullptr;
  return {{"p50", optional_json(value->p50)},
          {"p75", optional_json(value->p75)},
          {"p90", optional_json(value->p90)},
          {"p99", optional_json(value->p99)}};
}

}  // namespace

// The id is pasted into a URL path without escaping, so characters such as "?", "#", "%" and inner
// spaces have to be refused. For example, " /vendor/model:free/ " becomes "vendor/model:free"; the
// slash in the middle stays.
Result<std::string> validate_openrouter_model_id(std::string_view model) {
  std::string_view id = core::trim_white_space(model);
  while (id.starts_with('/')) id.remove_prefix(1);
  while (id.ends_with('/')) id.remove_suffix(1);
  if (id.empty()) return fail("请先填写 OpenRouter 模型 ID");
  for (const char c : id) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                         c == '.' || c == '/' || c == ':' || c == '_';
    if (!allowed) return fail("OpenRouter 模型 ID 包含不支持的字符");
  }
  return std::string(id);
}

std::optional<LatencyPercentiles> parse_latency_percentiles(const json* value) {
  if (!value || value->is_null()) return std::nullopt;
  LatencyPercentiles percentiles{number(find_member(*value, "p50")), number(find_member(*value, "p75")),
                                 number(find_member(*value, "p90")), number(find_member(*value, "p99"))};
  // One usable figure is enough to keep the record: {"p50": 120} gives p50 and three empty fields,
  // while {"p50": "120"} gives no record at all.
  if (!percentiles.p50 && !percentiles.p75 && !percentiles.p90 && !percentiles.p99) return std::nullopt;
  return percentiles;
}

std::optional<OpenRouterEndpointInfo> parse_openrouter_endpoint(const json& entry) {
  const json* tag = find_member(entry, "tag");
  if (!tag || !tag->is_string()) return std::nullopt;
  // This is a view into the string held by the JSON entry, so it is valid only while the entry is;
  // the next lines copy it into the record.
  const std::string_view trimmed = core::trim_white_space(tag->get_ref<const std::string&>());
  if (trimmed.empty()) return std::nullopt;
  OpenRouterEndpointInfo info;
  info.tag = std::string(trimmed);
  // Reads info.tag as the fallback, so it must run after the tag is set. Only a missing or
  // non-string value falls back; an empty string is kept as it is.
  auto text_or_tag = [&](std::string_view name) {
    const json* value = find_member(entry, name);
    return value && value->is_string() ? value->get<std::string>() : info.tag;
  };
  info.name = text_or_tag("name");
  info.provider_name = text_or_tag("provider_name");
  if (const json* status = find_member(entry, "status")) info.status = orvane::json::as_int64(*status);
  if (const json* parameters = find_member(entry, "supported_parameters"); parameters && parameters->is_array())
    for (const json& parameter : *parameters)
      if (parameter.is_string()) info.supported_parameters.push_back(parameter.get<std::string>());
  info.uptime_last_30m = number(find_member(entry, "uptime_last_30m"));
  info.uptime_last_5m = number(find_member(entry, "uptime_last_5m"));
  info.uptime_last_1d = number(find_member(entry, "uptime_last_1d"));
  info.latency_last_30m = parse_latency_percentiles(find_member(entry, "latency_last_30m"));
  info.throughput_last_30m = parse_latency_percentiles(find_member(entry, "throughput_last_30m"));
  return info;
}

nlohmann::ordered_json write_openrouter_endpoint_json(const OpenRouterEndpointInfo& endpoint) {
  return {{"name", endpoint.name},
          {"provider_name", endpoint.provider_name},
          {"tag", endpoint.tag},
          {"status", endpoint.status ? nlohmann::ordered_json(*endpoint.status) : nlohmann::ordered_json(nullptr)},
          {"supported_parameters", endpoint.supported_parameters},
          {"uptime_last_30m", optional_json(endpoint.uptime_last_30m)},
          {"uptime_last_5m", optional_json(endpoint.uptime_last_5m)},
          {"uptime_last_1d", optional_json(endpoint.uptime_last_1d)},
          {"latency_last_30m", percentiles_json(endpoint.latency_last_30m)},
          {"throughput_last_30m", percentiles_json(endpoint.throughput_last_30m)}};
}

// The configuration and model are taken by value because the coroutine suspends during the
// request; its own copies stay valid even if the caller's objects are gone by then.
boost::asio::awaitable<Result<nlohmann::ordered_json>> list_openrouter_model_endpoints(config::AppConfig config,
                                                                                       std::string model) {
  auto id = validate_openrouter_model_id(model);
  if (!id) co_return fail(id.error());
  const std::string base = normalize_api_base_url(
      config::provider_endpoint_from_config(config, "openrouter").value_or(std::string(config::kOpenRouterBaseUrl)));
  net::HttpRequest request;
  request.url = fmt::format("{}/models/{}/endpoints", base, *id);
  // The key is optional: without one the request goes out with no Authorization header instead of
  // failing here.
  if (auto key = config::provider_api_key_from_config(config, "openrouter"))
    request.headers.push_back({"Authorization", "Bearer " + *key});
  request.timeout = std::chrono::seconds(12);
  auto sent = co_await net::http_client_for_provider("openrouter")->send_streaming(std::move(request));
  if (!sent) co_return fail(fmt::format("OpenRouter 服务商列表获取失败: {}", net::describe_request_error(sent.error())));
  // The body is read before the status is looked at: a refusal's own words
  // are in it.
  auto body = co_await sent->read_all();
  if (!body) co_return fail(fmt::format("OpenRouter 服务商列表读取失败: {}", body.error().message()));
  const std::uint16_t status = sent->head().status;
  if (status < 200 || status > 299) co_return fail(net::http_status_error_message(status, *body));
  // With exceptions switched off, malformed JSON comes back as a discarded value, which the next
  // line turns into an ordinary failure.
  const json reply = json::parse(*body, nullptr, false);
  if (reply.is_discarded()) co_return fail("OpenRouter 服务商列表响应格式异常");
  const json* data = find_member(reply, "data");
  const json* endpoints = data ? find_member(*data, "endpoints") : nullptr;
  if (!endpoints || !endpoints->is_array()) co_return fail("OpenRouter 服务商列表响应缺少 endpoints");
  // Starting from an explicit array makes an empty result "[]" rather than null; a model whose
  // entries are all skipped still counts as a success.
  nlohmann::ordered_json listed = nlohmann::ordered_json::array();
  for (const json& entry : *endpoints)
    if (auto info = parse_openrouter_endpoint(entry)) listed.push_back(write_openrouter_endpoint_json(*info));
  co_return listed;
}

}  // namespace orvane::ai
