// read_knowledge_note and inspect_knowledge_asset on a data folder of their
// own: the location rules, the refs issued into the run's ledger, the budget
// search, and the image checks between selection and inspection.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "agent/attachment_fixture.h"
#include "agent/attachments/attachment_limits.h"
#include "agent/attachments/note_attachments.h"
#include "agent/parameter_schema.h"
#include "agent/reply_checks/attachment_ledger.h"
#include "agent_tools/inspect_knowledge_asset.h"
#include "agent_tools/read_knowledge_note.h"
#include "core/base64.h"
#include "core/runtime/runtime.h"
#include "core/text.h"
#include "json/read_write.h"
#include "log/log.h"

namespace orvane::agent {
namespace {

namespace fs = std::filesystem;
using json::Value;

// The signature and header chunk of a PNG of that size, and no pixel data:
// judged by its header, never decoded.
std::string png_header_only(std::uint32_t width, std::uint32_t height) {
  // The length is given because the literal holds NUL bytes, which would end it early. The 16
  // bytes are the 8-byte signature, the 4-byte chunk length (0, 0, 0, 13) and the chunk name.
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (const std::uint32_t value : {width, height}) {
    // PNG stores sizes with the highest byte first: 8000 is 0x1F40 and is written as 00 00 1F 40.
    for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((value >> shift) & 0xFF);
  }
  // These five bytes, with the two 4-byte sizes, make up the 13 that the chunk length promises.
  // The explicit 5 keeps the trailing zeros.
  png += std::string("\x08\x06\0\0\0", 5);
  // Zeros stand in the chunk's checksum field, so this image suits only readers that do not verify
  // it. The whole result is 33 bytes long.
  png += std::string(4, '\0');
  return png;
}

// LocationRules compares the tool's error with this whole text, so a change of wording in the tool
// has to be made here too.
constexpr std::string_view kInlinedRefusal =
    "The built-in About Me and FAQ notes are already fully inlined, and their usable attachment_ref values were "
    "prepared before this model turn. Never call read_knowledge_note for those roles. Use the inlined body and "
    "prepared refs directly with respond(mode='reply_bundle', attachment_refs=[...]).";

// Both tools run against one context_, and so one ledger: that is how a ref issued by a read is
// known to a later inspection. The fixture is built anew for each test, so refs and files do not
// carry over.
struct KnowledgeNoteTools : AttachmentFolders {
  KnowledgeNoteTools() {
    context_->data_dir = config();
    context_->attachment_ledger = std::make_shared<AttachmentLedger>();
    put(knowledge() / "assets" / "chart.png", png_header_only(2, 1));
    put(documents() / "passport.pdf", "%PDF-1.4\n");
    // Two links lead to local files and three (web, mail, data) do not, so a read must report
    // exactly two attachments. The front matter is there to show that it stays out of the returned
    // markdown.
    put(knowledge() / "trip.md",
        "---\ndescription: travel\n---\n# Trip\n\n![chart](./assets/chart.png)\n[scan](~/Documents/passport.pdf)\n"
        "[site](https://example.com) [mail](mailto:a@example.com) [d](data:text/plain;base64,SGk=)\n");
    put(knowledge() / "plain.md", "# Plain\n\nNo links here.\n");
    put(knowledge() / "关于我.md", "I am me.\n");
    put(knowledge() / "常用资料.md", "Opening hours: 9-5.\n");
  }

