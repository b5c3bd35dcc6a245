// Masking of secret values, the sensitive-name filter and the blocked
// environment assignments.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "agent/secret_filters.h"
#include "core/credential_files.h"

namespace orvane::agent {
namespace {

using json::Value;

TEST(SecretMasking, EverySecretValueAndUrlUserInformation) {
  Value config = {
      {"api_key", "sk-0123456789abcdefghijklmnopqrstu"},
      {"password", "hunter"},
      {"token", ""},
      {"max_tokens", "4096"},
      {"max_tokens_number", 4096},
      {"OpenAI_API_Key", "abc"},
      {"user_password", "密码很长的"},
      {"credentials", {{"user", "me"}, {"password", "p"}, {"list", Value::array({"x", 1})}}},
      {"api_keys", Value::array({"sk-1", "sk-2", 7})},
      {"proxy", {{"url", "http://user:pa@ss@proxy.example:8080/path?q=1"}, {"plain", "http://proxy.example:8080"}}},
      {"name", "model-x"},
      {"links", Value::array({"socks5h://only-user@host", "mailto:a@b.c", "https://host/@me"})},
  };
  redact_secret_values(config);
  EXPECT_EQ(config, (Value{
                        {"api_key", "****"},
                        {"password", "****"},
                        {"token", ""},
                        {"max_tokens", "****"},
                        {"max_tokens_number", 4096},
                        {"OpenAI_API_Key", "****"},
                        {"user_password", "****"},
                        {"credentials", {{"user", "me"}, {"password", "****"}, {"list", Value::array({"x", 1})}}},
                        {"api_keys", Value::array({"****", "****", 7})},
                        {"proxy", {{"url", "http://****@proxy.example:8080/path?q=1"}, {"plain", "http://proxy.example:8080"}}},
                        {"name", "model-x"},
                        {"links", Value::array({"socks5h://****@host", "mailto:a@b.c", "https://host/@me"})},
                    }));
}

TEST(SensitiveNames, FieldNamesAndNestedKeys) {
  for (const char* name : {"X-API-Key", "Set-Cookie", "Proxy-Authorization", "  Token  ", "client.secret", "apikey"}) {
    EXPECT_TRUE(is_sensitive_field_name(name)) << name;
  }
  for (const char* name : {"X-Auth-Token", "tokens", "content-type"}) EXPECT_FALSE(is_sensitive_field_name(name)) << name;
  EXPECT_TRUE(json_has_sensitive_key(Value{{"a", Value::array({{{"b", Value::array({{{"client_secret", 1}}})}}})}}));
  EXPECT_FALSE(json_has_sensitive_key(Value{{"a", Value::array({"client_secret"})}}));
}

TEST(BlockedEnvironment, LeadingAssignments) {
  struct Case {
    const char* command;
    std::optional<std::string> blocked;
  };
  for (const Case& c : std::vector<Case>{{"PYTHONPATH=/tmp/x python a.py", "PYTHONPATH"},
                                         {"ld_preload=x cmd", "ld_preload"},
                                         {"  DYLD_INSERT_LIBRARIES=x cmd", "DYLD_INSERT_LIBRARIES"},
                                         {"FOO=1 BAR=2 cmd", std::nullopt},
                                         {"FOO=1\u3000LDFLAGS=-x cmd", "LDFLAGS"},
                                         {"cmd NODE_OPTIONS=x", std::nullopt},
                                         {"A=\"x y\" BASH_ENV=z cmd", std::nullopt},
                                         {"=x BASH_ENV=z", std::nullopt},
                                         {"1A=x BASH_ENV=z", std::nullopt},
                                         {"", std::nullopt}}) {
    EXPECT_EQ(find_blocked_env_assignment(c.command), c.blocked) << c.command;
  }
  EXPECT_TRUE(is_blocked_env_var("LDFLAGS"));
  EXPECT_FALSE(is_blocked_env_var("LD"));
  EXPECT_TRUE(is_blocked_env_var("bash_func_x%%"));
}

// What no child of the application inherits, and what the desktop session
// needs it to keep (the X and D-Bus credentials are files and sockets, not secrets).
TEST(SecretEnvironment, KeysAndTokensByNameAndTheProvidersOwn) {
  for (const char* name : {"OPENAI_API_KEY", "anthropic_api_key", "GITHUB_TOKEN", "AWS_SECRET_ACCESS_KEY",
                           "TENCENTCLOUD_SECRET_ID", "DB_PASSWORD", "SMTP_PASSWD", "GOOGLE_APPLICATION_CREDENTIALS",
                           "X-Api-Key", "QIANFAN_SK", "QIANFAN_AK", "VOLC_ACCESSKEY", "token"}) {
    EXPECT_TRUE(is_secret_env_var(name)) << name;
  }
  for (const char* name : {"PATH", "HOME", "DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "SSH_AUTH_SOCK",
                           "KEYBOARD_LAYOUT", "TOKENIZERS_PARALLELISM", "PULSE_SERVER", "ORVANE_CODEX_BIN"}) {
    EXPECT_FALSE(is_secret_env_var(name)) << name;
  }
}

// A private key in any of its armours and common forms is a sign-in; the
// public halves and certificates that sit beside it are not.
TEST(PrivateKeyBlocks, EveryPrivateArmourAndNoPublicOne) {
  const std::pair<const char*, bool> rows[] = {
      {"-----BEGIN OPENSSH PRIVATE KEY-----\nb3Bl\n-----END OPENSSH PRIVATE KEY-----\n", true},
      {"notes first\n-----BEGIN RSA PRIVATE KEY-----\nMIIE\n", true},
      {"-----BEGIN EC PRIVATE KEY-----", true},
      {"-----BEGIN ENCRYPTED PRIVATE KEY-----", true},
      {"-----BEGIN PRIVATE KEY-----", true},
      {"-----BEGIN PGP PRIVATE KEY BLOCK-----", true},
      {"-----BEGIN PUBLIC KEY-----\n-----BEGIN CERTIFICATE-----", false},
      {"-----BEGIN PGP PUBLIC KEY BLOCK-----", false},
      {"ssh-ed25519 AAAAC3Nz me@host", false},
      {"-----BEGIN PRIVATE KEY", false},
      {"[Interface]\nAddress = 10.0.0.2/32\nPrivateKey = yAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk=\n", true},
      {"[Peer]\nPublicKey = xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=\n", false},
      {"PrivateKey = (set me)\n", false},
      {"PuTTY-User-Key-File-3: ssh-ed25519\nEncryption: none\nComment: me\n", true},
      {"# created: 2024-01-01\nAGE-SECRET-KEY-1QYQSZQGPQYQSZQGPQYQSZQGPQYQSZQGPQYQSZQGPQYQSZQGPQYQSZQGPQYQ\n", true},
      {"# public key: age1ql3z7hjy54pw3hyww5ayyfg7zqgvc7w3j2elw8zmrj2kg5sfn9aqmcac8p\n", false},
      {R"({"keys": [{"kty": "OKP", "crv": "Ed25519", "x": "11qY", "d" : "nWGx"}]})", true},
      {R"({"kty": "RSA", "n": "0vx7", "e": "AQAB"})", false},
      {"users:\n- name: me\n  user:\n    client-key-data: LS0tLS1CRUdJTiBSU0EgUFJJVkFURSBLRVktLS0tLQpNSUlF\n", true},
      {"users:\n- name: me\n  user:\n    client-certificate-data: LS0tLS1CRUdJTiBDRVJUSUZJQ0FURS0tLS0tCk1JSUM=\n", false},
      // "base64 -w0" of a key, and base64 wrapped at 76; a certificate in base64 is published.
      {"LS0tLS1CRUdJTiBPUEVOU1NIIFBSSVZBVEUgS0VZLS0tLS0KYjNCbGJuTnphQzFyWlhrdGRqRUFBQUFBQkc1dmJtVUFBQUFFYm05dVpRQUFB", true},
      {"LS0tLS1CRUdJTiBFTkNSWVBURUQgUFJJVkFURSBL\nRVktLS0tLQpNSUlGCg==\n", true},
      {"LS0tLS1CRUdJTiBDRVJUSUZJQ0FURS0tLS0tCk1JSUMKLS0tLS1FTkQgQ0VSVElGSUNBVEUtLS0tLQo=\n", false},
  };
  for (const auto& [text, holds] : rows) EXPECT_EQ(core::holds_private_key_block(text), holds) << text;
}

TEST(EnvFiles, Names) {
  for (const char* name : {".env", ".env.local", ".env.production"}) EXPECT_TRUE(core::is_env_file_name(name)) << name;
  for (const char* name : {"env", ".envrc", "x.env", ".environment"}) EXPECT_FALSE(core::is_env_file_name(name)) << name;
}

// One check, by value, for every text a tool hands the model, whatever file
// or command it came from: a private key withheld, also cut from its first
// line or from both; an issuer's key masked wherever it stands; a
// credential-named assignment masked only when its value reads as a secret;
// netrc's words only in a netrc entry; code and prose as they are.
TEST(TextForTheModel, KeysAndSecretValuesMaskedByWhatTheyAre) {
  const std::string body = "b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQAAAAAAAAABAAAAMwAAAAtzc2gtZW\n";
  for (const std::string& key : {"==> id <==\n-----BEGIN OPENSSH PRIVATE KEY-----\n" + body + "-----END OPENSSH PRIVATE KEY-----\n",
                                 body + "-----END OPENSSH PRIVATE KEY-----\n", body}) {
    EXPECT_EQ(screened_for_model(key), std::nullopt) << key;
  }
  struct Row {
    std::string text, shown;
  };
  const Row rows[] = {
      // Keys of known issuers, wherever they stand.
      {"STRIPE=sk_live_4eC39HqLyjWDarjtT1zdp7dc\nDEBUG=1\n", "STRIPE=****\nDEBUG=1\n"},
      {"sk_live_4eC39HqLyjWDarjtT1zdp7dc\n", "****\n"},
      {"github.com:\n  oauth_token: gho_16C7e42F292c6912E7710c838347Ae178B4a\n  user: me\n",
       "github.com:\n  oauth_token: ****\n  user: me\n"},
      {"oauth_token:gho_16C7e42F292c6912E7710c838347Ae178B4a", "oauth_token:****"},
      {"shop: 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 and key AKIAIOSFODNN7EXAMPLE.\n", "shop: **** and key ****.\n"},
      {"curl -H 'Authorization: Bearer abcdefghijklmnopqrstuvwx12' x", "curl -H 'Authorization: Bearer ****' x"},
      {"https://x-access-token:ghp_abcdefghijklmnopqrstuvwxyz0123456789@github.com/o/r",
       "https://****@github.com/o/r"},
      {"pk_live_51HxYzAbCdEfGhIjKlMn is published\n", "pk_live_51HxYzAbCdEfGhIjKlMn is published\n"},
      // Credential-named assignments, by what their values look like.
      {"==> .env <==\nAPI_TOKEN=abc\nexport DB_PASSWORD=pw\nHOST=db\n", "==> .env <==\nAPI_TOKEN=****\nexport DB_PASSWORD=****\nHOST=db\n"},
      {"[default]\naws_access_key_id = AKIAEXAMPLE\naws_secret_access_key = wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY\r\n",
       "[default]\naws_access_key_id = AKIAEXAMPLE\naws_secret_access_key = ****\r\n"},
      {R"(  "password": "hunter2",)", R"(  "password": ****)"},
      {"token = get_token()\nPASSWORD_MIN_LENGTH=12\nuser.password = newPassword\npassword: str\nsecret = None\n",
       "token = get_token()\nPASSWORD_MIN_LENGTH=12\nuser.password = newPassword\npassword: str\nsecret = None\n"},
      {"API_KEY=${API_KEY}\nDB_PASSWORD = os.environ[\"DB_PASSWORD\"]\npassword_reset_url: https://example.com/reset\n",
       "API_KEY=${API_KEY}\nDB_PASSWORD = os.environ[\"DB_PASSWORD\"]\npassword_reset_url: https://example.com/reset\n"},
      // netrc's words in a netrc entry, and nowhere else.
      {"machine example.com login me password hunter2\n", "machine example.com login me password ****\n"},
      {"machine a.example\n  login me\n  password hunter2 account acct9\ndefault login anon password x\n",
       "machine a.example\n  login me\n  password **** account ****\ndefault login anon password ****\n"},
      {"account balance 120.00\nmachine learning is fun: password reset links expire\n",
       "account balance 120.00\nmachine learning is fun: password reset links expire\n"},
      // URLs' user information.
      {"DATABASE_URL=postgres://app:pg-pass@db:5432/app\nproxy = \"http://me:px@proxy:3128\" and git://host/x@y\n",
       "DATABASE_URL=postgres://****@db:5432/app\nproxy = \"http://****@proxy:3128\" and git://host/x@y\n"},
      {"total=5\nthe password is long\nwarning: token expired\nsee https://example.com/a@b\n",
       "total=5\nthe password is long\nwarning: token expired\nsee https://example.com/a@b\n"},
  };
  for (const Row& row : rows) EXPECT_EQ(screened_for_model(row.text), row.shown) << row.text;
}

// Credentials by any of their names (PASS, PWD, SECRET, TOKEN, KEY, AUTH as
// a word of the name, in any case) in each layout files and commands print
// them in, and webhook links wherever they stand, masked; lines whose value
// is ordinary (a number, a boolean, code, a reference, a path, a type, a
// setting's word) or whose name only looks alike come back as they are.
TEST(TextForTheModel, CredentialsUnderAnyNameAndLayoutMaskedAndOrdinaryLinesAsTheyAre) {
  struct Row {
    std::string text, shown;
  };
  const Row masked[] = {
      // env and shell
      {"DB_PASS=hunter2", "DB_PASS=****"},
      {"MYSQL_PWD=Sup3r-secret", "MYSQL_PWD=****"},
      {"export SMTP_PASS='Mailpw42'", "export SMTP_PASS=****"},
      {"JWT_SECRET=mysecret", "JWT_SECRET=****"},
      {"BASIC_AUTH=admin:hunter2", "BASIC_AUTH=****"},
      {"SMTP_PASSWORD=\"correct horse battery staple\"", "SMTP_PASSWORD=****"},
      {"  Authorization: Basic dXNlcjpwYXNzd29yZA==", "  Authorization: ****"},
      {"apiKey=abc123def", "apiKey=****"},
      {"dbPassword=hunter", "dbPassword=****"},
      {"PGPASSWORD=hunter", "PGPASSWORD=****"},
      {"GITHUB_TOKEN_PROD=abc123x", "GITHUB_TOKEN_PROD=****"},
      {"API_KEY_2=abcdef12", "API_KEY_2=****"},
      {"dbPasswordOld: hunter", "dbPasswordOld: ****"},
      {"SLACK_WEBHOOK_URL=https://hooks.slack.com/services/T0ABCDEFG/B0ABCDEFG/abcdefghijklmnopqrstuvwx",
       "SLACK_WEBHOOK_URL=https://hooks.slack.com/****"},
      {"posting to https://discord.com/api/webhooks/123456789012345678/abcdefghijklmnopqrstuvwxyzABCDEF now",
       "posting to https://discord.com/**** now"},
      // YAML
      {"  password: hunter", "  password: ****"},
      {"      POSTGRES_PASSWORD: postgres", "      POSTGRES_PASSWORD: ****"},
      {"db_pass: \"Tr0ub4dor&3\"", "db_pass: ****"},
      {"- auth_token: abcdef", "- auth_token: ****"},
      // JSON
      {"  \"password\": \"hunter\",", "  \"password\": ****"},
      {"\"auth\": \"dXNlcjpwYXNzd29yZA==\"", "\"auth\": ****"},
      {"    \"clientSecret\": \"Qm9vLXNlY3JldA\"", "    \"clientSecret\": ****"},
      {R"({"user":"me","password":"hunter","expires_in":3600})", R"({"user":"me","password":"****","expires_in":3600})"},
      {R"(  "token": "abc\"def", "name": "x")", R"(  "token": "****", "name": "x")"},
      // INI
      {"password = hunter", "password = ****"},
      {"secret_key = 9f8e7d6c", "secret_key = ****"},
      {"pass=Mailpw-42\r", "pass=****\r"},
      // a URL's user information
      {"cache: redis://:hunter2@cache:6379/0", "cache: redis://****@cache:6379/0"},
      // key bodies printed alone: an AWS secret ("cut -d= -f2"), a PEM body line ("sed -n 3p")
      {" wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", " ****"},
      {"MIIEpAIBAAKCAQEA3Tz2mr7SZiAMfQyuvBjM9Oi1B3Sb0Z3bXWv7Rk8pO5D2cD4k", "****"},
      // one field of netrc cut from its entry ("awk '{print $5, $6}'")
      {"password hunter2", "password ****"},
      {"login me password Xk9-mP2q", "login me password ****"},
      // a search's hits: the file and line number before the line
      {"./api/.env:3:DB_PASS=hunter2", "./api/.env:3:DB_PASS=****"},
      {"config/database.yml:  password: hunter", "config/database.yml:  password: ****"},
  };
  for (const Row& row : masked) EXPECT_EQ(screened_for_model(row.text + "\n"), row.shown + "\n") << row.text;
  const std::string ordinary[] = {
      "PASSWORD_MIN_LENGTH=12",
      "max_tokens = 4096",
      "token_type: Bearer",
      "token_limit: 100000",
      "keyboard: us",
      "monkey=banana",
      "contest=finals",
      "token_count_2: 7",
      "TOKENIZERS_PARALLELISM=false",
      "password: str",
      "    token: Token",
      "auth: basic",
      "partition_key: tenant",
      "\"password\": \"required\",",
      R"({"token_type":"bearer","max_tokens":4096,"password":"","apiKey":"${API_KEY}"})",
      "aws_access_key_id = AKIAEXAMPLE",
      "API_KEY=${API_KEY}",
      "token = get_token()",
      "PASS=\"$(pass show mail)\"",
      "token = \"Bearer \" + token",
      "PASSWORD_PROMPT=\"Enter your password\"",
      "    \"jsonwebtoken\": \"^9.0.0\",",
      "PASSWORD_SERVICE_VERSION=10.0.19041",
      "Authorization: Bearer ${TOKEN}",
      "password = os.environ[\"DB_PASSWORD\"]",
      "SECRET_FILE=/run/secrets/db",
      "GOOGLE_APPLICATION_CREDENTIALS=~/keys/service-account.json",
      "PASSWORD_RESET_URL=https://example.com/reset",
      "https://hooks.example.com/services/T0ABCDEFG/B0ABCDEFG/abcdefghijklmnopqrstuvwx",
      "3f7c9e1a2b4d6f8091a2b3c4d5e6f708192a3b4c",
      "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08",
      "/home/Alice/Projects/App2/src/components",
      "The quick brown fox jumps over the lazy dog, says the password reset page",
      "password reset",
      "account suspended today",
      "account locked",
      "DB_PASS=changeme",
      "JWT_SECRET=your-secret-here",
      "src/auth.py:12:def check(password):",
      "README.md:40:Set DB_PASS to the database's password.",
  };
  for (const std::string& line : ordinary) EXPECT_EQ(screened_for_model(line + "\n"), line + "\n") << line;
}

}  // namespace
}  // namespace orvane::agent
