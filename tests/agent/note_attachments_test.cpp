// The files a knowledge note links: which links become attachments, how they
// are described, registered under refs and offered to the model.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "agent/attachments/attachment_limits.h"
#include "agent/attachments/attachment_types.h"
#include "agent/attachments/note_attachments.h"
#include "attachment_fixture.h"

namespace orvane::agent {
namespace {

namespace fs = std::filesystem;

struct NoteAttachments : AttachmentFolders {
  NoteAttachments() {
    put(documents() / "a.pdf", "%PDF-1.4 report");
    put(documents() / "empty.pdf", "");
    put(home() / ".ssh" / "id_rsa", "-----BEGIN OPENSSH PRIVATE KEY-----");
    put(config() / "config.json", "{\"apiKey\":\"sk-secret\"}");
    put(knowledge() / "assets" / "q3 report.pdf", "%PDF-1.4 quarter");
    put(knowledge() / "beside.pdf", "%PDF-1.4 beside the note");
    fs::create_symlink(documents() / "a.pdf", documents() / "link.pdf");
  }

  agent::NoteAttachments collect(const std::string& markdown) {
    return collect_markdown_attachments(config(), "memory/knowledge/n.md", knowledge() / "n.md", markdown);
  }
  // The reference of each candidate the note gives.
  std::vector<std::string> references(const std::string& markdown) {
    std::vector<std::string> found;
    for (const auto& candidate : collect(markdown).candidates) found.push_back(candidate.reference);
    return found;
  }
};

TEST_F(NoteAttachments, OnlyManagedAssetsAndTheUsersOwnVisibleFilesBecomeAttachments) {
  const std::string a = (documents() / "a.pdf").string();
  const struct {
    std::string link;
    std::vector<std::string> expected;
  } cases[] = {
      {"[web](HTTPS://example.com/a.pdf)", {}},  // past the scheme test, then no such local file
      {"[web](https://example.com/a.pdf)", {}},
      {"[mail](mailto:me@example.com)", {}},
      {"[anchor](#plan)", {}},
      {"![pixel](data:image/png;base64,iVBORw0KGgo=)", {}},
      {"[url](FiLe://" + a + ")", {a}},
      {"[host](file://elsewhere" + a + ")", {}},
      {"[up](../../../../Documents/a.pdf)", {}},
      {"[home](~/Documents/a.pdf)", {a}},
      {"[home](~)", {}},  // a folder
      {"[escaped](%7E/Documents/a%2Epdf)", {a}},
      {"[absolute](" + a + ")", {a}},
      {"[key](~/.ssh/id_rsa)", {}},
      {"[settings](" + (config() / "config.json").string() + ")", {}},
      {"[beside](beside.pdf)", {}},  // next to the note, so inside the configuration folder
      {"[system](/etc/passwd)", {}},
      {"[link](~/Documents/link.pdf)", {}},
      {"[empty](~/Documents/empty.pdf)", {}},
      {"[asset](./assets/q3%20report.pdf)", {"assets/q3%20report.pdf"}},
      {"[missing asset](./assets/none.pdf)", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(references(c.link), c.expected) << c.link;
}

TEST_F(NoteAttachments, ACandidateIsDescribedByItsOpenedFile) {
  const auto note = collect("See [ Q3  report ](~/Documents/a.pdf) and [](./assets/q3%20report.pdf).");
  ASSERT_EQ(note.candidates.size(), 2u);
  const AttachmentCandidate& local = note.candidates[0];
  EXPECT_EQ(local.source_note, "memory/knowledge/n.md");
  EXPECT_EQ(local.path, documents() / "a.pdf");
  EXPECT_EQ(local.reference, local.path.string());
  EXPECT_EQ(local.label, "Q3  report");
  EXPECT_EQ(local.display_name, "a.pdf");
  EXPECT_EQ(local.media_type, "application/pdf");
  EXPECT_EQ(local.kind, "document");
  EXPECT_EQ(local.size_bytes, 15u);
  EXPECT_TRUE(local.modified_time && local.file_id);
  EXPECT_EQ(note.candidates[1].label, "q3 report.pdf") << "a blank link text gives the file name";
  EXPECT_EQ(note.candidates[1].path, knowledge() / "assets" / "q3 report.pdf");
  EXPECT_EQ(note.model_text, "See Q3  report and 附件.");
}

TEST_F(NoteAttachments, OneFileLinkedTwiceIsOneCandidateAndBothLinksAreAttachments) {
  put(documents() / "shot.png", std::string("\x89PNG\r\n\x1a\n", 8) + "rest");
  const auto note = collect("![Shot](~/Documents/shot.png) and [the same](" + (documents() / "shot.png").string() +
                            ") but [gone](~/Documents/none.png)");
  ASSERT_EQ(note.candidates.size(), 1u);
  EXPECT_EQ(note.candidates[0].label, "Shot");
  EXPECT_EQ(note.candidates[0].kind, "image");
  EXPECT_EQ(note.model_text, "Shot and the same but gone（引用不可用）");
}

TEST_F(NoteAttachments, LabelsAreTrimmedAndCut) {
  EXPECT_EQ(attachment_label(std::string(120, 'x')), std::string(120, 'x'));
  EXPECT_EQ(attachment_label("  " + std::string(121, 'x') + " "), std::string(119, 'x') + "…");
  EXPECT_EQ(attachment_label(std::string(121, 'x')).size(), 119u + 3u);
}

TEST_F(NoteAttachments, CollectionStopsAt32FilesAndRegistrationAtItsMaximum) {
  std::string markdown;
  for (int i = 0; i < 33; ++i) {
    put(documents() / fmt::format("f{}.txt", i), "x");
    markdown += fmt::format("[f{0}](~/Documents/f{0}.txt) ", i);
  }
  const auto note = collect(markdown);
  ASSERT_EQ(note.candidates.size(), kMaxNoteAttachmentCandidates);
  EXPECT_EQ(note.candidates.back().display_name, "f31.txt");

  std::vector<AttachmentCandidate> candidates = note.candidates;
  candidates.insert(candidates.end(), note.candidates.begin(), note.candidates.end());
  candidates.push_back(note.candidates[0]);
  AttachmentLedger ledger;
  auto access = ledger.lock();
  ASSERT_TRUE(access);
  EXPECT_EQ(resolve_knowledge_note_attachments(access->entries(), candidates, kMaxBuiltinNoteAttachments).error(),
            "Knowledge note has too many attachments: 65 (max 64)");
  EXPECT_TRUE(access->entries().empty());
  candidates.pop_back();
  auto registered = resolve_knowledge_note_attachments(access->entries(), candidates, kMaxBuiltinNoteAttachments);
  ASSERT_TRUE(registered) << registered.error();
  EXPECT_EQ(access->entries().size(), 64u) << "the same file twice gets two refs";
  EXPECT_THAT((*registered)[0].attachment_ref, testing::MatchesRegex("ka_[0-9a-f]{32}"));
  const ResolvedAttachment& entry = access->entries().at((*registered)[0].attachment_ref);
  EXPECT_EQ(entry.path, documents() / "f0.txt");
  EXPECT_EQ(entry.kind, "document");
}

TEST_F(NoteAttachments, RegistrationRefusesUnsafeCandidatesAndKeepsTheEarlierOnes) {
  const auto good = collect("[a](~/Documents/a.pdf)").candidates.at(0);
  auto with_reference = [&](std::string reference, fs::path path) {
    AttachmentCandidate candidate = good;
    candidate.reference = std::move(reference);
    candidate.path = std::move(path);
    return std::vector<AttachmentCandidate>{good, candidate};
  };
  const struct {
    std::vector<AttachmentCandidate> candidates;
    std::string error;
  } cases[] = {
      {with_reference("assets/a.pdf", "assets/a.pdf"), "Resolved knowledge attachment path must be absolute"},
      {with_reference("  ", good.path), "Knowledge attachment has an unsafe relative path"},
      {with_reference("assets/../../config.json", good.path), "Knowledge attachment has an unsafe relative path"},
      {with_reference("/etc/passwd", good.path), "Knowledge attachment has an unsafe relative path"},
  };
  for (const auto& c : cases) {
    AttachmentLedger ledger;
    auto access = ledger.lock();
    EXPECT_EQ(resolve_knowledge_note_attachments(access->entries(), c.candidates, 32).error(), c.error);
    EXPECT_EQ(access->entries().size(), 1u) << c.error;
  }
}

TEST(AttachmentTypes, MediaTypeAndKindFollowTheName) {
  const struct {
    std::string name;
    std::string media_type;
    std::string kind;
  } cases[] = {
      {"Report.PDF", "application/pdf", "document"},
      {"backup.tar.gz", "application/octet-stream", "file"},
      {"notes.md", "text/plain", "document"},
      {"logo.svg", "image/svg+xml", "image"},
      {"clip.m4v", "video/mp4", "video"},
      {"voice.m4a", "audio/mp4", "audio"},
      {"sheet.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "document"},
      {"bundle.zip", "application/zip", "file"},
      {"README", "application/octet-stream", "file"},
  };
  for (const auto& c : cases) {
    const AttachmentType type = attachment_type_for_name(c.name);
    EXPECT_EQ(type.media_type, c.media_type) << c.name;
    EXPECT_EQ(type.kind, c.kind) << c.name;
  }
}

TEST(AttachmentPrompt, ListsEachRefWithItsNameOnlyWhereTheLabelDiffers) {
  EXPECT_EQ(available_attachments_prompt({}), std::nullopt);
  const std::vector<ReplyAttachment> attachments = {
      {"ka_1", " a.pdf ", "a.pdf", "application/pdf", "document", 3},
      {"ka_2", "Tom's <\"best\"> & worst", "x&y.png", "image/png", "image", 4},
  };
  EXPECT_EQ(available_attachments_prompt(attachments),
            "# 本轮可用附件\n\n需要附件时，从下列候选中选择 ref：\n\n<available_attachments>\n"
            "  <file ref=\"ka_1\" label=\" a.pdf \" kind=\"document\" />\n"
            "  <file ref=\"ka_2\" label=\"Tom&apos;s &lt;&quot;best&quot;&gt; &amp; worst\" name=\"x&amp;y.png\" "
            "kind=\"image\" />\n"
            "</available_attachments>");
}

}  // namespace
}  // namespace orvane::agent