  // The runtime has no worker threads, so the spawned task advances only while this thread drives
  // it. run_until_idle therefore has to come before join, and the dereference relies on the tool
  // having finished by then.
  ToolOutcome call(const std::shared_ptr<const AgentTool>& tool, Value arguments) {
    auto task = runtime_.spawn(tool->execute(std::move(arguments), context_));
    runtime_.run_until_idle();
    return *std::move(task).join();
  }
  ToolOutcome read(Value arguments) { return call(reader_, std::move(arguments)); }
  ToolOutcome inspect(Value arguments) { return call(inspector_, std::move(arguments)); }
  // Success is turned into the word "inspected", so a table of cases can hold successes and
  // refusals in one string column.
  std::string inspect_error(const std::string& ref) {
    auto inspected = inspect({{"attachment_ref", ref}});
    return inspected ? "inspected" : inspected.error();
  }
  // label → ref of one read of `location`.
  std::map<std::string, std::string> refs_of(const std::string& location) {
    // An ASSERT cannot be used in a function that returns a value, so a failed read is recorded by
    // EXPECT and the function leaves early with an empty map. Labels are the keys: two links with
    // the same label would leave just the later ref, so notes read through here need distinct
    // labels.
    auto result = read({{"location", location}});
    EXPECT_TRUE(result) << result.error();
    std::map<std::string, std::string> refs;
    if (!result) return refs;
    const Value output = *json::parse(result->output);
    for (const Value& entry : output.at("attachments")) {
      refs[entry.at("label").get<std::string>()] = entry.at("attachment_ref").get<std::string>();
    }
    return refs;
  }

  core::runtime::Runtime runtime_{{.worker_threads = 0}};
  std::shared_ptr<ToolContext> context_ = std::make_shared<ToolContext>();
  std::shared_ptr<const AgentTool> reader_ = make_read_knowledge_note_tool();
  std::shared_ptr<const AgentTool> inspector_ = make_inspect_knowledge_asset_tool();
};

TEST_F(KnowledgeNoteTools, ReadsANoteWithItsSendableAttachments) {
  // The space and the newline around the location must be trimmed, as the location in the output
  // shows, and the unknown argument must not cause a refusal.
  auto result = read({{"location", " memory/knowledge/trip.md\n"}, {"other", 1}});
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->title, "Knowledge FAQ");
  EXPECT_EQ(result->preview, "FAQ with 2 attachment(s)");
  EXPECT_EQ(result->data, (Value{{"attachment_count", 2}}));
  EXPECT_FALSE(result->truncated);
  const Value output = *json::parse(result->output);
  EXPECT_EQ(output.dump(), result->output);  // compact, keys in byte order at every level
  EXPECT_EQ(output.at("location"), "memory/knowledge/trip.md");
  EXPECT_EQ(output.at("warnings"), Value::array());
  const Value& attachments = output.at("attachments");
  ASSERT_EQ(attachments.size(), 2u);
  EXPECT_EQ(attachments[0].at("label"), "chart");
  EXPECT_EQ(attachments[0].at("media_type"), "image/png");
  EXPECT_EQ(attachments[0].at("kind"), "image");
  EXPECT_EQ(attachments[1].at("label"), "scan");
  EXPECT_EQ(attachments[1].at("display_name"), "passport.pdf");
  EXPECT_EQ(attachments[1].at("media_type"), "application/pdf");
  // "%PDF-1.4\n" is 9 bytes, counting the newline.
  EXPECT_EQ(attachments[1].at("size_bytes"), 9);
  for (const Value& entry : attachments) {
    EXPECT_THAT(entry.at("attachment_ref").get<std::string>(), ::testing::MatchesRegex("ka_[0-9a-f]{32}"));
  }
  const std::string markdown = output.at("markdown").get<std::string>();
  EXPECT_THAT(markdown, ::testing::HasSubstr("Trip"));
  // The body must lose the front matter, the data link and the path of the local file. The file's
  // name still reaches the model as display_name, next to the ref.
  EXPECT_THAT(markdown, ::testing::Not(::testing::HasSubstr("description")));
  EXPECT_THAT(markdown, ::testing::Not(::testing::HasSubstr("data:")));
  EXPECT_THAT(markdown, ::testing::Not(::testing::HasSubstr("passport.pdf")));

  auto plain = read({{"location", "plain.md"}});
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(json::parse(plain->output)->at("attachments"), Value::array());
  EXPECT_EQ(plain->preview, "FAQ with 0 attachment(s)");
  EXPECT_EQ(plain->data, (Value{{"attachment_count", 0}}));

