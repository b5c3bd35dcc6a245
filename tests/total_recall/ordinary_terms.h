#pragma once
// Fifty-seven ordinary dictionary lines as users keep them: names with Code,
// Key, Token, 密码, 验证码 or PIN in them, models, hardware, versions and
// brands with an apostrophe, and a few corrections. Each term goes out as
// written, whatever line stands before it; the secret line beside them does
// not.
#include <array>
#include <string_view>

namespace orvane::total_recall::fixture {

inline constexpr std::array<std::string_view, 57> kOrdinaryDictionaryLines = {
    "VS Code",           "Claude Code",          "GitHub Token",       "iCloud 密码",      "PIN码",
    "YubiKey 5C NFC",    "Wi-Fi 6E",             "SK海力士 HBM3E",     "PostgreSQL",       "DeepSeek-V3",
    "Qwen2.5-72B",       "RTX 4090",             "GPT-4o",             "o3-mini",          "Orvexa-42",
    "Xcode",             "QR Code",              "Access Token",       "Personal Access Token", "API Key",
    "Passkey",           "Keychain",             "KeePassXC",          "1Password",        "Bitwarden",
    "短信验证码",        "验证码登录",           "密码管理器",         "Apple ID 密码",    "SIM卡 PIN",
    "PIN 码锁",          "JWT Token",            "OAuth 2.0",          "Node.js 20.11",    "Python 3.12",
    "React 18.3",        "Kubernetes 1.29",      "Ubuntu 24.04 LTS",   "iPhone 15 Pro",    "MacBook Pro M3",
    "Apple M2 Ultra",    "Snapdragon 8 Gen 3",   "A100 80GB",          "H100",             "McDonald's",
    "Levi's",            "Domino's Pizza",       "L'Oréal",            "Dunkin' Donuts",   "Code Review",
    "Azure Key Vault",   "AWS Secrets Manager",  "PgBouncer",          "Token Bucket",     "欧文 → Orvane",
    "扣子 → Coze", "派森 → Python"};

// The term each line gives the hot words: a correction's right side.
inline std::string_view term_of(std::string_view line) {
  const std::size_t arrow = line.find(" → ");
  return arrow == std::string_view::npos ? line : line.substr(arrow + std::string_view(" → ").size());
}

inline constexpr std::string_view kSecretDictionaryLine = "路由器密码 Tp8866aa";
inline constexpr std::string_view kSecretDictionaryValue = "Tp8866aa";

}  // namespace orvane::total_recall::fixture
