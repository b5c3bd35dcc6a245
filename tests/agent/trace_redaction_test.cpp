// What leaves a trace redacted: credentials, inline data, absolute paths and
// knowledge-note bodies; everything else exactly as it was.
#include <gtest/gtest.h>

#include <string>

#include "agent/trace_redaction.h"

namespace orvane::agent {
namespace {

using json::Value;

TEST(TraceRedaction, Texts) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"bearer token keeps the word and the space after", "Bearer abc.def ok", "Bearer ***REDACTED*** ok"},
      {"bearer at the very end stays", "auth: Bearer ", "auth: Bearer "},
      {"header value in JSON text keeps its closing quote", R"({"Authorization":"Bearer tok123"})",
       R"({"Authorization":"Bearer ***REDACTED***"})"},
      {"two OpenAI-style keys", "first sk-AAAA then sk-proj-BBBB.", "first ***REDACTED*** then ***REDACTED***"},
      {"a prefix inside a word cuts from the prefix", "the disk-image here", "the di***REDACTED*** here"},
      {"xai, groq and generic keys", "xai-1&gsk_2'key-3\tend", "***REDACTED***&***REDACTED***'***REDACTED***\tend"},
      {"tokens end at Unicode white space", "sk-abc\u3000next", "***REDACTED***\u3000next"},
      {"a PNG data URL keeps its head", "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAA",
       "data:image/png;base64,[base64 omitted]"},
      {"base64 mark without a data: start goes through the token rules", "x;base64,sk-1", "x;base64,***REDACTED***"},
      {"a POSIX path", "/home/user/secret.txt", "[absolute path omitted]"},
      {"a drive path with spaces around it", "  C:\\Users\\me\\a.png \n", "[absolute path omitted]"},
      {"a drive path with forward slashes", "d:/work/x", "[absolute path omitted]"},
      {"UNC, verbatim and device paths", "\\\\server\\share\\x", "[absolute path omitted]"},
      {"verbatim", "\\\\?\\C:\\x", "[absolute path omitted]"},
      {"device", "\\\\.\\pipe\\x", "[absolute path omitted]"},
      {"a sentence mentioning a path stays", "saved to C:\\tmp\\a.txt", "saved to C:\\tmp\\a.txt"},
      {"a drive-relative path stays", "C:notes.txt", "C:notes.txt"},
      {"a single backslash stays", "\\temp\\x", "\\temp\\x"},
      {"plain text stays", "nothing to see", "nothing to see"},
  };
  for (const auto& c : cases) EXPECT_EQ(redact_trace_text(c.in), c.out) << c.name;
}

TEST(TraceRedaction, Urls) {
  EXPECT_EQ(redact_trace_url("https://h/v1/x?alt=sse&key=AIzaSecret&&flag"),
            "https://h/v1/x?alt=sse&key=***REDACTED***&&flag");
  EXPECT_EQ(redact_trace_url("https://h/x?Api-Key=1&note=sk-abc&&"), "https://h/x?Api-Key=***REDACTED***&note=***REDACTED***&&");
  EXPECT_EQ(redact_trace_url("https://h/x?"), "https://h/x?");
  EXPECT_EQ(redact_trace_url("https://api.openai.com/v1"), "https://api.openai.com/v1");
  EXPECT_EQ(redact_trace_url("https://h/sk-abc/x"), "https://h/***REDACTED***");
}

TEST(TraceRedaction, SensitiveKeys) {
  for (const char* key : {"Authorization", "X-Api-Key", "  api-key ", "key", "APIKEY", "cookie", "Refresh_Token",
                          "id-token", "session_token", "password", "secret", "access_token"}) {
    EXPECT_TRUE(is_sensitive_trace_key(key)) << key;
  }
  for (const char* key : {"token", "apiKeyId", "auth", "keys", ""}) EXPECT_FALSE(is_sensitive_trace_key(key)) << key;
}

TEST(TraceRedaction, Values) {
  const Value in = {
      {"Authorization", {{"scheme", "Bearer"}, {"value", "x"}}},
      {"inline", {{"type", "base64"}, {"media_type", "image/png"}, {"data", "AAAA"}}},
      {"gemini", {{"mimeType", "image/jpeg"}, {"data", "BBBB"}}},
      {"plain_data", {{"data", "keep sk-1"}}},
      {"image_base64", "CCCC"},
      {"absolute_path", "C:/Users/me/a.png"},
      {"Resolved-Path", "relative/a.png"},
      {"note", "/etc/passwd"},
      {"list", Value::array({1, true, nullptr, "Bearer t"})},
  };
  const Value expected = {
      {"Authorization", "***REDACTED***"},
      {"inline", {{"type", "base64"}, {"media_type", "image/png"}, {"data", "***REDACTED***"}}},
      {"gemini", {{"mimeType", "image/jpeg"}, {"data", "***REDACTED***"}}},
      {"plain_data", {{"data", "keep ***REDACTED***"}}},
      {"image_base64", "***REDACTED***"},
      {"absolute_path", "[absolute path omitted]"},
      {"Resolved-Path", "relative/a.png"},
      {"note", "[absolute path omitted]"},
      {"list", Value::array({1, true, nullptr, "Bearer ***REDACTED***"})},
  };
  const Value copy = in;
  EXPECT_EQ(redact_trace_value(in), expected);
  EXPECT_EQ(in, copy);
  EXPECT_EQ(redact_trace_value(Value(2.5)), Value(2.5));
}

TEST(TraceRedaction, KnowledgeNotes) {
  struct Case {
    const char* name;
    const char* text;
    std::optional<std::string> summary;
  };
  const Case cases[] = {
      {"relative location", R"({"markdown":"# FAQ","attachments":[{},{}],"location":"faq/a.md"})",
       "[knowledge FAQ loaded: 2 attachment(s); location=faq/a.md]"},
      {"absolute location", R"( {"markdown":"","attachments":[],"location":"/home/u/faq.md"})",
       "[knowledge FAQ loaded: 0 attachment(s); location=knowledge note]"},
      {"location no text, attachments no array", R"({"markdown":"","attachments":3,"location":5})",
       "[knowledge FAQ loaded: 0 attachment(s); location=knowledge note]"},
      {"markdown only", R"({"markdown":"x"})", std::nullopt},
      {"an array", R"([{"markdown":"x","attachments":[]}])", std::nullopt},
      {"not JSON", "{markdown", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(summarize_knowledge_note_for_trace(c.text), c.summary) << c.name;
    if (c.summary) {
      EXPECT_EQ(redact_trace_text(c.text), *c.summary) << c.name;
    }
  }
}

}  // namespace
}  // namespace orvane::agent