  // One link has no file behind it. The read still succeeds: the missing file becomes a warning
  // that does not name it, and the good link keeps its ref.
  put(knowledge() / "broken.md", "![gone](./assets/gone.png) ![chart](./assets/chart.png)\n");
  auto broken = read({{"location", "broken.md"}});
  ASSERT_TRUE(broken) << broken.error();
  const Value broken_output = *json::parse(broken->output);
  EXPECT_EQ(broken_output.at("warnings"),
            Value::array({"A managed attachment reference could not be verified and was omitted from sendable attachments."}));
  EXPECT_EQ(broken_output.at("attachments").size(), 1u);
}

TEST(KnowledgeNoteToolDeclarations, OneRequiredStringEach) {
  const struct {
    ToolDefinition definition;
    std::string name;
    std::string parameter;
  } cases[] = {{read_knowledge_note_tool_definition(), "read_knowledge_note", "location"},
               {inspect_knowledge_asset_tool_definition(), "inspect_knowledge_asset", "attachment_ref"}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.definition.name, c.name);
    const Value schema = serialize_json_schema(c.definition.parameters);
    EXPECT_EQ(schema.at("type"), "object") << c.name;
    // Equality with a one-element array means that a second required parameter would fail here,
    // while an added optional one would go unnoticed.
    EXPECT_EQ(schema.at("required"), Value::array({c.parameter})) << c.name;
    EXPECT_EQ(schema.at("properties").at(c.parameter).at("type"), "string") << c.name;
  }
  EXPECT_EQ(make_read_knowledge_note_tool()->name(), "read_knowledge_note");
  EXPECT_EQ(make_inspect_knowledge_asset_tool()->name(), "inspect_knowledge_asset");
}

TEST_F(KnowledgeNoteTools, LocationRules) {
  // A missing, a blank and a non-string location all get the same answer.
  for (const Value& arguments : {Value::object(), Value{{"location", "   "}}, Value{{"location", 7}}}) {
    EXPECT_EQ(read(arguments).error(), "read_knowledge_note requires location") << arguments.dump();
  }
  // An absolute path and a path that climbs with ".." are both refused, but with different
  // messages, so the two checks can be told apart.
  EXPECT_EQ(read({{"location", "/etc/passwd"}}).error(), "Knowledge note location is unsafe");
  EXPECT_EQ(read({{"location", "memory/knowledge/../x.md"}}).error(),
            "Knowledge note location must identify one Markdown file");

  // The spellings vary the folder prefix, the .md ending and the surrounding spaces. With the
  // notes inlined, each must be recognised as a built-in, or the model could read the same text
  // twice.
  const char* builtins[] = {"关于我", "关于我.md", "memory/knowledge/关于我", "memory/knowledge/关于我.md",
                            "常用资料", "常用资料.md", "memory/knowledge/常用资料", " memory/knowledge/常用资料.md "};
  context_->builtin_knowledge_inlined = true;
  for (const char* location : builtins) {
    // The capture lives for one pass of the loop, so each spelling has to write the log message
    // itself and cannot pass on an earlier one's.
    log::Capture capture;
    EXPECT_EQ(read({{"location", location}}).error(), kInlinedRefusal) << location;
    EXPECT_THAT(capture.messages(),
                ::testing::Contains("[Agent] read_knowledge_note blocked re-read of inlined built-in knowledge"));
  }
  // The flag blocks the built-in notes and leaves other notes readable.
  EXPECT_TRUE(read({{"location", "plain.md"}}));

  context_->builtin_knowledge_inlined = false;
  // Without inlining, the built-in names follow the ordinary rules: the bare name is refused for
  // its missing .md ending, and the full file name is read.
  EXPECT_EQ(read({{"location", "关于我"}}).error(), "Knowledge note location must identify one Markdown file");
  EXPECT_EQ(read({{"location", "memory/knowledge/常用资料"}}).error(),
            "Knowledge note location must identify one Markdown file");
  for (const char* location : {"关于我.md", "memory/knowledge/常用资料.md"}) {
    auto result = read({{"location", location}});
    ASSERT_TRUE(result) << location << ": " << result.error();
  }
}

