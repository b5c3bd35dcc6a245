// The Volcengine frame codec: what the client writes and how every kind of
// frame the service sends is read.
#include <gtest/gtest.h>
#include <zlib.h>

#include "asr/cloud/gzip_codec.h"
#include "asr/cloud/volcengine/volcengine_frames.h"

namespace orvane::asr::cloud {
namespace {

// Writes the value most significant byte first, so u32(1) is 00 00 00 01. The braces pick the
// initializer-list constructor, which keeps zero bytes that a C string would end at.
std::string u32(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}

std::string bytes(std::initializer_list<std::uint8_t> values) { return std::string(values.begin(), values.end()); }

// header, then the optional fields and the sized payload.
std::string frame(std::uint8_t type_and_flags, std::uint8_t compression, std::string fields, std::string payload) {
  // The compression argument only sets the low half of the third byte; nothing is compressed here,
  // so a caller that passes 1 must hand over gzip data itself, or plain text when damage is
  // wanted. The size field counts the payload as given. With a four-byte field and the payload "x"
  // the frame is 4 + 4 + 4 + 1 = 13 bytes.
  return std::string{0x11, static_cast<char>(type_and_flags), static_cast<char>(0x10 | compression), 0} + fields +
         u32(static_cast<std::uint32_t>(payload.size())) + payload;
}

TEST(VolcengineFrames, ClientFramesCarryTypeFlagsSequenceAndGzipBody) {
  const std::string config = encode_volcengine_frame(1, VolcengineMessageType::full_client_request, "{}", false);
  // The offsets in this test follow the client layout: header at 0 to 3, sequence at 4 to 7, body
  // size at 8 to 11, gzip body from 12 on.
  EXPECT_EQ(config.substr(0, 8), (bytes({0x11, 0x11, 0x11, 0x00}) + u32(1)));
  EXPECT_EQ(gunzip_bytes(config.substr(12)).value(), "{}");
  // The size field counts the compressed body, not the two characters of "{}".
  EXPECT_EQ(config.substr(8, 4), u32(static_cast<std::uint32_t>(config.size() - 12)));

  // The explicit length of 4 is needed because the second byte is zero; without it the string
  // would end after the first byte.
  const std::string audio = encode_volcengine_audio_frame(3, std::string("\x01\x00\xff\xff", 4), false);
  EXPECT_EQ(audio.substr(0, 8), (bytes({0x11, 0x21, 0x11, 0x00}) + u32(3)));
  EXPECT_EQ(gunzip_bytes(audio.substr(12)).value(), std::string("\x01\x00\xff\xff", 4));

  const std::string last = encode_volcengine_audio_frame(7, "", true);
  // The low half of this byte goes from 1 to 3 on the last frame, and the sequence number changes
  // sign: 7 is written as -7, which is ff ff ff f9 in two's complement.
  EXPECT_EQ(static_cast<std::uint8_t>(last[1]), 0x23);
  EXPECT_EQ(last.substr(4, 4), "\xff\xff\xff\xf9");
  EXPECT_GT(last.size(), 12u) << "an empty body is still a complete gzip stream";
  EXPECT_EQ(gunzip_bytes(last.substr(12)).value(), "");
}

TEST(VolcengineFrames, FramesWithoutJsonAreAcknowledgements) {
  // These frames either stop before a payload can be read or carry a payload with no opening
  // brace. Parsing succeeds for both, so a caller has to tell them from results by the message
  // "ack" and not by a failure.
  const struct {
    const char* name;
    std::string bytes;
    // Present only where the flags announce it: 0x90 has no sequence field, while 0x91 and 0x93
    // have one right after the header.
    std::optional<std::int32_t> sequence;
    // Comes from the flags alone, so 0x93 marks the last package even when the frame ends before
    // its payload size.
    bool last;
  } cases[] = {
      {"four bytes", bytes({0x11, 0x90, 0x11, 0x00}), std::nullopt, false},
      {"header longer than the frame", bytes({0x1f, 0x90, 0x11, 0x00, 0, 0, 0, 0}), std::nullopt, false},
      {"no payload size", bytes({0x11, 0x93, 0x10, 0x00}) + u32(5), 5, true},
      {"one-byte payload", frame(0x91, 0, u32(4), "x"), 4, false},
      {"payload without a brace", frame(0x91, 0, u32(6), "no json"), 6, false},
  };
  for (const auto& c : cases) {
    auto response = parse_volcengine_response(c.bytes);
    ASSERT_TRUE(response) << c.name;
    EXPECT_EQ(response->code, 0) << c.name;
    EXPECT_EQ(response->message, "ack") << c.name;
    EXPECT_EQ(response->protocol_sequence, c.sequence) << c.name;
    EXPECT_EQ(response->is_last_package, c.last) << c.name;
  }
}

TEST(VolcengineFrames, ResponsesTakeTheirJsonAfterAnyLeadingBytesAndTheHeaderFlags) {
  // The reader skips "abc" and starts at the brace. An empty object leaves the message empty,
  // which sets it apart from the "ack" of a frame without JSON.
  auto plain = parse_volcengine_response(frame(0x93, 0, u32(9), "abc{}"));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->code, 0);
  EXPECT_EQ(plain->message, "");
  EXPECT_EQ(plain->protocol_sequence, 9);
  EXPECT_TRUE(plain->is_last_package);

