// The setup-time move of attachments from knowledge/.assets into
// knowledge/assets: nothing is overwritten, links to moved files are
// rewritten byte for byte where the destination names them exactly, and a
// failed pass still rewrites the links to what it moved.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "log/log.h"
#include "memory/migration/legacy_assets.h"
#include "memory/migration/setup_migrations.h"
#include "memory_fixture.h"

namespace orvane::memory {
namespace {

namespace fs = std::filesystem;
using LegacyAssets = MemoryFolder;

// Keeps the order of the messages and drops those of other parts of the program. Tests compare the
// whole vector, so an extra or missing migration line fails them too.
std::vector<std::string> migration_lines(const log::Capture& capture) {
  std::vector<std::string> lines;
  for (const std::string& message : capture.messages()) {
    if (message.starts_with("[Migration]")) lines.push_back(message);
  }
  return lines;
}

TEST(LegacyAttachmentLinks, RewriteTable) {
  // Pairs hold destinations as they are spelled in a note, percent-encoding included. The
  // comparison does not decode: a%2Epng stands for a.png but matches no pair.
  const std::vector<AttachmentLinkPair> pairs = {{"./.assets/a.png", "./assets/a.png"},
                                                 {"./.assets/b%20c.pdf", "./assets/b%20c.pdf"},
                                                 {"./.assets/o.png", "./assets/o.png"}};
  const std::pair<const char*, const char*> cases[] = {
      {"![x](./.assets/a.png) and [b](<./.assets/b%20c.pdf>)", "![x](./assets/a.png) and [b](<./assets/b%20c.pdf>)"},
      {"[t](./.assets/a.png \"title\")", "[t](./assets/a.png \"title\")"},
      // Not the exact destination, a reference definition, code: unchanged.
      {"[x](.assets/a.png) [y](./.assets/a%2Epng)", "[x](.assets/a.png) [y](./.assets/a%2Epng)"},
      {"[r][1]\n\n[1]: ./.assets/a.png", "[r][1]\n\n[1]: ./.assets/a.png"},
      {"`[c](./.assets/a.png)`", "`[c](./.assets/a.png)`"},
      // An image inside a link whose destination moved too: both rewritten.
      {"[![i](./.assets/a.png)](./.assets/o.png)", "[![i](./assets/a.png)](./assets/o.png)"},
      // Elements on continuation lines of an indented paragraph.
      {"  ab [e](./.assets/a.png)\ncd [f](./.assets/o.png)\n[g ![i](./.assets/a.png)](./.assets/o.png)",
       "  ab [e](./assets/a.png)\ncd [f](./assets/o.png)\n[g ![i](./assets/a.png)](./assets/o.png)"},
      {"- item\n  more [c](./.assets/a.png)\n\n> x [d](./.assets/o.png)",
       "- item\n  more [c](./assets/a.png)\n\n> x [d](./assets/o.png)"},
  };
  for (const auto& [note, expected] : cases) EXPECT_EQ(rewrite_legacy_attachment_links(note, pairs), expected) << note;
}

TEST_F(LegacyAssets, MovesFilesRewritesNotesAndRetiresTheFolder) {
  const fs::path legacy = knowledge() / ".assets";
  put(legacy / "a.png", "PNG");
  put(legacy / "b c.pdf", "PDF");
  const std::string note = "# 笔记\n\n![图](./.assets/a.png)\n\n见 [文档](<./.assets/b%20c.pdf>)。\n";
  put(knowledge() / "笔记.md", note);
  put(knowledge() / "other.md", "[kept](./assets/x.png)\n");
  // Only the .md files are notes to rewrite; this one holds the same legacy link and must come out
  // unchanged.
  put(knowledge() / "notes.txt", "![图](./.assets/a.png)");
  // Read before the run, so that the later comparison catches a note being written back with
  // identical content. This note has no legacy link and must not be touched at all.
  const auto untouched_time = fs::last_write_time(knowledge() / "other.md");

  log::Capture capture;
  run_setup_memory_migrations();
  // Two files moved, but one note counted: other.md is left out because nothing in it changed.
  EXPECT_EQ(migration_lines(capture),
            std::vector<std::string>{"[Migration] Knowledge attachments moved to assets: 2 file(s), 1 note(s) updated"});
  EXPECT_EQ(text(knowledge() / "assets" / "a.png"), "PNG");
  EXPECT_EQ(text(knowledge() / "assets" / "b c.pdf"), "PDF");
  EXPECT_FALSE(fs::exists(legacy));
  EXPECT_EQ(text(knowledge() / "笔记.md"), "# 笔记\n\n![图](./assets/a.png)\n\n见 [文档](<./assets/b%20c.pdf>)。\n");
  EXPECT_EQ(fs::last_write_time(knowledge() / "other.md"), untouched_time);
  EXPECT_EQ(text(knowledge() / "notes.txt"), "![图](./.assets/a.png)");

  // The first run removed the legacy folder, so the second has nothing to move and must log
  // nothing, not even a count of zero.
  log::Capture second;
  run_setup_memory_migrations();
  EXPECT_TRUE(migration_lines(second).empty());
}

TEST_F(LegacyAssets, TakenNamesAndFoldersStayAndKeepTheLegacyFolder) {
  const fs::path legacy = knowledge() / ".assets";
  put(legacy / "a.png", "old");
  put(legacy / "sub" / "x.png", "x");
  put(knowledge() / "assets" / "a.png", "new");
  put(knowledge() / "n.md", "![a](./.assets/a.png)");

  log::Capture capture;
  run_setup_memory_migrations();
  // The two entries are a.png, whose name is taken, and the folder sub, which counts once whatever
  // it holds. No "moved" line appears, since nothing was moved.
  EXPECT_EQ(migration_lines(capture),
            std::vector<std::string>{"[Migration] 2 legacy knowledge attachment entry/entries remain because they "
                                     "could not be moved without overwrite"});
  EXPECT_EQ(text(knowledge() / "assets" / "a.png"), "new");
  EXPECT_EQ(text(legacy / "a.png"), "old");
  // The link must keep pointing to the old file: rewriting it would make the note show "new", a
  // different attachment of the same name.
  EXPECT_EQ(text(knowledge() / "n.md"), "![a](./.assets/a.png)");
}

TEST_F(LegacyAssets, ALinkAsTheLegacyFolderMovesNothing) {
  put(config() / "elsewhere" / "a.png", "PNG");
  fs::create_directories(knowledge());
  // The folder is real and its file could be moved, so only the link standing in place of .assets
  // makes the step refuse.
  fs::create_directory_symlink(config() / "elsewhere", knowledge() / ".assets");
  // Input for a separate migration step, used to show that a failure of the attachment step does
  // not stop the others.
  put(config() / "dictionary.json", R"([{"id":"1","term":"k8s"}])");

  log::Capture capture;
  run_setup_memory_migrations();
  EXPECT_EQ(migration_lines(capture),
            std::vector<std::string>{
                "[Migration] Knowledge attachment directory migration failed; legacy data was retained"});
  EXPECT_TRUE(fs::exists(config() / "elsewhere" / "a.png"));
  EXPECT_FALSE(fs::exists(knowledge() / "assets" / "a.png"));
  EXPECT_EQ(text(memory() / "dictionary.md"), "k8s\n") << "the dictionary step still runs";
}

// An entry that cannot be opened (a socket) ends the pass; the links to the
// files moved before it are rewritten all the same, since no later pass
// would find those files in the legacy folder.
TEST_F(LegacyAssets, AFailedPassStillRewritesLinksToWhatMoved) {
  const fs::path legacy = knowledge() / ".assets";
  // Several files around the socket, because the order in which a directory is listed is not
  // fixed: any number of them, from none to all four, may have moved before the pass ends.
  const std::vector<std::string> names = {"a.png", "b.png", "c.png", "d.png"};
  std::string note;
  for (const auto& name : names) {
    put(legacy / name, name);
    note += "![x](./.assets/" + name + ")\n";
  }
  put(knowledge() / "n.md", note);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (legacy / "s.sock").string();
  // The strict comparison leaves room for the terminating zero, which the zeroed address already
  // supplies after the copied path.
  ASSERT_LT(socket_path.size(), sizeof(address.sun_path));
  socket_path.copy(address.sun_path, socket_path.size());
  // Binding is what creates the socket's entry in the legacy folder.
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);