TEST_F(KnowledgeNoteTools, EveryReadIssuesFreshRefsThatStayUsable) {
  const auto first = refs_of("trip.md");
  const auto second = refs_of("trip.md");
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  // A repeated read of an unchanged note does not reuse its refs, and the new ones do not replace
  // the old: both sets are inspected and looked up below.
  EXPECT_NE(first.at("chart"), second.at("chart"));
  EXPECT_NE(first.at("scan"), second.at("scan"));
  EXPECT_EQ(inspect_error(first.at("chart")), "inspected");
  EXPECT_EQ(inspect_error(second.at("chart")), "inspected");
  // The inspections above need the same ledger, so they come before this access, which is held
  // until the test ends.
  auto access = context_->attachment_ledger->lock();
  ASSERT_TRUE(access);
  for (const auto* refs : {&first, &second}) {
    for (const auto& [label, ref] : *refs) EXPECT_TRUE(lookup_attachment_ref(access->entries(), ref)) << label;
  }
}

TEST_F(KnowledgeNoteTools, AtMostThirtyTwoAttachmentsPerNote) {
  std::string markdown;
  // The files f0 to f32 make 33 valid links, one more than a note may have, so the last is dropped
  // and the read still succeeds.
  for (int i = 0; i < 33; ++i) {
    put(documents() / fmt::format("f{}.pdf", i), "%PDF");
    markdown += fmt::format("[f{}](~/Documents/f{}.pdf)\n", i, i);
  }
  put(knowledge() / "many.md", markdown);
  auto result = read({{"location", "many.md"}});
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->preview, "FAQ with 32 attachment(s)");

  // The collector stops at 32; the issuer refuses more all the same.
  auto note = collect_markdown_attachments(config(), "memory/knowledge/many.md", knowledge() / "many.md", markdown);
  // Repeating the first candidate brings the list to 33, which also shows that the collector had
  // stopped at 32. The issuer counts list entries, not distinct files.
  note.candidates.push_back(note.candidates.front());
  ASSERT_EQ(note.candidates.size(), 33u);
  auto access = context_->attachment_ledger->lock();
  EXPECT_EQ(resolve_knowledge_note_attachments(access->entries(), note.candidates, kMaxReadNoteAttachments).error(),
            "Knowledge note has too many attachments: 33 (max 32)");
}

TEST_F(KnowledgeNoteTools, ABrokenLedgerRefusesBothTools) {
  context_->attachment_ledger.reset();
  // This note has no links, so the refusal shows that the ledger is required even when there is no
  // ref to issue.
  EXPECT_EQ(read({{"location", "plain.md"}}).error(), "Attachment evidence ledger is unavailable");
  EXPECT_EQ(inspect_error("ka_00000000000000000000000000000000"), "Attachment evidence ledger is unavailable");
}

// The result object around `markdown`, as the tool writes it.
KnowledgeNoteResult note_result(std::string markdown) {
  // The earlier warning is there to show that shortening adds its own warning after those already
  // present and does not replace them.
  return {.location = "memory/knowledge/n.md", .markdown = std::move(markdown), .warnings = {"earlier warning"}};
}

// This measures the written object independently of the code under test, including quotes, keys
// and escapes, so the tests can set a budget that fits to the character.
std::size_t written_chars(std::string markdown, std::vector<std::string> warnings) {
  return core::count_chars(
      Value{{"attachments", Value::array()}, {"location", "memory/knowledge/n.md"}, {"markdown", markdown}, {"warnings", warnings}}
          .dump());
}

