#pragma once
// Texts as users keep them in their notes and paste into work chats, each
// with what learning does with it: refuse it everywhere (it holds a
// credential's value), refuse it as a dictionary text only (it names a
// password, token or secret in the dictionary's own words, or starts as a
// service's token does, without holding one), or learn it. Grouped by kind;
// add a case to the group it belongs to, or a group.
#include <string_view>

namespace orvane::total_recall::fixture {

enum class Verdict {
  secret,    // refused as a note, a summary and a dictionary text
  named,     // refused as a dictionary text only
  ordinary,  // learned everywhere
};

struct TextCase {
  std::string_view kind;
  std::string_view text;
  Verdict verdict;
};

inline constexpr Verdict kSecret = Verdict::secret;
inline constexpr Verdict kNamed = Verdict::named;
inline constexpr Verdict kOrdinary = Verdict::ordinary;

inline constexpr TextCase kTextCases[] = {
    // The dictionary's words inside names: no value, yet no dictionary text.
    {"a tokenizer", "新的 tokenizer", kNamed},
    {"a tokenizer setting", "tokenizer: Qwen2-7B-Instruct", kNamed},
    {"max_tokens", "max_tokens: 4096", kNamed},
    {"a secret's name", "secretName: web-tls-2024", kNamed},
    {"Secret Manager", "Secret Manager", kNamed},
    {"a page's file", "改一下 forgot-password.html 的样式", kNamed},
    {"a route", "重置页面是 /password/reset", kNamed},
    {"a source path", "src/pages/password/index.tsx", kNamed},
    {"a document's path", "docs/password-policy.md", kNamed},
    {"an api-key document", "api-key-rotation.md 第三节", kNamed},
    {"an apikey module", "ApiKeyStore 重构", kNamed},
    {"a passwd file", "/etc/passwd 的格式", kNamed},
    {"a class name", "TotalRecallTokenBudget", kNamed},
    {"a short sk- name", "sk-abc123", kNamed},
    {"a ghp_ branch", "ghp_release_notes 分支", kNamed},
    {"xox at the start", "xoxo 表情包", kNamed},
    {"a placeholder in a link", "postgresql://user:password@localhost:5432/app", kNamed},

    // The dictionary's words with a value in the middle of a sentence.
    {"a router's password", "路由器密码 Tp8866aa 已改过", kSecret},
    {"a door's code", "门禁密码 4829 按完井号", kSecret},
    {"a verification code going on", "验证码 384912 五分钟内有效", kSecret},
    {"a key going on", "密钥 a8f3k2j9x7q1 已更新", kSecret},
    {"a token going on", "令牌 f9Kq2LmX8vTz 明天过期", kSecret},
    {"a psql password", "PGPASSWORD=Pg2024x psql -h db.internal -U app", kSecret},
    {"a JSON appsecret", R"({"appid": "wx8f3k2j9x7q1", "appsecret": "9a8b7c6d5e4f3a2b1c0d"})", kSecret},
    {"a reason quoting a code", "验证码 384912 里提到的项目名", kSecret},

    // The dictionary's words without a value.
    {"a label without a value", "登录要输入短信验证码", kNamed},
    {"按 token 计费", "按 token 计费", kNamed},
    {"忘记密码", "忘记密码的找回流程", kNamed},
    {"令牌桶", "令牌桶限流", kNamed},
    {"密钥 alone", "密钥管理", kNamed},
    {"私钥 alone", "私钥", kNamed},
    {"口令 alone", "口令", kNamed},
    {"账号凭证 alone", "账号凭证", kNamed},
    {"验证码 alone", "图形验证码", kNamed},
    {"password alone", "password", kNamed},
    {"api_key alone", "api_key", kNamed},
    {"password 输入框", "password 输入框", kNamed},
    {"the password is required", "the password is required", kNamed},
    {"the password is secure", "make sure the password is secure", kNamed},
    {"密码 before an algorithm", "密码 SHA-256 加盐存储", kNamed},
    {"密码 before a year", "密码 2024 年改过一次", kNamed},
    {"a password rule", "密码：8-16 位，需包含大小写字母", kNamed},
    {"a field named in brackets", "登录页的密码(password)字段必填", kNamed},
    {"a password field typed", "password: string;", kNamed},
    {"a password read from the request", "const password = req.body.password;", kNamed},
    {"a password's schema", "password: z.string().min(8)", kNamed},
    {"a token from a call", "token = jwt.sign(payload)", kNamed},
    {"variables given to curl", "curl -u \"$USER:$TOKEN\" https://api.example.com/v1/me", kNamed},
    {"a code's length", "验证码 6 位数字", kNamed},
    {"changeme", "password: \"changeme\"", kNamed},
    {"an environment reference", "DB_PASSWORD=${DB_PASSWORD}", kNamed},
    {"a workflow's secret reference", "token: ${{ secrets.GITHUB_TOKEN }}", kNamed},
    {"a masked value", "password: ****", kNamed},
    {"xxxxxx", "密码：xxxxxx", kNamed},

    // A password handed over with a verb, and what such words say without one.
    {"密码改成", "密码改成 Xk9#mP2qL", kSecret},
    {"新密码发你", "新密码发你：Xk9#mP2qL", kSecret},
    {"登录密码已改成", "登录密码已改成 Xk9#mP2qL，你试试", kSecret},
    {"password is now", "password is now Xk9#mP2qL", kSecret},
    {"the password is: ", "the password is: Xk9#mP2qL", kSecret},
    {"password for the VPN", "password for the VPN: Xk9#mP2qL", kSecret},
    {"I set the password to", "I set the password to Xk9#mP2qL", kSecret},
    {"a password given before a Chinese word", "密码设为 88886666 了", kSecret},
    {"a password changed without a value", "密码改成功了，记得退出重登", kNamed},
    {"a password now required", "password is now required", kNamed},
    {"a password's expiry", "I set the password to expire in 90 days", kNamed},
    {"a password changed for the VPN", "password for the VPN changed on Monday", kNamed},
    {"a password changed to lower-case letters and digits", "密码改成 abc12def", kSecret},
    {"a password of letters in both cases", "I changed the password to szYVwkSP yesterday", kSecret},
    {"where a password is stored, by name", "the password is stored in PostgreSQL and JSONParser reads it", kNamed},
    {"a password after its user", "用户 admin 的密码是 Admin@2024", kSecret},
    {"a user whose password was reset", "账号 zhangsan01 密码已重置", kNamed},
    {"where a password is kept", "the password is in 1Password under Jenkins-Prod", kNamed},
    {"a hashing algorithm and its setting", "password hashing uses Argon2id with m=65536", kNamed},
    {"a token's format and algorithm", "token 改成 JWT，签名算法 HS256", kNamed},
    {"a captcha's size", "验证码图片尺寸改成 120x40", kNamed},
    {"a password read from standard input", "echo $PASSWORD | docker login -u ci --password-stdin", kNamed},

    // Values that name a thing after a credential's word.
    {"a password variable assigned", "user.password = newPassword", kNamed},
    {"a password read from a form", "password = request.form['password']", kNamed},
    {"a password literal assigned", "user.password = 'Xk9#mP2qL'", kSecret},
    {"a hashing policy", "密码：bcrypt 加盐哈希", kNamed},
    {"a signing key's algorithm", "签名密钥：RSA-2048", kNamed},
    {"a token's scheme", "token：Bearer 方式", kNamed},
    {"a Bearer token", "token：Bearer 7f3kQ9zLmP2xWv8TnR4bYc6H", kSecret},
    {"a model named after a token's word", "按 token 计费，GPT-4o 每百万 token 5 美元", kNamed},

    // Credentials without a credential's word.
    {"a login and its password", "跳板机 root / Xk9#mP2qL", kSecret},
    {"a login and a release", "跳板机 root / ubuntu-22.04", kOrdinary},
    {"your code is", "your code is 123456", kSecret},
    {"your code is clean", "your code is clean", kOrdinary},
    {"your code's line", "your code is on line 42", kOrdinary},
    {"your code in a pull request", "review your code in PR 1234", kOrdinary},
    {"a count after 验证码", "验证码接口 QPS 5000", kNamed},
    {"a login and a port", "跳板机 root / 22 端口", kOrdinary},
    {"a Wi-Fi line of a name and a password", "Wi-Fi：Office-5G / Gu3st2024!", kSecret},
    {"a Wi-Fi line without a colon", "WiFi Guest-2F / Gu3st2024!", kSecret},
    {"an access key after AK", "AK：3f9a2c1e8b7d6a5f4e3d2c1b0a9f8e7d", kSecret},
    {"a secret key after SK", "SK：9e8d7c6b5a4f3e2d1c0b9a8f7e6d5c4b", kSecret},
    {"a company after SK", "SK：海力士的存储芯片", kOrdinary},
    {"a query password holding #", "https://wiki.internal/login?user=admin&password=Ab#2024xy", kSecret},
    {"a link's password holding @", "postgresql://app:Pa@ss#2024@db.internal:5432/orders", kSecret},
    {"a 港澳通行证 number", "港澳通行证 C12345678", kSecret},
    {"a Hong Kong ID with full-width brackets", "香港身份证 A123456（3）", kSecret},
    {"a labelled Hong Kong ID without brackets", "HKID: A1234563", kSecret},
    {"a model number of the same shape", "型号 A1234563", kOrdinary},
    {"recovery codes on one line", "recovery codes: 7f3k9-2m8q1 x9p2l-4n7v3", kSecret},
    {"seed words after what their order is", "助记词（按顺序）：witch collapse practice feed shame open despair creek road again ice least", kSecret},
    {"seed words after seed", "seed: witch collapse practice feed shame open despair creek road again ice least", kSecret},
    {"a random seed", "seed: 42", kOrdinary},
    {"an ID number in groups", "身份证 420106 20000229 0119", kSecret},
    {"an ID number in fours", "4201 0620 0002 2901 19", kSecret},
    {"an ID number with hyphens", "证件号 440305-19900101-123X", kSecret},

    // Work text that reads like a credential to a filter of words.
    {"the working folder mounted", "docker run --rm -v $PWD:/app -w /app node:20 npm test", kOrdinary},
    {"the working folder printed", "pwd: /home/dev/orvane", kOrdinary},
    {"the working folder in a path", "cd $PWD/build && cmake ..", kOrdinary},
    {"a server's public key", "服务端公钥：xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=", kOrdinary},
    {"a peer's public key", "peer public key is xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=", kOrdinary},
    {"a peer's private key", "PrivateKey = yAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk=", kSecret},
    {"a minisign public key",
     "minisign -Vm orvane-1.4.0.tar.gz -P RWQf6LRCGA9i53mlYecO4IzT51TGPpvWucNSCh1CBM0QTaLn73Y7GFO3", kOrdinary},
    {"a data URI wrapped at 76 columns",
     "![](data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9\n"
     "awAAAABJRU5ErkJggg==)",
     kOrdinary},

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

    // Issuers' keys in lower-case hex or shorter than a random run.
    {"a model key in lower-case hex mid-sentence", "新的 sk-3f9a2c1e8b7d6a5f4e3d2c1b0a9f8e7d 先用着", kSecret},
    {"a Mailgun key", "发信用 key-3ax6xnjp29jd6fds4gc373sgvjxteol0", kSecret},
    {"a Shopify token", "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", kSecret},
    {"a Twilio API key", "Twilio SK3f9a2c1e8b7d6a5f4e3d2c1b0a9f8e7d", kSecret},
    {"a Databricks token", "dapi3f9a2c1e8b7d6a5f4e3d2c1b0a9f8e7d", kSecret},
    {"a DigitalOcean token", "dop_v1_3f9a2c1e8b7d6a5f4e3d2c1b0a9f8e7d3f9a2c1e8b7d6a5f4e3d2c1b0a9f8e7d", kSecret},
    {"an Alibaba Cloud AccessKey id", "阿里云 LTAI5tFq8Hz2kP9mN3xR", kSecret},
    {"a Tencent Cloud SecretId", "AKIDz8krbsJ5yKBZQpn74WFkmLPx3gnPhESA", kSecret},
    {"a Google client secret", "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", kSecret},
    {"a SendGrid key", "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", kSecret},
    {"a Telegram bot token", "bot 的 123456789:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw0", kSecret},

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
    {"a bold label", "**密码**：Tw2024!x", kSecret},
    {"a value in backticks", "root 的密码是 `Qz8#kL2m`", kSecret},
    {"a column headed 密码", "| 账号 | 密码 |\n|---|---|\n| admin | Adm1n@2024 |", kSecret},
    {"a row labelled Password", "| 项目 | 值 |\n| --- | --- |\n| Password | P@ssw0rd-01 |", kSecret},
    {"a pw setting", "db_pw: Qa2024xx", kSecret},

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

    // One-time, login, backup and recovery codes, in other wordings than 验证码.
    {"a verification code in English", "Your verification code: 384912", kSecret},
    {"a code before what it is", "384912 is your login code. Don't share it.", kSecret},
    {"a Google code", "G-384912 is your Google verification code", kSecret},
    {"an OTP", "OTP 384912", kSecret},
    {"a one-time password", "one-time password: 73920145", kSecret},
    {"a 2FA code", "2FA code = 551203", kSecret},
    {"backup codes", "Backup codes: 4829-1734 9034-2217 1180-5521", kSecret},
    {"recovery codes", "GitHub recovery codes:\na1b2c-3d4e5\nf6g7h-8i9j0", kSecret},
    {"a 动态码", "动态码 553192 请勿转发", kSecret},
    {"a 校验码", "校验码：7731", kSecret},
    {"a 登录码", "登录码是 662109", kSecret},
    {"备用码", "备用码：4829-1734", kSecret},
    {"恢复码", "恢复码 k7m2-p9x4-q3v8", kSecret},
    {"a code before 你的", "662109 是你的登录码", kSecret},

    // Wi-Fi joining text.
    {"a Wi-Fi QR code's text", "WIFI:T:WPA;S:Office-5G;P:Sunfl0wer#88;;", kSecret},
    {"a Wi-Fi line with pw", "wifi Office-5G pw 88886666qq", kSecret},
    {"a Wi-Fi line with psk", "SSID Guest-2F psk Gu3st2024!", kSecret},
    {"a Wi-Fi line without a label", "WiFi：Office-5G / 88886666qq", kSecret},

    // Passwords handed to a command-line tool.
    {"a long password flag", "mysql -u root --password=Secr3t2024 shop", kSecret},
    {"a long password flag with a blank", "some-cli login --password Secr3t2024", kSecret},
    {"mysql's -p", "mysql -h db.internal -uroot -pS3cr3tpw shop", kSecret},
    {"sshpass", "sshpass -p 'Rt#2024x' ssh root@10.0.0.8", kSecret},
    {"redis-cli -a", "redis-cli -h cache -a R3d1sPw2024 ping", kSecret},
    {"curl -u", "curl -u admin:Adm1n2024 https://jenkins.internal/api/json", kSecret},
    {"docker login -p", "docker login -u deploy -p Dk2024pass registry.internal", kSecret},
    {"MYSQL_PWD", "MYSQL_PWD=Secr3t2024 mysql -uroot shop", kSecret},
    {"SSHPASS", "export SSHPASS=Rt2024pass", kSecret},
    {"an openssl pass phrase", "openssl rsa -in key.pem -passin pass:Op3nSsl2024", kSecret},

    // Links that carry a credential.
    {"git over HTTPS with a password", "git clone https://zhangsan:Gh2024pass@git.example.com/team/app.git", kSecret},
    {"postgresql with a password", "postgresql://app:Pg_s3cret@db.internal:5432/orders", kSecret},
    {"mysql with a password", "mysql://root:My5ql!pw@10.0.0.8:3306/shop", kSecret},
    {"mongodb+srv with a password", "mongodb+srv://admin:M0ngoPass@cluster0.ab1cd.mongodb.net/test", kSecret},
    {"redis with an empty user", "redis://:R3d1sPass@cache.internal:6379/0", kSecret},
    {"an HTTP proxy with a password", "export https_proxy=http://proxyuser:Pr0xy2024@proxy.corp.local:3128", kSecret},
    {"a link's password with #", "postgresql://app:Pa#ss2024@db.internal:5432/orders", kSecret},
    {"a link's password with ^", "mysql://root:Ab^2024xy@10.0.0.8:3306/shop", kSecret},
    {"a link's password with /", "mongodb://admin:ab/cd2024@mongo.internal:27017/app", kSecret},
    {"a link's password with ?", "redis://default:Wh?2024ok@cache.internal:6379", kSecret},
    {"a link's password with .", "amqp://guest:my.rabbit.pw@mq.internal:5672/", kSecret},
    {"a WeCom bot webhook",
     "告警发到 https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=693a91f6-7b3c-4e2a-9d1f-5c8e2b7a4f60", kSecret},
    {"a Feishu bot webhook", "https://open.feishu.cn/open-apis/bot/v2/hook/2c6d7e8f-1a2b-4c3d-9e8f-0a1b2c3d4e5f",
     kSecret},
    {"a bot token in a URL's path",
     "curl https://api.telegram.org/bot123456789:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw0/sendMessage", kSecret},
    {"an access token in a query", "https://api.example.com/v1/data?page=2&access_token=8fK2mQ9xL4pR7tW1", kSecret},
    {"a presigned S3 link",
     "https://bucket.s3.amazonaws.com/report.pdf?X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Date=20241201T000000Z"
     "&X-Amz-Expires=3600&X-Amz-SignedHeaders=host&X-Amz-Signature=3f9a2c1e8b7d6a5f4e3d2c1b0a9f8e7d6c5b4a39",
     kSecret},
    {"a signed OSS link", "https://b.oss-cn-hangzhou.aliyuncs.com/a.png?Expires=1735660800&Signature=k9Zx%2BqL2mP8vT4w%3D",
     kSecret},
    {"an Azure SAS link", "https://acct.blob.core.windows.net/c/f.zip?sv=2022-11-02&se=2025-01-01&sp=r&sig=Zk9x2Lm4pQ8v%3D",
     kSecret},

    // Markup and headers that carry a credential.
    {"an XML password element", "<datasource><user>app</user><password>S3cr3t!24</password></datasource>", kSecret},
    {"a session cookie header", "Cookie: theme=dark; sessionid=8f3k2m9xq7l1p0z4w6v5; lang=zh", kSecret},
    {"a Set-Cookie header", "Set-Cookie: PHPSESSID=9a8b7c6d5e4f3a2b1c0d; path=/; HttpOnly", kSecret},
    {"a curl cookie", "curl -b 'connect.sid=s%3AaB3dE5fG7hJ9kL1m' https://app.internal/api", kSecret},

    // A wallet's seed phrase.
    {"a labelled seed phrase",
     "助记词：abandon ability able about above absent absorb abstract absurd abuse access accident", kSecret},
    {"a seed phrase alone",
     "witch collapse practice feed shame open despair creek road again ice least "
     "abandon ability able about above absent absorb abstract absurd abuse access accident",
     kSecret},
    {"a numbered seed phrase",
     "1. witch 2. collapse 3. practice 4. feed 5. shame 6. open 7. despair 8. creek 9. road 10. again 11. ice 12. least",
     kSecret},

    // Numbers of a person's.
    {"a UnionPay card number", "工资卡 6222 0212 3456 7890 128", kSecret},
    {"a Visa card number", "卡号 4111111111111111", kSecret},
    {"a card on a line that says 订单", "订单 #2406 用卡 4111 1111 1111 1111 付的", kSecret},
    {"a card after 订单 and 卡号", "订单已付，卡号 4111111111111111", kSecret},
    {"a mainland ID number", "身份证号 11010519491231002X", kSecret},
    {"a mainland ID number ending in X", "证件 44030519900101123X 已登记", kSecret},
    {"a mainland ID number ending in a digit", "身份证 110105199001011232", kSecret},
    {"a mainland ID number after 编号", "身份证编号 110105199001011232", kSecret},
    {"a passport number", "护照号 E12345678", kSecret},
    {"a passport in English", "Passport No. 912345678", kSecret},
    {"a Hong Kong ID", "香港身份证 A123456(3)", kSecret},
    {"a US social security number", "SSN 078-05-1120", kSecret},
    {"an IBAN", "IBAN DE89 3704 0044 0532 0130 00", kSecret},
    {"an IBAN without blanks", "收款 GB82WEST12345698765432", kSecret},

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
    {"a Markdown image as a data URI",
     "![架构图](data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==)",
     kOrdinary},
    {"go.sum lines",
     "github.com/google/uuid v1.6.0 h1:NIvaJDMOsjHA8n1jAhLSgzrAzy1Hgr+hNrb57e+94F0=\n"
     "github.com/google/uuid v1.6.0/go.mod h1:TIyPZe4MgqvfeYDBFedMoGGpEw/LqOeaOT+nhxU+yHo=",
     kOrdinary},
    {"an SSH host-key fingerprint",
     "ED25519 key fingerprint is SHA256:Xk3mQ9vL2pR7tW8yZ4nB6cF1hJ5dG0sAe2Ku7Nb4Rq8.", kOrdinary},
    {"a WireGuard peer",
     "[Peer]\nPublicKey = xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=\nAllowedIPs = 10.0.0.2/32\nEndpoint = vpn.example.com:51820",
     kOrdinary},
    {"a PGP signature block",
     "-----BEGIN PGP SIGNATURE-----\n\niHUEARYKAB0WIQTx7Jf0qT9p2Kc8mWvRz3LhYbN5sQUCZ2x7JgAKCRC5sQ1dE4uA\n"
     "6oPiXyZtBqN3vM6cL9jF2hD8wS5rT0eK7yU4iO1pA3sG6dJ9lZDz9J1kf0pQ3nV6\n=Xk3m\n-----END PGP SIGNATURE-----",
     kOrdinary},
    {"a Stripe publishable key", "publishableKey: 'pk_live_51HxYzAbCdEf0123456789GhIjKlMnOpQrStUvWxYz'", kOrdinary},

    // Runs that look random but name something.
    {"base64 of a Chinese sentence",
     "5LuK5aSp5LiL5Y2I5LiJ54K55Zyo5LiJ5qW85Lya6K6u5a6k5byA5ZGo5Lya77yM6K+35YeG5pe25Y+C5Yqg", kOrdinary},
    {"base64 of an English sentence", "VGhlIHF1YXJ0ZXJseSByZXZpZXcgbW92ZWQgdG8gVGh1cnNkYXkgYWZ0ZXJub29uLg==", kOrdinary},
    {"a Feishu document link", "方案见 https://acme.feishu.cn/docx/Xk3mQ9vL2pR7tW8yZ4nB6cF1hJ5 第二节", kOrdinary},
    {"a Feishu wiki link without a scheme", "acme.feishu.cn/wiki/Rb7TnW2kLq9XmZ4vPc8HdJ3sYf1", kOrdinary},
    {"a Tencent Docs link", "https://docs.qq.com/doc/DQ2xNb3VkR1pLm8TaB", kOrdinary},
    {"a Pinterest pin", "https://www.pinterest.com/pin/123456789012345678/", kOrdinary},
    {"a link with a port and a path before an @", "https://registry.example.com:8443/v2/app@sha256", kOrdinary},
    {"an identifier", "TotalRecallLearningCandidateV2Handler", kOrdinary},
    {"a commit", "提交 3f9a2c1e8b7d6a5f4e3d2c1b0a9f8e7d6c5b4a39 修复了登录", kOrdinary},
    {"a UUID", "550e8400-e29b-41d4-a716-446655440000", kOrdinary},
    {"a project slug", "task-management-system-2024", kOrdinary},
    {"short words", "Tokio skate OpenAI", kOrdinary},
    {"pin the tab", "pin the tab", kOrdinary},
    {"a pinned package", "pin numpy==1.26.4", kOrdinary},
    {"a sort key", "sort_key: created_at", kOrdinary},
    {"an English sentence of twelve words", "please check these logs after lunch and then ping me with results", kOrdinary},
    {"twelve package names", "pip install numpy pandas scipy torch keras flask django fastapi uvicorn pydantic", kOrdinary},
    {"a mysql login that asks for the password", "用户在终端运行 mysql -u root -p shop 登录数据库", kOrdinary},
    {"cookies of no session", "Cookie: theme=dark; lang=zh-CN", kOrdinary},
    {"a Wi-Fi standard", "Wi-Fi 6 / Wi-Fi 7 路由器对比", kOrdinary},

    // Numbers that are not a person's.
    {"an order number passing the Luhn check", "订单号 2406151234567896", kOrdinary},
    {"two dates passing the Luhn check", "排期 2025-03-10 2025-03-14", kOrdinary},
    {"a time in milliseconds", "订单号 1714550400000", kOrdinary},
    {"a card number failing the check", "卡号 4111 1111 1111 1112", kOrdinary},
    {"a number outside the issuers' ranges", "工号 9100 1234 5678 9012", kOrdinary},
    {"a Yunda parcel passing the Luhn check", "韵达 4312345678903 已签收", kOrdinary},
    {"a parcel number passing the Luhn check", "快递单号：4602731958244 明天到", kOrdinary},
    {"a US phone number", "call 415-555-0134", kOrdinary},
};

}  // namespace orvane::total_recall::fixture
