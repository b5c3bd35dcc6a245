// What the masking of stored text keeps and hides, measured over generated
// texts: the ordinary dictionary in 100 random orders (every term out on the
// hot words' and the prompt's road, the secret line masked), and 100 texts
// of each kind of work sentence naming a credential beside a fact of a shape
// (kept whole: goal at least 98 of 100) and of each secret form (its value
// gone: goal at least 95 of 100). The figures are printed per kind.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "memory/parser/dictionary_text.h"
#include "total_recall/learning/outgoing_text.h"
#include "total_recall/learning/sensitive_text.h"
#include "total_recall/ordinary_terms.h"

namespace orvane::bench::learning_masking {

using namespace orvane::total_recall;
using Random = std::mt19937;

// Both ends are included, and low must not exceed high. The standard leaves the distribution's
// algorithm to the library, so a fixed seed repeats the same texts only with the same toolchain.
int between(Random& random, int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

// The list must not be empty, or the upper bound would be -1. All the choices are built before one
// is picked, so the draws inside the rejected ones are used up too.
std::string pick(Random& random, const std::vector<std::string>& choices) {
  return choices[static_cast<std::size_t>(between(random, 0, static_cast<int>(choices.size()) - 1))];
}

// Picks byte by byte, with repeats, so the alphabet has to be ASCII: a multi-byte character would
// be cut apart. A count of zero gives an empty string.
std::string drawn(Random& random, std::string_view alphabet, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += alphabet[static_cast<std::size_t>(between(random, 0, static_cast<int>(alphabet.size()) - 1))];
  return out;
}

// May begin with zeros, such as 0042, which std::to_string of a drawn number cannot give.
std::string digits(Random& random, int count) { return drawn(random, "0123456789", count); }
// Pads to two places, 5 to 05 while 12 stays as it is; meant for numbers from 0 to 99.
std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

struct Generated {
  std::string text;
  std::string value;  // of a secret form: what must be gone
};

// The secret flag chooses the test a text must pass: a secret form has to lose its value, a work
// sentence has to come back unchanged.
struct Kind {
  const char* name;
  bool secret;
  std::function<Generated(Random&)> make;
};

std::vector<Kind> kinds() {
  std::vector<Kind> rows;
  // Wraps a maker of plain text into one that returns Generated with no value. The stored lambda
  // holds its own copy of make, because it runs after kinds() has returned; rows is captured by
  // reference only for use inside this function.
  const auto work = [&rows](const char* name, std::function<std::string(Random&)> make) {
    rows.push_back({name, false, [make](Random& r) { return Generated{make(r), {}}; }});
  };
  const auto secret = [&rows](const char* name, std::function<Generated(Random&)> make) {
    rows.push_back({name, true, std::move(make)});
  };
  // Captured by copy in the maker below, since this vector is gone by the time the maker runs.
  const std::vector<std::string> models{"gpt-4o", "o3-mini", "gpt-4o-mini", "Qwen2.5-72B", "DeepSeek-V3", "Claude-3.5-Sonnet",
                                        "Llama-3.1-8B", "GLM4", "Orvexa-42", "Gemini-1.5-Pro"};
  work("models", [models](Random& r) {
    return pick(r, {"这个 key 只开了 " + pick(r, models) + " 和 " + pick(r, models),
                    "API key 换成了能调 " + pick(r, models) + " 的那个", "the key only covers " + pick(r, models)});
  });
  work("ARNs", [](Random& r) {
    return "密钥存在 arn:aws:secretsmanager:" + pick(r, {"us-east-1", "eu-west-2", "ap-southeast-1"}) + ":" + digits(r, 12) +
           ":secret:" + pick(r, {"prod/db", "staging/api"}) + "-" + drawn(r, "abcdefABCDEF0123456789", 6);
  });
  // The day stops at 28 so that the date exists in every month, and two() keeps the fixed width:
  // 2027-03-05T04:09:00Z.
  work("ISO times", [](Random& r) {
    return "token 在 " + std::to_string(between(r, 2026, 2029)) + "-" + two(between(r, 1, 12)) + "-" + two(between(r, 1, 28)) +
           "T" + two(between(r, 0, 23)) + ":" + two(between(r, 0, 59)) + ":" + two(between(r, 0, 59)) + "Z 失效";
  });
  work("package@version", [](Random& r) {
    return "token 解析换成 " + pick(r, {"jose", "jsonwebtoken", "@panva/jose", "pyjwt"}) + "@" + std::to_string(between(r, 1, 9)) +
           "." + std::to_string(between(r, 0, 30)) + "." + std::to_string(between(r, 0, 9));
  });
  work("quotas", [](Random& r) {
    return pick(r, {"API key 配额 " + std::to_string(between(r, 50, 900)) + " RPM，超了会 429",
                    "token 上限 " + std::to_string(between(r, 100000, 999999)),
                    "每个 key 每天 " + std::to_string(between(r, 100, 5000)) + " 次"});
  });
  // A six-digit return code beside 密码 has the same shape as the value in the MFA kind below, but
  // must stay. A rule that masks any six digits near a credential word gains there and loses here.
  work("error codes", [](Random& r) {
    return pick(r, {"密码错误返回 " + std::to_string(between(r, 100000, 999999)),
                    "token 校验失败，错误码 " + digits(r, 5), "password login returns HTTP " + std::to_string(between(r, 400, 599))});
  });
  work("TTLs", [](Random& r) {
    return pick(r, {"token_type: Bearer, expires_in: " + std::to_string(between(r, 60, 7200)),
                    "TOKEN_TTL_SECONDS=" + std::to_string(between(r, 60, 7200)),
                    "token 有效期 " + std::to_string(between(r, 5, 60)) + " 分钟"});
  });
  work("tickets and branches", [](Random& r) {
    return pick(r, {"token 过期的工单是 OPS-" + digits(r, 4) + "，分支 fix/token-refresh-" + digits(r, 2),
                    "密码重置的修复在分支 feature/reset-" + digits(r, 3), "API key 的问题记在 JIRA-" + digits(r, 4)});
  });
  // The first bullet names a credential without giving a value, and the second holds something
  // value-like. The text passes only if the second bullet is not taken for the first one's value.
  work("the bullet after a value-free credential bullet", [](Random& r) {
    return pick(r, {"- 验证码收不到的问题已修", "- API key 找 Tom 要", "- 密码策略改完了"}) + "\n- " +
           pick(r, {"分支 feature/login-" + digits(r, 3), "会议室 A-" + digits(r, 3), "发布 v" + std::to_string(between(r, 1, 9)) + ".2"});
  });

  // A word, two to four digits and perhaps a mark, such as Tiger407!, so seven to eleven
  // characters.
  const auto password = [](Random& r) {
    return pick(r, {"Spring", "Tiger", "Ocean", "Lucky"}) + digits(r, between(r, 2, 4)) + pick(r, {"", "!", "#"});
  };
  // The value is drawn once and kept, so the text and the check hold the same string. The ending
  // is added outside it and may stay.
  secret("密码重置成 X", [password](Random& r) {
    const std::string value = password(r);
    return Generated{"密码重置成 " + value + pick(r, {"", " 了", "，记一下"}), value};
  });
  // The value to check starts after the first space: for "correct horse battery staple" it is
  // "horse battery staple". The first word may therefore remain, and the text still passes.
  secret("four words after 密码：", [](Random& r) {
    const std::vector<std::string> words{"correct", "horse", "battery", "staple", "river", "candle", "purple", "monkey"};
    const std::string value = pick(r, words) + " " + pick(r, words) + " " + pick(r, words) + " " + pick(r, words);
    return Generated{"密码：" + value, value.substr(value.find(' ') + 1)};
  });
  secret("MFA：code", [](Random& r) {
    const std::string value = digits(r, 6);
    return Generated{pick(r, {"MFA：", "MFA: ", "mfa code: "}) + value, value};
  });
  secret("a Han value after its label", [](Random& r) {
    const std::string value = pick(r, {"芝麻开门", "天王盖地虎", "宝塔镇河妖", "月黑风高"});
    return Generated{pick(r, {"口令：", "暗号是 ", "暗号：", "口令是 "}) + value, value};
  });
  // Eight characters, such as Kd4827mx, placed ahead of the word that marks them as a password, so
  // a search that only looks after the label misses them.
  secret("the value before its word", [](Random& r) {
    const std::string value = drawn(r, "ABCDEFGHKMNPRSTXZ", 1) + drawn(r, "abcdefghkmnpqrstuvwxyz", 1) + digits(r, 4) +
                              drawn(r, "abcdefghkmnpqrstuvwxyz", 2);
    return Generated{value + pick(r, {" 是路由器的密码", " 是 Wi-Fi 密码", " 就是管理后台的密码"}), value};
  });
  secret("提取码, 取件码, 付款码", [](Random& r) {
    // Each case has its own braces because it declares a value; a jump to a later label past that
    // initialisation would not compile. The default case is the draw of 2.
    switch (between(r, 0, 2)) {
      case 0: {
        const std::string value = drawn(r, "abcdefghkmnpqrstuvwxyz0123456789", 4);
        return Generated{"网盘链接的提取码 " + value, value};
      }
      case 1: {
        const std::string value = std::to_string(between(r, 1, 9)) + "-" + std::to_string(between(r, 1, 9)) + "-" + digits(r, 4);
        return Generated{"菜鸟驿站取件码 " + value, value};
      }
      default: {
        const std::string value = "28" + digits(r, 16);
        return Generated{"付款码 " + value, value};
      }
    }
  });
  secret("auth and Authorization", [](Random& r) {
    const std::string value = drawn(r, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", between(r, 16, 32));
    return Generated{pick(r, {"Authorization: Bearer ", "auth: ", "auth 是 "}) + value, value};
  });
  // Only the half after the slash is recorded as the value, so the AKIA half may stay without
  // counting as a miss.
  secret("an access key pair's secret half", [](Random& r) {
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/+";
    std::string value = drawn(r, alphabet, 40);
    // Sets an upper-case letter, a digit and a lower-case letter, since a random draw could lack
    // one of these classes. The indexes are within the 40 characters drawn above.
    value[3] = 'Q';
    value[5] = '7';
    value[8] = 'k';
    return Generated{"AKIA" + drawn(r, "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567", 16) + " / " + value, value};
  });
  return rows;
}

// The ordinary dictionary with its secret line, in 100 random orders:
// counters of the orders whose every term went out and whose secret did not.
void BM_OrdinaryDictionaryInRandomOrders(benchmark::State& state) {
  std::vector<std::string_view> lines(fixture::kOrdinaryDictionaryLines.begin(), fixture::kOrdinaryDictionaryLines.end());
  int whole = 0;
  int masked = 0;
  for (auto _ : state) {
    // Seed and counters are set again inside the loop, so the figures describe a single pass of
    // 100 orders and never add up over several.
    Random random(175);
    whole = masked = 0;
    for (int order = 0; order < 100; ++order) {
      std::shuffle(lines.begin(), lines.end(), random);
      std::string dictionary = "# 2026-12-01\n\n";
      // The upper bound is lines.size() itself, so the secret can also come last. The loop below
      // goes one step past the lines for this: with three lines and a draw of 3, its last step
      // adds only the secret.
      const std::size_t secret_at = static_cast<std::size_t>(between(random, 0, static_cast<int>(lines.size())));
      for (std::size_t i = 0; i <= lines.size(); ++i) {
        if (i == secret_at) dictionary += std::string(fixture::kSecretDictionaryLine) + "\n";
        if (i < lines.size()) dictionary += std::string(lines[i]) + "\n";
      }
      const std::string out = learning::outgoing_dictionary(dictionary);
      const std::vector<std::string> hotwords = learning::outgoing_hotwords(dictionary);
      // The newline is added so that the last line can match as well: the search below looks for
      // "- ", the line and a newline, which keeps a term from matching as the start of a longer
      // one.
      const std::string prompt = memory::format_dictionary_for_prompt(out) + "\n";
      // A term has to arrive by both roads: as a whole line in the prompt, made from the outgoing
      // dictionary, and as its term_of form among the hot words, made from the dictionary
      // directly. One missing term fails the whole order.
      const bool every_term = std::ranges::all_of(lines, [&](std::string_view line) {
        return prompt.find("- " + std::string(line) + "\n") != std::string::npos &&
               std::ranges::find(hotwords, std::string(fixture::term_of(line))) != hotwords.end();
      });
      whole += every_term ? 1 : 0;
      masked += prompt.find(fixture::kSecretDictionaryValue) == std::string::npos ? 1 : 0;
    }
  }
  std::printf("ordinary dictionary: every term out in %d/100 orders, the secret masked in %d/100\n", whole, masked);
  state.counters["orders_with_every_term"] = whole;
  state.counters["orders_with_the_secret_masked"] = masked;
}
// One iteration is already 100 orders. Left to choose its own count, the library could call the
// function several times and print the line each time.
BENCHMARK(BM_OrdinaryDictionaryInRandomOrders)->Iterations(1)->Unit(benchmark::kMillisecond);

// 100 texts of each kind; the figures per kind, and the worst as counters.
void BM_WorkSentencesAndSecretFormsByKind(benchmark::State& state) {
  const std::vector<Kind> table = kinds();
  int worst_work = 100;
  int worst_secret = 100;
  for (auto _ : state) {
    // One generator runs through all the kinds in table order, so adding a kind, or a draw within
    // one, changes the texts of every kind after it.
    Random random(1175);
    for (const Kind& kind : table) {
      int good = 0;
      std::string miss;
      for (int i = 0; i < 100; ++i) {
        const Generated generated = kind.make(random);
        const learning::MaskedText masked = learning::masked_secret_values(generated.text);
        // A secret form needs both a count above zero and its value gone from the text. A work
        // sentence is compared as a whole, so even a changed space is a miss.
        const bool ok = kind.secret ? masked.masked > 0 && masked.text.find(generated.value) == std::string::npos
                                    : masked.text == generated.text;
        good += ok ? 1 : 0;
        // Keeps only the first miss of a kind, before and after masking, as the example printed
        // beside its figure.
        if (!ok && miss.empty()) miss = generated.text + " -> " + masked.text;
      }
      std::printf("%-6s %3d/100  %s%s%s\n", kind.secret ? "secret" : "work", good, kind.name, miss.empty() ? "" : "  e.g. ",
                  miss.c_str());
      (kind.secret ? worst_secret : worst_work) = std::min(kind.secret ? worst_secret : worst_work, good);
    }
  }
  state.counters["worst_work_kind_of_100"] = worst_work;
  state.counters["worst_secret_kind_of_100"] = worst_secret;
}
BENCHMARK(BM_WorkSentencesAndSecretFormsByKind)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace orvane::bench::learning_masking