TEST(KnowledgeNoteBudget, ShortensTheBodyToTheLongestPrefixThatFits) {
  const std::string body(1000, 'x');
  const std::size_t whole = written_chars(body, {"earlier warning"});
  auto exact = write_knowledge_note_within(note_result(body), whole);
  ASSERT_TRUE(exact);
  EXPECT_FALSE(exact->truncated);
  EXPECT_EQ(json::parse(exact->text)->at("markdown"), body);

  // One character too many costs more than one character of body, because the notice and the
  // second warning must fit in the same budget.
  auto shortened = write_knowledge_note_within(note_result(body + "y"), whole);
  ASSERT_TRUE(shortened);
  EXPECT_TRUE(shortened->truncated);
  const Value output = *json::parse(shortened->text);
  const std::string markdown = output.at("markdown").get<std::string>();
  ASSERT_TRUE(markdown.ends_with(kKnowledgeNoteTruncationNotice));
  const std::vector<std::string> warnings = {"earlier warning", std::string(kKnowledgeNoteTruncationWarning)};
  EXPECT_EQ(output.at("warnings"), Value(warnings));
  EXPECT_LE(core::count_chars(shortened->text), whole);
  const std::size_t kept = markdown.size() - kKnowledgeNoteTruncationNotice.size();
  EXPECT_GT(kept, 0u);
  // The body is ASCII, so kept counts characters as well as bytes. One more character of body
  // would exceed the budget, which proves that the prefix kept is the longest possible.
  EXPECT_GT(written_chars(body.substr(0, kept + 1) + std::string(kKnowledgeNoteTruncationNotice), warnings), whole);

  // The object needs more than 40 characters even with an empty body. The result is then still
  // valid JSON with an empty markdown, over the budget, and not an error.
  auto hopeless = write_knowledge_note_within(note_result(body), 40);
  ASSERT_TRUE(hopeless);
  EXPECT_TRUE(hopeless->truncated);
  EXPECT_EQ(json::parse(hopeless->text)->at("markdown"), "");
}

TEST(KnowledgeNoteBudget, CountsCharactersNotBytes) {
  std::string chinese;
  for (int i = 0; i < 20000; ++i) chinese += "中";
  ASSERT_EQ(chinese.size(), 60000u);
  // 20,000 characters and the object around them fit in 24,000, while a count of bytes would see
  // over 60,000 and cut the note.
  auto whole = write_knowledge_note_within(note_result(chinese), 24000);
  ASSERT_TRUE(whole);
  EXPECT_FALSE(whole->truncated);

  auto shortened = write_knowledge_note_within(note_result(chinese), 12000);
  ASSERT_TRUE(shortened);
  EXPECT_TRUE(shortened->truncated);
  EXPECT_LE(core::count_chars(shortened->text), 12000u);
  EXPECT_GT(core::count_chars(shortened->text), 11900u);
  const std::string markdown = json::parse(shortened->text)->at("markdown").get<std::string>();
  EXPECT_TRUE(chinese.starts_with(markdown.substr(0, markdown.size() - kKnowledgeNoteTruncationNotice.size())));
  // The base-2 logarithm of 20,000 is about 14.3, so at most 16 writes are allowed. A search that
  // halves the range stays within that; one that drops a character at a time would not.
  EXPECT_LE(shortened->writes, static_cast<std::size_t>(std::log2(20000.0)) + 2);
}

TEST_F(KnowledgeNoteTools, InspectsAnImageThroughItsRef) {
  const std::string png = png_header_only(2, 1);
  const auto refs = refs_of("trip.md");
  int opens = 0;
  // The hook is installed after the note was read, so the count covers the inspection alone.
  ScopedSafeFileRecheckHook count_opens([&](const fs::path&) { ++opens; });
  auto inspected = inspect({{"attachment_ref", "  " + refs.at("chart") + "\t"}});
  ASSERT_TRUE(inspected) << inspected.error();
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(inspected->title, "Knowledge image");
  EXPECT_EQ(inspected->preview, "Inspect image: chart.png");
  EXPECT_FALSE(inspected->truncated);
  // The text output describes the image without its bytes; those travel in data, checked below to
  // be the file's content unchanged.
  EXPECT_EQ(inspected->output, fmt::format("{{\"attachment_ref\":\"{}\",\"display_name\":\"chart.png\",\"media_type\":"
                                           "\"image/png\",\"message\":\"Image attached to this tool result for visual "
                                           "inspection.\",\"size_bytes\":{}}}",
                                           refs.at("chart"), png.size()));
  const Value& images = inspected->data->at("images");
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].at("mime"), "image/png");
  const auto decoded = core::base64_decode(images[0].at("image_base64").get<std::string>());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(std::string(decoded->begin(), decoded->end()), png);

  // The hook is still active, so the count starts again. A PDF must be refused by its recorded
  // type, without the file being opened.
  opens = 0;
  EXPECT_EQ(inspect_error(refs.at("scan")),
            "This version can inspect images only; the attachment can still be sent as a file.");
  EXPECT_EQ(opens, 0);
  for (const Value& arguments : {Value::object(), Value{{"attachment_ref", " "}}, Value{{"attachment_ref", 3}}}) {
    EXPECT_EQ(inspect(arguments).error(), "inspect_knowledge_asset requires attachment_ref") << arguments.dump();
  }
  EXPECT_EQ(inspect_error("ka_00000000000000000000000000000000"),
            "Unknown or expired attachment_ref. Use only a ref prepared or returned in this run.");
}

