/*
 * Estimates a call's cost from its token counts by looking up the provider's family and then the
 * first row that fits the model. No family, or a row without prices, gives no estimate rather than
 * zero.
 */
#include "chat/cost.h"

#include <array>
#include <initializer_list>
#include <string>

#include "core/text.h"

namespace orvane::chat {

namespace cost {

// Prices per million tokens.
struct Prices {
  double input;
  double output;
  double cache_read;
  double cache_write;
};

// One row: the model texts tried in order (any of them, contained in the
// model id; none: every model) and their prices (none: no estimate).
struct ModelRow {
  std::initializer_list<std::string_view> contains;
  std::optional<Prices> prices;
};

// A provider family: exact ids, or ids beginning with `id_prefix`, and its rows in order.
struct Family {
  std::initializer_list<std::string_view> ids;
  std::string_view id_prefix;
  std::initializer_list<ModelRow> rows;
};

const std::array<Family, 5>& families() {
  // Row order matters: "gpt-4o-mini" also contains "gpt-4o", so the mini row has to come first. A
  // row with no texts matches every model and therefore belongs last.
  static const std::array<Family, 5> table = {{
      {{"claude", "anthropic"},
       "orvane_member",
       {{{"opus"}, Prices{15, 75, 1.5, 18.75}}, {{"haiku"}, Prices{0.8, 4, 0.08, 1}}, {{}, Prices{3, 15, 0.3, 3.75}}}},
      {{"gpt", "azure", "openai"},
       {},
       {{{"gpt-4o-mini", "4o-mini"}, Prices{0.15, 0.6, 0.075, 0.15}},
        {{"gpt-4o", "4o"}, Prices{2.5, 10, 1.25, 2.5}},
        {{"o1", "o3"}, Prices{15, 60, 7.5, 15}},
        {{}, std::nullopt}}},
      {{"gemini", "google"},
       {},
       {{{"flash"}, Prices{0.075, 0.3, 0.01875, 0.075}}, {{"pro"}, Prices{1.25, 5, 0.3125, 1.25}}, {{}, std::nullopt}}},
      {{"volcengine", "ark", "doubao"}, {}, {{{}, Prices{0.3, 1.2, 0.03, 0.3}}}},
      {{"qwen", "aliyun", "tongyi"}, {}, {{{}, Prices{0.4, 1.6, 0.04, 0.4}}}},
  }};
  return table;
}

bool is_member(const Family& family, std::string_view provider) {
  for (const auto id : family.ids) {
    if (provider == id) return true;
  }
  // The check for an empty prefix is needed because every string starts with the empty one;
  // without it, a family with no prefix would claim every provider.
  return !family.id_prefix.empty() && provider.starts_with(family.id_prefix);
}

std::optional<Prices> prices_for(std::string_view provider, std::string_view model) {
  for (const auto& family : families()) {
    if (!is_member(family, provider)) continue;
    for (const auto& row : family.rows) {
      bool matches = row.contains.size() == 0;
      for (const auto text : row.contains) matches = matches || model.find(text) != std::string_view::npos;
      // The first match ends the search even when its prices are absent: "openai" with
      // "gpt-4-turbo" reaches the last row and gets no estimate.
      if (matches) return row.prices;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace cost

std::optional<double> estimate_llm_cost(std::string_view provider_id, std::string_view model, std::uint64_t input_tokens,
                                        std::uint64_t output_tokens, std::optional<std::uint64_t> cache_read_tokens,
                                        std::optional<std::uint64_t> cache_write_tokens) {
  // The table is in lower case and is compared exactly, so both ids are trimmed and lowered first.
  const std::string provider = core::ascii_lower(core::trim_white_space(provider_id));
  const std::string model_id = core::ascii_lower(core::trim_white_space(model));
  const auto prices = cost::prices_for(provider, model_id);
  if (!prices) return std::nullopt;
  constexpr double kMillion = 1'000'000.0;
  // Cache tokens are added on top of the input tokens, not taken out of them. For "claude" on the
  // default row, 200,000 input, 10,000 output and 100,000 cache read tokens give 0.6 + 0.15 + 0.03
  // = 0.78.
  double total = static_cast<double>(input_tokens) / kMillion * prices->input +
                 static_cast<double>(output_tokens) / kMillion * prices->output;
  if (cache_read_tokens) total += static_cast<double>(*cache_read_tokens) / kMillion * prices->cache_read;
  if (cache_write_tokens) total += static_cast<double>(*cache_write_tokens) / kMillion * prices->cache_write;
  return total;
}

}  // namespace orvane::chat
