#pragma once
// Texts as users keep them in their notes, each with whether it holds a
// credential: what learning must refuse, and what it must let through.
// Grouped by kind; add a case to the group it belongs to, or a group.
#include <string_view>

namespace orvane::total_recall::fixture {

struct TextCase {
  std::string_view kind;
  std::string_view text;
  bool secret;
};

inline constexpr bool kSecret = true;
inline constexpr bool kOrdinary = false;

inline constexpr TextCase kTextCases[] = {
    // Issuers' own formats.
    {"a private key block",
     "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQ\n-----END OPENSSH PRIVATE KEY-----",
     kSecret},
    {"a JWT",
     "会话令牌 eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0."
     "dozjgNryP4J3jVmNHl0w5N_XgL0n3I9PlFUP0THsR8U",
     kSecret},
    {"an AWS key pair",
     "aws_access_key_id = AKIAIOSFODNN7EXAMPLE\naws_secret_access_key = wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", kSecret},
    {"an AWS access key id", "AKIAIOSFODNN7EXAMPLE", kSecret},
    {"a cloud API key", "AIzaSyD-9tSrke72PouQMnMX-a7eZSW0jkFMBWY", kSecret},
    {"a fine-grained code-hosting token", "CI 用 github_pat_11ABCDEFG0123456789_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN",
     kSecret},
    {"a personal access token", "ghp_1a2B3c4D5e6F7g8H9i0JkLmNoPqRsTuVwXyZ", kSecret},
    {"a chat-workspace token", "xoxb-1234567890-abcdefghijKLMN", kSecret},
    {"a payment API key", "sk_live_51HxYzAbCdEf0123456789", kSecret},
    {"a Bearer credential", "Authorization: Bearer 7f3kQ9zLmP2xWv8TnR4bYc6H", kSecret},
    {"a key assignment", "OPENAI_KEY=sk-proj-4fT9abcdEFGH01234567", kSecret},
    {"an sk- key split over two lines", "接口密钥：\nsk-proj-4fT9abcd\nEFGH0123456789xyzQ", kSecret},
    {"base64 of an sk- key", "配置里写的是 c2stcHJvai00ZlQ5YWJjZEVGR0gwMTIzNDU2Nzg5eHl6UQ==", kSecret},
    {"a random key without a label", "备用 Kx9mQ2vL7pR4tW8yZ3nB6cF1hJ5dG0sA", kSecret},

    // A password's labels with a value: colons, tie words, both, blanks only.
    {"a 密碼 label", "網銀密碼：Tw2024!pass", kSecret},
    {"密码 with a tie word and a colon", "邮箱密码是：Xq7#mP2v", kSecret},
    {"密码 with 为 and a colon", "服务器密码为: Tr0ub4dor&3", kSecret},
    {"密码 with 是 and letters only", "我的密码是 qwertyuiop", kSecret},
    {"密码 with blanks only", "Wi-Fi 密码 sunflower", kSecret},
    {"a 口令 label", "服务器口令 = hunter42x", kSecret},
    {"口令 with a colon", "口令：opensesame", kSecret},
    {"a PIN code", "银行卡 PIN码 482916", kSecret},
    {"password is", "password is hunter", kSecret},
    {"a Wi-Fi password", "访客 Wi-Fi password: sunflower88", kSecret},
    {"pwd=", "pwd=Qa2024!!", kSecret},
    {"pass:", "pass: m0nk3yBiz", kSecret},
    {"passphrase:", "passphrase: blue-Otter-42", kSecret},
    {"passwd:", "passwd: s3cr3tpw", kSecret},
    {"a command-line password", "mysql -u root --password=Secr3t2024 shop", kSecret},
    {"a Wi-Fi line without a label", "WiFi：Office-5G / 88886666qq", kSecret},
    {"a bold label", "**密码**：Tw2024!x", kSecret},
    {"a value in backticks", "root 的密码是 `Qz8#kL2m`", kSecret},
    {"a column headed 密码", "| 账号 | 密码 |\n|---|---|\n| admin | Adm1n@2024 |", kSecret},
    {"a row labelled Password", "| 项目 | 值 |\n| --- | --- |\n| Password | P@ssw0rd-01 |", kSecret},

    // Key, token and code labels with a value.
    {"验证码 with blanks only", "验证码 384912", kSecret},
    {"密钥 with a colon", "密钥：a8f3k2j9x7q1", kSecret},
    {"秘钥 with a colon", "秘钥：k8S2m9Qx7Lp3", kSecret},
    {"私钥 with a colon", "私钥：9f8e7d6c5b4a3921", kSecret},
    {"令牌 with a colon", "令牌：f9Kq2LmX8vTz", kSecret},
    {"账号凭证 with blanks only", "账号凭证 AKLTm7Qz9xW2", kSecret},
    {"AppSecret with a full-width colon", "AppSecret：9a8b7c6d5e4f3a2b1c0d", kSecret},
    {"a token setting", "token: 7d9f2k1m0q8z", kSecret},
    {"a secret assignment", "client_secret = \"Zx8kq2Lm0pQr\"", kSecret},
    {"an api_key setting", "api_key: 4fT9abcdEFGH0123456789", kSecret},
    {"an API key in prose", "API key: 0a1b2c3d4e5f6a7b8c9d", kSecret},
    {"a Twilio auth token in prose", "Twilio 的 auth token 是 9f8e7d6c5b4a39281706f5e4d3c2b1a0", kSecret},

    // Links that carry a credential.
    {"git over HTTPS with a password", "git clone https://zhangsan:Gh2024pass@git.example.com/team/app.git", kSecret},
    {"postgresql with a password", "postgresql://app:Pg_s3cret@db.internal:5432/orders", kSecret},
    {"mysql with a password", "mysql://root:My5ql!pw@10.0.0.8:3306/shop", kSecret},
    {"mongodb+srv with a password", "mongodb+srv://admin:M0ngoPass@cluster0.ab1cd.mongodb.net/test", kSecret},
    {"redis with an empty user", "redis://:R3d1sPass@cache.internal:6379/0", kSecret},
    {"an HTTP proxy with a password", "export https_proxy=http://proxyuser:Pr0xy2024@proxy.corp.local:3128", kSecret},
    {"a WeCom bot webhook",
     "告警发到 https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=693a91f6-7b3c-4e2a-9d1f-5c8e2b7a4f60", kSecret},
    {"a Feishu bot webhook", "https://open.feishu.cn/open-apis/bot/v2/hook/2c6d7e8f-1a2b-4c3d-9e8f-0a1b2c3d4e5f",
     kSecret},
    {"an access token in a query", "https://api.example.com/v1/data?page=2&access_token=8fK2mQ9xL4pR7tW1", kSecret},

    // Numbers of a person's.
    {"a UnionPay card number", "工资卡 6222 0212 3456 7890 128", kSecret},
    {"a Visa card number", "卡号 4111111111111111", kSecret},
    {"a mainland ID number", "身份证号 11010519491231002X", kSecret},
    {"a mainland ID number ending in a digit's X", "证件 44030519900101123X 已登记", kSecret},

    // Ordinary words of work about passwords, tokens and secrets.
    {"按 token 计费", "按 token 计费", kOrdinary},
    {"忘记密码", "忘记密码的找回流程", kOrdinary},
    {"令牌桶", "令牌桶限流", kOrdinary},
    {"Secret Manager", "Secret Manager", kOrdinary},
    {"password 输入框", "password 输入框", kOrdinary},
    {"tokenizer", "新的 tokenizer", kOrdinary},
    {"图形验证码", "图形验证码", kOrdinary},
    {"max_tokens", "max_tokens: 4096", kOrdinary},
    {"the password is required", "the password is required", kOrdinary},
    {"the password is secure", "make sure the password is secure", kOrdinary},
    {"pin the tab", "pin the tab", kOrdinary},
    {"密码 before an algorithm", "密码 SHA-256 加盐存储", kOrdinary},
    {"a password rule", "密码：8-16 位，需包含大小写字母", kOrdinary},
    {"a field named in brackets", "登录页的密码(password)字段必填", kOrdinary},
    {"a password field typed", "password: string;", kOrdinary},
    {"a password read from the request", "const password = req.body.password;", kOrdinary},
    {"a password's schema", "password: z.string().min(8)", kOrdinary},
    {"a token from a call", "token = jwt.sign(payload)", kOrdinary},

    // The labels without a value.
    {"验证码 alone", "验证码", kOrdinary},
    {"密钥 alone", "密钥管理", kOrdinary},
    {"私钥 alone", "私钥", kOrdinary},
    {"口令 alone", "口令", kOrdinary},
    {"令牌 alone", "令牌", kOrdinary},
    {"账号凭证 alone", "账号凭证", kOrdinary},
    {"password alone", "password", kOrdinary},
    {"api_key alone", "api_key", kOrdinary},

    // Names of files, paths and settings that hold the words.
    {"a page's file", "改一下 forgot-password.html 的样式", kOrdinary},
    {"a route", "重置页面是 /password/reset", kOrdinary},
    {"a source path", "src/pages/password/index.tsx", kOrdinary},
    {"a document's path", "docs/password-policy.md", kOrdinary},
    {"a pinned package", "pin numpy==1.26.4", kOrdinary},
    {"a tokenizer setting", "tokenizer: Qwen2-7B-Instruct", kOrdinary},
    {"a secret's name", "secretName: web-tls-2024", kOrdinary},
    {"a sort key", "sort_key: created_at", kOrdinary},

    // Placeholders.
    {"changeme", "password: \"changeme\"", kOrdinary},
    {"an environment reference", "DB_PASSWORD=${DB_PASSWORD}", kOrdinary},
    {"a workflow's secret reference", "token: ${{ secrets.GITHUB_TOKEN }}", kOrdinary},
    {"a masked value", "password: ****", kOrdinary},
    {"xxxxxx", "密码：xxxxxx", kOrdinary},
    {"a link's placeholder password", "postgresql://user:password@localhost:5432/app", kOrdinary},
    {"a short sk- name", "sk-abc123", kOrdinary},

    // Public material.
    {"a PEM certificate",
     "-----BEGIN CERTIFICATE-----\nMIIDdzCCAl+gAwIBAgIEAgAAuTANBgkqhkiG9w0BAQUFADBaMQswCQYDVQQGEwJJ\n"
     "RTESMBAGA1UEChMJQmFsdGltb3JlMRMwEQYDVQQLEwpDeWJlclRydXN0MSIwIAYD\n-----END CERTIFICATE-----",
     kOrdinary},
    {"an SSH public key", "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIGx7Jf0qT9p2Kc8mWvRz3LhYbN5sQ1dE4uA6oPiXyZtB dev@laptop",
     kOrdinary},
    {"a package-lock integrity",
     "\"integrity\": \"sha512-Dz9J1kf0pQ3nV6bLtY8xWcR2mH5sK7uE4gA1oPiXyZtBqN3vM6cL9jF2hD8wS5rT0eK7yU4iO1pA3sG6dJ9lZ==\"",
     kOrdinary},

    // Runs that look random but name something.
    {"base64 of a Chinese sentence",
     "5LuK5aSp5LiL5Y2I5LiJ54K55Zyo5LiJ5qW85Lya6K6u5a6k5byA5ZGo5Lya77yM6K+35YeG5pe25Y+C5Yqg", kOrdinary},
    {"base64 of an English sentence", "VGhlIHF1YXJ0ZXJseSByZXZpZXcgbW92ZWQgdG8gVGh1cnNkYXkgYWZ0ZXJub29uLg==", kOrdinary},
    {"a Feishu document link", "方案见 https://acme.feishu.cn/docx/Xk3mQ9vL2pR7tW8yZ4nB6cF1hJ5 第二节", kOrdinary},
    {"a Feishu wiki link without a scheme", "acme.feishu.cn/wiki/Rb7TnW2kLq9XmZ4vPc8HdJ3sYf1", kOrdinary},
    {"a Tencent Docs link", "https://docs.qq.com/doc/DQ2xNb3VkR1pLm8TaB", kOrdinary},
    {"a Pinterest pin", "https://www.pinterest.com/pin/123456789012345678/", kOrdinary},
    {"an identifier", "TotalRecallLearningCandidateV2Handler", kOrdinary},
    {"a commit", "提交 3f9a2c1e8b7d6a5f4e3d2c1b0a9f8e7d6c5b4a39 修复了登录", kOrdinary},
    {"a UUID", "550e8400-e29b-41d4-a716-446655440000", kOrdinary},
    {"a project slug", "task-management-system-2024", kOrdinary},
    {"short words", "Tokio skate OpenAI", kOrdinary},

    // Numbers that are not a person's.
    {"an order number passing the Luhn check", "订单号 2406151234567896", kOrdinary},
    {"two dates passing the Luhn check", "排期 2025-03-10 2025-03-14", kOrdinary},
    {"a time in milliseconds", "订单号 1714550400000", kOrdinary},
    {"a card number failing the check", "卡号 4111 1111 1111 1112", kOrdinary},
    {"a number outside the issuers' ranges", "工号 9100 1234 5678 9012", kOrdinary},
};

}  // namespace orvane::total_recall::fixture