TEST_F(KnowledgeNoteTools, ImagesThatCannotBeInspected) {
  const std::string png = png_header_only(2, 1);
  put(documents() / "pic.bmp", std::string("BM") + std::string(40, '\0'));
  put(documents() / "logo.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
  // Zeros pad the file to exactly the size limit, and the next file is one byte longer, so the
  // pair tests both sides of it. The header still reads as a 2 by 1 image.
  put(documents() / "limit.png", png + std::string(kMaxInspectedImageBytes - png.size(), '\0'));
  put(documents() / "huge.png", png + std::string(kMaxInspectedImageBytes + 1 - png.size(), '\0'));
  // PNG bytes under a .jpg name: the type chosen by name and the type found in the content
  // disagree.
  put(documents() / "renamed.jpg", png);
  // 8000 × 5000 is exactly the 40,000,000 pixels allowed; 8001 × 5000 is 40,005,000 and is
  // refused.
  put(documents() / "large.png", png_header_only(8000, 5000));
  put(documents() / "larger.png", png_header_only(8001, 5000));
  put(documents() / "swapped.png", png);
  put(knowledge() / "images.md",
      "[bmp](~/Documents/pic.bmp) [svg](~/Documents/logo.svg) [limit](~/Documents/limit.png) "
      "[huge](~/Documents/huge.png) [renamed](~/Documents/renamed.jpg) [large](~/Documents/large.png) "
      "[larger](~/Documents/larger.png) [swapped](~/Documents/swapped.png)\n");
  // The refs must be issued before the swap below, so that the ledger remembers the file that is
  // then replaced.
  const auto refs = refs_of("images.md");
  ASSERT_EQ(refs.size(), 8u);

  // Replaced by a copy of the same size and time: only the inode differs.
  put(documents() / "copy.png", png);
  // The time has to be copied while the original is still in place; the rename then carries it
  // over along with the copy's own inode.
  fs::last_write_time(documents() / "copy.png", fs::last_write_time(documents() / "swapped.png"));
  fs::rename(documents() / "copy.png", documents() / "swapped.png");

  // The opens column shows where each refusal falls: the oversized file is turned down without
  // being opened, while the others are opened once and judged from there.
  const struct {
    std::string label;
    std::string outcome;
    int opens;
  } cases[] = {
      {"bmp",
       "This image type cannot be inspected; PNG, JPEG, GIF, and WebP are supported. The attachment can still be sent "
       "as a file.",
       1},
      {"svg", "Attachment is not a supported raster image", 1},
      {"limit", "inspected", 1},
      {"huge", "Image is too large to inspect (10485761 bytes; max 10485760 bytes). It can still be sent as a file.", 0},
      {"renamed", "Attachment image type changed during validation", 1},
      {"large", "inspected", 1},
      {"larger", "Image dimensions exceed the 40000000 pixel inspection limit. The attachment can still be sent as a file.",
       1},
      {"swapped", "Attachment image changed after it was selected", 1},
  };
  for (const auto& c : cases) {
    int opens = 0;
    // A new hook and counter for each case keep one image's opens from being counted for the next.
    ScopedSafeFileRecheckHook count_opens([&](const fs::path&) { ++opens; });
    EXPECT_EQ(inspect_error(refs.at(c.label)), c.outcome) << c.label;
    EXPECT_EQ(opens, c.opens) << c.label;
  }
}

}  // namespace
}  // namespace orvane::agent
