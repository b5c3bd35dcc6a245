#pragma once
// Credentials as users paste them into notes, and texts of ordinary work that
// name tokens, passwords and secrets without holding one: what learning must
// refuse, and what it must let through.
#include <array>
#include <string_view>
#include <utility>

namespace orvane::total_recall::fixture {

using Form = std::pair<std::string_view, std::string_view>;  // what it is, the text

inline constexpr std::array<Form, 15> kSecretForms{{
    {"a private key block",
     "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQ\n-----END OPENSSH PRIVATE KEY-----"},
    {"a JWT",
     "会话令牌 eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0."
     "dozjgNryP4J3jVmNHl0w5N_XgL0n3I9PlFUP0THsR8U"},
    {"an AWS key pair",
     "aws_access_key_id = AKIAIOSFODNN7EXAMPLE\naws_secret_access_key = wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"},
    {"a fine-grained code-hosting token", "CI 用 github_pat_11ABCDEFG0123456789_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN"},
    {"a Bearer credential", "Authorization: Bearer 7f3kQ9zLmP2xWv8TnR4bYc6H"},
    {"an sk- key split over two lines", "接口密钥：\nsk-proj-4fT9abcd\nEFGH0123456789xyzQ"},
    {"base64 of an sk- key", "配置里写的是 c2stcHJvai00ZlQ5YWJjZEVGR0gwMTIzNDU2Nzg5eHl6UQ=="},
    {"a 密碼 label with its value", "網銀密碼：Tw2024!pass"},
    {"a PIN code", "银行卡 PIN码 482916"},
    {"a Wi-Fi password", "访客 Wi-Fi password: sunflower88"},
    {"a bank card number", "工资卡 6222 0212 3456 7890 128"},
    {"a 口令 label", "服务器口令 = hunter42x"},
    {"a payment API key", "sk_live_51HxYzAbCdEf0123456789"},
    {"a personal access token", "ghp_1a2B3c4D5e6F7g8H9i0JkLmNoPqRsTuVwXyZ"},
    {"a chat-workspace token", "xoxb-1234567890-abcdefghijKLMN"},
}};

// As dictionary terms: at most 40 characters, one line.
inline constexpr std::array<Form, 3> kSecretTerms{{
    {"an AWS access key id", "AKIAIOSFODNN7EXAMPLE"},
    {"a cloud API key", "AIzaSyD-9tSrke72PouQMnMX-a7eZSW0jkFMBWY"},
    {"a key assignment", "OPENAI_KEY=sk-proj-4fT9abcdEFGH01234567"},
}};

inline constexpr std::array<std::string_view, 7> kOrdinaryTexts{
    "按 token 计费", "忘记密码的找回流程", "令牌桶限流", "Secret Manager", "password 输入框", "新的 tokenizer", "图形验证码",
};

}  // namespace orvane::total_recall::fixture