  // Called directly, because the setup run reports failures only through the log and the error
  // text is wanted here. The socket is closed before the first assertion, which could leave the
  // test early; its entry in the folder outlives the close.
  const auto failed = migrate_legacy_knowledge_assets(config());
  ::close(sock);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("Failed to open a legacy knowledge attachment: ")) << failed.error();
  const std::string rewritten = text(knowledge() / "n.md");
  // Checks each file by where it ended up, not by an assumed order. If b.png moved, it must be
  // gone from the legacy folder and the note must hold (./assets/b.png); if it stayed, the note
  // must still hold (./.assets/b.png).
  for (const auto& name : names) {
    const bool moved = fs::exists(knowledge() / "assets" / name);
    EXPECT_NE(fs::exists(legacy / name), moved) << name;
    const std::string link = (moved ? "(./assets/" : "(./.assets/") + name + ")";
    EXPECT_NE(rewritten.find(link), std::string::npos) << name << " in " << rewritten;
  }
  // The socket is still inside, so the folder cannot be retired.
  EXPECT_TRUE(fs::exists(legacy));
}

TEST_F(LegacyAssets, MoveNeverOverwritesAndDeletesTheSourceOnlyAfterTheCopy) {
  put(base / "src.bin", std::string(20000, 'x'));
  put(base / "taken.bin", "mine");
  // The target exists, so the move must fail at publishing and leave both files as they were.
  const auto refused = move_legacy_attachment(base / "src.bin", base / "taken.bin");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("Failed to publish a migrated knowledge attachment: ")) << refused.error();
  EXPECT_EQ(text(base / "taken.bin"), "mine");

  // Uses the same source again, so it can succeed only if the refused move above left src.bin in
  // place. The full content is compared before the source is checked to be gone.
  ASSERT_TRUE(move_legacy_attachment(base / "src.bin", base / "moved.bin"));
  EXPECT_EQ(text(base / "moved.bin"), std::string(20000, 'x'));
  EXPECT_FALSE(fs::exists(base / "src.bin"));
}

}  // namespace
}  // namespace orvane::memory
