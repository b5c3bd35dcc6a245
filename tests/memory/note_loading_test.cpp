// Loading one note for a model from a location the model chose, and the
// assistant's soul file.
#include <gtest/gtest.h>

#include "memory/assets/note_for_model.h"
#include "memory/storage/soul.h"
#include "memory_fixture.h"

namespace orvane::memory {
namespace {

namespace fs = std::filesystem;
using NoteLoading = MemoryFolder;

// Loads single notes and the soul file from a temporary configuration folder and checks what a
// model would receive. A note load turns a loosely spelled location into one file in the knowledge
// folder and returns its body, the text for the model, the verified attachments and the notices; a
// refusal is an error string compared word for word. The soul load may also write its file, so
// that test's steps build on the files left by the steps before.
TEST_F(NoteLoading, LocationsNameOneMarkdownFileInTheKnowledgeFolder) {
  put(knowledge() / "a.md", "---\ndescription: d\n---\n# A\n\n[r](./assets/r.pdf) see C:\\x\\y");
  // Outer spaces and these prefixes all lead to one canonical location. The prefixes do not
  // combine freely: `./knowledge/a.md` is refused below.
  for (const char* location : {"memory/knowledge/a.md", "  memory/knowledge/a.md  ", "knowledge/a.md", "./a.md", "a.md"}) {
    auto note = load_knowledge_note_for_model(config(), location);
    ASSERT_TRUE(note) << location << ": " << note.error();
    EXPECT_EQ(note->location, "memory/knowledge/a.md") << location;
    // The body loses only its front matter and keeps the link target and drive path, which
    // `model_text` drops or hides.
    EXPECT_EQ(note->body, "# A\n\n[r](./assets/r.pdf) see C:\\x\\y");
    EXPECT_EQ(note->model_text, "# A\n\nr see [引用已隐藏]");
    EXPECT_TRUE(note->attachments.empty());
    EXPECT_EQ(note->notices, std::vector<std::string>{std::string(kUnverifiedAttachmentNotice)}) << "r.pdf is missing";
    EXPECT_EQ(note->path, fs::canonical(knowledge() / "a.md"));
  }
  // Only the last row is well formed, so it alone reports a missing file. The extension check is
  // case-sensitive, and subfolders and dot names are refused.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"/etc/a.md", "Knowledge note location is unsafe"},
      {"", "Knowledge note location is unsafe"},
      {"memory/knowledge/", "Knowledge note location must identify one Markdown file"},
      {"sub/a.md", "Knowledge note location must identify one Markdown file"},
      {".a.md", "Knowledge note location must identify one Markdown file"},
      {"a.MD", "Knowledge note location must identify one Markdown file"},
      {"a.txt", "Knowledge note location must identify one Markdown file"},
      {"./knowledge/a.md", "Knowledge note location must identify one Markdown file"},
      {"b.md", "Knowledge note does not exist"},
  };
  for (const auto& [location, error] : refused)
    EXPECT_EQ(load_knowledge_note_for_model(config(), location).error(), error) << location;
}

TEST_F(NoteLoading, AttachmentsAreVerifiedDeduplicatedAndCarryTheNotesLabel) {
  // The stubs open with the PDF and PNG signatures, and the space in this name means the link's
  // `%20` must be decoded to find the file.
  put(knowledge() / "assets" / "q3 report.pdf", "%PDF-1.4\n%stub\n");
  put(knowledge() / "assets" / "a.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(24, '\0'));
  put(knowledge() / ".assets" / "old.txt", "plain text");
  // Eight references: three become attachments, two repeat one already taken (`again` and the
  // image in the script), and three fail.
  put(knowledge() / "n.md",
      "[ Quarter  ](./assets/q3%20report.pdf) ![](assets/a.png) [gone](./assets/missing.pdf)\n"
      "[again](./assets/q3%20report.pdf) [x](./assets/missing.pdf) [legacy [1]](./.assets/old.txt)\n"
      "[up](./assets/../n.md) <script>![hidden shot](./assets/a.png)</script>");
  auto note = load_knowledge_note_for_model(config(), "n.md");
  ASSERT_TRUE(note) << note.error();
  std::vector<std::pair<std::string, std::string>> attachments;
  for (const KnowledgeAsset& asset : note->attachments) attachments.emplace_back(asset.relative_path, asset.markdown);
  // The first label wins and is trimmed, an empty one falls back to the file name, and brackets
  // inside it are escaped. `assets/` is normalised to `./assets/`.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"./assets/q3%20report.pdf", "[Quarter](./assets/q3%20report.pdf)"},
      {"./assets/a.png", "![a.png](./assets/a.png)"},
      {"./.assets/old.txt", "[legacy \\[1\\]](./.assets/old.txt)"},
  };
  EXPECT_EQ(attachments, expected);
  // The display name is decoded although the relative path keeps its `%20`.
  EXPECT_EQ(note->attachments[0].display_name, "q3 report.pdf");
  EXPECT_EQ(note->attachments[0].mime_type, "application/pdf");
  EXPECT_EQ(note->notices, std::vector<std::string>(3, std::string(kUnverifiedAttachmentNotice)))
      << "each failed reference, repeats included: missing twice and the parent segment";
}

TEST_F(NoteLoading, LinksAreNotFollowed) {
  put(base / "outside.md", "secret");
  fs::create_directories(knowledge());
  // The target exists and can be read, so the refusal comes from the link itself.
  fs::create_symlink(base / "outside.md", knowledge() / "link.md");
  EXPECT_EQ(load_knowledge_note_for_model(config(), "link.md").error(), "Knowledge note is not a regular file");

  fs::rename(knowledge(), memory() / "real");
  fs::create_directory_symlink(memory() / "real", knowledge());
  EXPECT_EQ(load_knowledge_note_for_model(config(), "a.md").error(), "Knowledge directory is not a real directory");
  // Removes only the link; the folder `real` stays, yet the load now reports a missing directory.
  fs::remove(knowledge());
  EXPECT_EQ(load_knowledge_note_for_model(config(), "a.md").error(), "Knowledge directory does not exist");
}

TEST_F(NoteLoading, TheSoulIsCreatedOnceAndNeverReplaced) {
  // Without permission to create, a missing soul gives nothing and leaves no folder behind.
  EXPECT_EQ(load_soul_prompt(config(), false), std::nullopt);
  EXPECT_FALSE(fs::exists(memory() / ".system"));
  const auto soul = load_soul_prompt(config(), true);
  ASSERT_TRUE(soul);
  EXPECT_TRUE(soul->starts_with("# Orvane助理的灵魂"));
  EXPECT_EQ(text(memory() / ".system" / "SOUL.md"), kSoulTemplate);
  // The returned prompt is trimmed, while the file keeps the template's final newline.
  EXPECT_EQ(*soul + "\n", kSoulTemplate);

  put(memory() / ".system" / "SOUL.md", "  my own soul \n");
  EXPECT_EQ(load_soul_prompt(config(), true), "my own soul");
  // A blank file still counts as the user's own: it gives no prompt and is not refilled from the
  // template.
  put(memory() / ".system" / "SOUL.md", " \n ");
  EXPECT_EQ(load_soul_prompt(config(), true), std::nullopt);
  EXPECT_EQ(text(memory() / ".system" / "SOUL.md"), " \n ");

  fs::remove_all(memory() / ".system");
  put(memory() / ".system", "a file where the folder belongs");
  EXPECT_EQ(load_soul_prompt(config(), true), *soul) << "the built-in template when the folder cannot be made";
}

}  // namespace
}  // namespace orvane::memory