  const std::string json = R"({"code":20000000,"result":{"text":"今天","utterances":[{"text":"今天","definite":true}]}})";
  // 0x95 announces a sequence and an event number, so four more bytes stand between the sequence
  // and the payload size. If they were not skipped, "EVNT" would be read as the size.
  auto zipped = parse_volcengine_response(frame(0x95, 1, u32(2) + "EVNT", gzip_bytes(json)));
  ASSERT_TRUE(zipped) << zipped.error().message;
  EXPECT_EQ(zipped->result->text, "今天");
  EXPECT_EQ(zipped->protocol_sequence, 2) << "the event number after the sequence is skipped";
}

TEST(VolcengineFrames, DamagedFramesFailWithTheReason) {
  // The cut frame announces 100 payload bytes and holds 60, hence 8 + 100 = 108 expected and 8 +
  // 60 = 68 received. In "{} x" the stray character is the fourth, which gives column 4.
  const struct {
    const char* name;
    std::string bytes;
    // Compared as a prefix, so the detail that follows "gzip decompression failed: " is left open.
    std::string starts_with;
  } cases[] = {
      {"text after the JSON", frame(0x90, 0, "", "{} x"), "trailing characters at line 1 column 4"},
      {"cut short", bytes({0x11, 0x90, 0x10, 0x00}) + u32(100) + std::string(60, '{'),
       "Incomplete response: expected 108 bytes (header 8 + payload 100), got 68"},
      {"damaged gzip", frame(0x90, 1, "", "not gzip at all"), "gzip decompression failed: "},
  };
  for (const auto& c : cases) {
    auto response = parse_volcengine_response(c.bytes);
    ASSERT_FALSE(response) << c.name;
    EXPECT_TRUE(response.error().message.starts_with(c.starts_with)) << c.name << ": " << response.error().message;
    // No service code means that the failure arose while decoding; the error frames of the next
    // test do carry one.
    EXPECT_FALSE(response.error().service_code) << c.name;
  }
}

TEST(VolcengineFrames, ErrorFramesGiveTheUserMessageOfTheirCode) {
  // Some codes decide the text alone, whatever the payload says: 45000081 and 55000031 have their
  // own, and 55012345 gets the general one for internal errors. For 12345 the payload is used:
  // "message" with its spaces trimmed, then "err_msg" when "error" is not a string, then the raw
  // words. "Unknown" counts as no message.
  const struct {
    std::int32_t code;
    std::string payload;
    std::string message;
  } cases[] = {
      {45000081, R"({"message":"waiting timeout"})", "火山识别等包超时，请重试"},
      {20000000, R"({"message":"Unknown"})", "火山语音识别失败，请稍后重试"},
      {12345, R"({"message":" bad audio "})", "火山语音识别失败：bad audio"},
      {12345, R"({"error":7,"err_msg":"from err_msg"})", "火山语音识别失败：from err_msg"},
      {12345, "plain words", "火山语音识别失败：plain words"},
      {55000031, "{}", "火山服务器繁忙，请稍后重试"},
      {55012345, "{}", "火山服务内部处理错误，请稍后重试"},
  };
  for (const auto& c : cases) {
    // In an error frame the four bytes after the header are the service code, not a sequence
    // number, although the flags are zero.
    auto response = parse_volcengine_response(frame(0xf0, 1, u32(static_cast<std::uint32_t>(c.code)), gzip_bytes(c.payload)));
    ASSERT_FALSE(response) << c.code;
    EXPECT_EQ(response.error().message, c.message) << c.payload;
    EXPECT_EQ(response.error().service_code, c.code);
  }
  // This frame ends after the four bytes behind the header, so there is neither a size nor a
  // payload and the general message is used.
  auto headless = parse_volcengine_response(bytes({0x11, 0xf0, 0x10, 0x00}) + u32(1));
  ASSERT_FALSE(headless);
  EXPECT_EQ(headless.error().message, "火山语音识别失败，请稍后重试");
}

}  // namespace
}  // namespace orvane::asr::cloud
