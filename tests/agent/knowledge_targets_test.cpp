// The notes the prompts list: names of managed attachments, their labels and
// kinds, the targets of a folder in their order, the learning catalogue and
// the labels of learning frames.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "agent/knowledge_targets/knowledge_targets.h"
#include "agent/knowledge_targets/learning_frames.h"
#include "support/temp_dir.h"

namespace orvane::agent {
namespace {

namespace fs = std::filesystem;

// A time of 0 leaves the file with the time of writing. The helper returns void because ASSERT_EQ
// needs that; a failed assertion leaves the helper, not the calling test.
void put_note(const fs::path& path, const std::string& text, long mtime_seconds = 0) {
  fs::create_directories(path.parent_path());
  // The stream is a temporary and closes at the end of this statement. The time is set afterwards,
  // since a later flush would overwrite it.
  std::ofstream(path, std::ios::binary) << text;
  if (mtime_seconds == 0) return;
  const timespec times[2] = {{mtime_seconds, 0}, {mtime_seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(KnowledgeTargets, AssetLinkNames) {
  // The name is decoded exactly once and must then be a plain file name. "a%2Fb" would decode to a
  // path with a slash, "%2E%2E" to "..", "%FF" to invalid UTF-8, and "a%4" ends inside an escape,
  // so these give no name.
  const struct {
    std::string destination;
    std::optional<std::string> name;
  } cases[] = {
      {"./assets/%E6%8A%A5%E4%BB%B7%E5%8D%95.pdf", "报价单.pdf"},
      {"./.assets/old.txt", "old.txt"},
      {"./assets/a%2541.pdf", std::nullopt},  // decodes to "a%41.pdf": encoded twice
      {"./assets/sub/a.pdf", std::nullopt},
      {"./assets/a%2Fb.pdf", std::nullopt},
      {"assets/a.pdf", std::nullopt},
      {"./assets/", std::nullopt},
      {"./assets/a%4", std::nullopt},
      {"./assets/a.pdf?x", std::nullopt},
      {"./assets/%2E%2E", std::nullopt},
      {"./assets/%FF.pdf", std::nullopt},
      {"./ASSETS/a.pdf", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(note_asset_link_name(c.destination), c.name) << c.destination;
}

TEST(KnowledgeTargets, LabelsAndKinds) {
  // Runs of blanks, tabs and line breaks shrink to one space, and the ends are trimmed. A label
  // that is blank after this, the ideographic space included, gives way to the trimmed file name.
  EXPECT_EQ(note_attachment_label("  报价 \n\t 单  ", "x.pdf"), "报价 单");
  EXPECT_EQ(note_attachment_label(" \u3000", "  shot.JPG "), "shot.JPG");
  // The limit is 80 characters with the ellipsis counted: 100 letters become 79 and "…", while
  // exactly 80 stay whole.
  EXPECT_EQ(note_attachment_label(std::string(100, 'a'), "x"), std::string(79, 'a') + "…");
  EXPECT_EQ(note_attachment_label(std::string(80, 'a'), "x"), std::string(80, 'a'));
  // The part after the last dot decides, in either letter case: "a.tar.gz" is judged by "gz". A
  // missing, empty or unlisted extension gives "file".
  const struct {
    std::string name;
    std::string kind;
  } kinds[] = {{"a.tar.gz", "file"}, {"README", "file"}, {"notes.MD", "document"}, {"x.heic", "image"},
               {"x.mkv", "video"},   {"x.flac", "audio"}, {"x.csv", "document"},   {"x.", "file"}};
  for (const auto& c : kinds) EXPECT_EQ(note_attachment_kind(c.name), c.kind) << c.name;
}

TEST(KnowledgeTargets, AFolderGivesItsNotesNewestFirstWithTheirAttachments) {
  test::TempDir dir;
  const fs::path knowledge = dir / "memory" / "knowledge";
  // The two links to a.png give one attachment, which keeps the label "图"; the link to q.PDF gives
  // a document. The description comes from the front matter.
  put_note(knowledge / "b.md", "---\ndescription: 乙\n---\n[图](./assets/a.png) ![](./assets/a.png) [报价](./assets/q.PDF)", 2000);
  put_note(knowledge / "a.md", "plain", 2000);
  put_note(knowledge / "new.md", "new", 3000);
  // This built-in note and the archived one below are left out of the collected targets, though
  // they are the newest files here. The archived one is noticed despite the blank before its mark
  // and sets the `archived` flag.
  put_note(knowledge / "关于我.md", "me", 4000);
  put_note(knowledge / " [归档] 旧.md", "old", 5000);
  put_note(knowledge / "style.md", "a note in knowledge", 1000);
  put_note(knowledge / ".hidden.md", "h");
  put_note(knowledge / "sub" / "deep.md", "d");
  // The name style.md is skipped directly under memory but listed under memory/knowledge, so the
  // exclusion depends on the folder. Hidden files and subfolders are not listed either.
  put_note(dir / "memory" / "style.md", "core file");
  put_note(dir / "memory" / "legacy.md", "legacy", 1500);
  std::string many;
  // 33 different links are one more than a note may list, so the check below finds 32.
  for (int i = 0; i < 33; ++i) many += "[f](./assets/f" + std::to_string(i) + ".txt) ";
  put_note(knowledge / "many.md", many, 100);
  // The link points to nothing, so neither the time nor the text of the note can be read.
  fs::create_symlink(knowledge / "nowhere", knowledge / "gone.md");

  bool archived = false;
  std::vector<KnowledgeTarget> targets;
  collect_knowledge_targets(archived, targets, knowledge, "memory/knowledge/", kKnowledgeNoteReader);
  // The second call adds to the same list and flag, so the sort has to come after both folders.
  // Each call stamps its own location prefix and reader on its targets.
  collect_knowledge_targets(archived, targets, dir / "memory", "memory/", kFileReader);
  sort_knowledge_targets(targets);
  EXPECT_TRUE(archived);
  std::vector<std::string> locations;
  for (const auto& target : targets) locations.push_back(target.location);
  // a.md and b.md share the time 2000 and fall back to the order of their locations, although b.md
  // was written first. The checks by index below depend on this order.
  EXPECT_EQ(locations, (std::vector<std::string>{"memory/knowledge/new.md", "memory/knowledge/a.md",
                                                 "memory/knowledge/b.md", "memory/legacy.md", "memory/knowledge/style.md",
                                                 "memory/knowledge/many.md", "memory/knowledge/gone.md"}))
      << "a time that cannot be read sorts after every real one";
  const KnowledgeTarget& b = targets[2];
  EXPECT_EQ(b.description, "乙");
  EXPECT_EQ(b.reader, "read_knowledge_note");
  EXPECT_EQ(b.attachments, (std::vector<NoteAttachmentLabel>{{"image", "图"}, {"document", "报价"}}));
  EXPECT_EQ(targets[3].reader, "read_file");
  EXPECT_TRUE(targets[3].attachments.empty());
  EXPECT_EQ(targets[5].attachments.size(), 32u);
  EXPECT_FALSE(targets[6].description) << "an unreadable note is listed without a description";

  // The catalogue keeps the built-in notes and leaves out what cannot be read.
  const std::string catalog = build_knowledge_catalog(dir.path()).value();
  // A note without a description gets no description element at all, as the closing target tag
  // right after the location shows.
  EXPECT_TRUE(catalog.starts_with("<knowledge_targets>\n  <target>\n    <title>关于我</title>\n"
                                  "    <location>memory/knowledge/关于我.md</location>\n  </target>\n"))
      << catalog;
  EXPECT_NE(catalog.find("    <title>b</title>\n    <description>乙</description>\n"), std::string::npos);
  EXPECT_EQ(catalog.find("gone"), std::string::npos);
  EXPECT_EQ(catalog.find("归档"), std::string::npos);
  EXPECT_EQ(build_knowledge_catalog(dir / "none"), std::nullopt);
}

TEST(KnowledgeTargets, LearningFramesAreLabelledWithTheirEvents) {
  const std::vector<LearningFrame> frames = {
      {"ev1", 1700000000123, total_recall::CaptureTrigger::voice_assistant_paste, "after", "shots/1.jpg", "QUJD"},
      {"ev2", 5, total_recall::CaptureTrigger::app_switch, "before", "shots/2.jpg", "REVG"}};
  // The label names the event, the trigger, the time and the role, so the model can tie a picture
  // to its event. The trigger is written in its capitalised form, not as the enumerator is spelled
  // in the code.
  EXPECT_EQ(learning_frame_images(frames),
            (std::vector<LearningImageInput>{
                {"QUJD", "全面回忆证据：event_id=ev1 trigger=VoiceAssistantPaste time_ms=1700000000123 role=after",
                 "shots/1.jpg"},
                {"REVG", "全面回忆证据：event_id=ev2 trigger=AppSwitch time_ms=5 role=before", "shots/2.jpg"}}));
  EXPECT_EQ(json_string_value(json::Value("image")), "image");
  // A value that is not a string gives nothing; the number is not turned into text.
  EXPECT_EQ(json_string_value(json::Value(3)), std::nullopt);
  EXPECT_EQ(default_attachment_kind(), "file");
}

}  // namespace
}  // namespace orvane::agent
