/*
 * Seeds the built-in notes into the knowledge folder and carries folders with earlier built-in
 * notes over to them. A migration runs in stages: archive the notes that hold the built-in titles,
 * rename the earlier common-information note, seed what is absent, then retire the old templates.
 * Two marker files in the memory folder record how far it got, so a stopped run resumes without
 * archiving what it has just made. The stages share a `changed` path that keeps the first change
 * for the caller. Their order matters, since seeding before the first two would occupy the names
 * they work on.
 */
#include "memory/storage/builtin_notes.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <string_view>

#include "core/atomic_file.h"
#include "core/read_file.h"
#include "core/system_error.h"
#include "core/text.h"
#include "log/log.h"
#include "memory/log_targets.h"
#include "memory/storage/file_text.h"
#include "memory/storage/learning_backups.h"
#include "memory/storage/learning_history.h"
#include "memory/storage/memory_document.h"
#include "memory/storage/memory_file_lock.h"
#include "memory/storage/memory_file_write.h"
#include "memory/storage/note_naming.h"

namespace orvane::memory {

namespace fs = std::filesystem;

namespace {

// Holds only what differs between the notes; the title comes from the kind, and seeding fills in
// the type and times.
struct BuiltinNoteTemplate {
  BuiltinKnowledgeKind kind;
  std::string_view description;
  std::string_view body;
};

constexpr BuiltinNoteTemplate kTemplates[] = {
    {BuiltinKnowledgeKind::about_me, "完善你的身份和背景，让zov更懂你，更好地帮你沟通",
     "## 基本信息\n- 姓名：\n- 职业：\n- 我在做什么：\n- 联系方式：\n\n"
     "## 常用沟通\n- 主要沟通对象：\n- 常见沟通场景：\n\n"
     "## 自我介绍\n我通常这样介绍自己："},
    {BuiltinKnowledgeKind::business_faq, "整理客户常问的问题，以及你希望如何回答，让zov回复得更准确、更一致",
     "## 你们的产品或服务是做什么的？\n\n回答：\n\n"
     "## 适合哪些人使用？\n\n回答：\n\n"
     "## 你们的产品或服务有什么不同？\n\n回答：\n\n"
     "## 如何开始使用？\n\n回答：\n\n"
     "## 价格如何计算？\n\n回答：\n\n"
     "## 可以发一份产品介绍给我吗？\n\n回答：\n\n"
     "附件：\n将图片或文件拖放或粘贴到这里，zov可在需要时附上。"},
};
// Holds no word at first, then "archived" once the old notes are aside, then "complete" once the
// earlier templates are retired.
constexpr std::string_view kMigrationMarker = ".built_in_knowledge_migration_v1";
// Goes from no word to "prepared" when the target title has been cleared, and to "complete" when
// the note under that title is known to exist.
constexpr std::string_view kNameMarker = ".business_faq_name_migration_v2";
constexpr std::string_view kAboutMe = "关于我";
constexpr std::string_view kCommonInformation = "常用资料";
constexpr std::string_view kEarlierCommonInformation = "常见问题";
constexpr std::string_view kCommonReply = "常用回复";
constexpr std::string_view kProductFaq = "Orvane常见问题";

// The retired "常用回复" template, one line per heading, field and sentence.
constexpr std::string_view kCommonReplyDescription =
    "自我介绍、发联系方式、链接或地址，以及稍后回、跟进、婉拒这类固定说法，都参考这里。话术可按语境改写；事实信息必须原样使用。";
// Lines under these headings count as fields, which the spaced form of the template joins
// differently from sentences.
constexpr std::string_view kFieldSections[] = {"## 联系方式", "## 我的链接", "## 收货地址"};
// Compared with stored notes as exact text, so changing a line or the order makes an untouched
// note look edited, and it would then be kept.
constexpr std::string_view kCommonReplyLines[] = {
    "## 自我介绍", "你好，我是", "我目前主要在做",
    "## 联系方式", "邮箱：", "电话：",
    "## 我的链接", "领英：", "X：", "GitHub：", "个人网站：", "预约日历：",
    "## 收货地址", "地址：", "收件人：", "电话：",
    "## 稍后回复", "收到，我稍后回复你。", "我现在有点忙，晚点详细回你。", "稍等，我确认一下再回复你。",
    "## 回复晚了", "抱歉回复晚了。", "不好意思，刚看到消息。",
    "## 跟进", "想跟进一下之前聊的事情。", "上次的事情有新的进展吗？",
    "## 约时间", "你什么时候方便？", "这周哪天有空聊一下？", "我们约个时间详细聊吧。",
    "## 感谢 / 收尾", "谢谢你！", "辛苦了，感谢帮忙。", "有问题随时联系我。",
    "## 婉拒", "谢谢邀请，这次我先不参加了。", "抱歉，这个我暂时帮不上忙。", "谢谢，目前没有这方面的需要。",
};

// Compact: one line each. Spaced: an empty line between lines, a lone
// backslash between two fields of the same field section.
std::string common_reply_template(bool spaced) {
  std::string text;
  bool in_fields = false;
  bool previous_was_field = false;
  for (const std::string_view line : kCommonReplyLines) {
    const bool heading = line.starts_with("## ");
    // Changes only at a heading and holds for the lines below it, until the next heading sets it
    // again.
    if (heading) in_fields = std::ranges::find(kFieldSections, line) != std::end(kFieldSections);
    const bool field = in_fields && !heading;
    // With "邮箱：" and "电话：" under "## 联系方式", the compact form puts "\n" between all three. The
    // spaced form puts "\n\n" after the heading and "\n\\\n" between the two fields.
    if (!text.empty()) text += !spaced ? "\n" : (field && previous_was_field ? "\n\\\n" : "\n\n");
    text += line;
    previous_was_field = field;
  }
  return text;
}

Result<void> create_folder(const fs::path& folder, std::string_view what) {
  std::error_code error;
  // A folder that already exists is no error here, so this can run on every start.
  fs::create_directories(folder, error);
  if (error) return fail("Failed to create " + std::string(what) + " directory: " + core::system_error_text(error));
  return {};
}


// A marker's word, trimmed; the empty text when there is no marker.
Result<std::string> read_marker(const fs::path& path, std::string_view failure) {
  // Tested apart from reading, so that a folder without a marker starts at the first stage while a
  // marker that cannot be read stops the migration.
  if (!path_exists(path)) return std::string();
  auto text = core::read_file_bytes(path);
  if (!text) return fail(std::string(failure) + core::system_error_text(text.error()));
  if (!core::checked_utf8(*text)) return fail(std::string(failure) + "stream did not contain valid UTF-8");
  return std::string(core::trim_white_space(*text));
}

// Later changes are dropped on purpose: callers report one path, the first.
void remember(std::optional<fs::path>& changed, const fs::path& path) {
  if (!changed) changed = path;
}

// Only chooses a name and creates nothing. The callers then use a rename that refuses to replace,
// which covers a file that takes the name in between.
Result<fs::path> archived_note_path(const fs::path& knowledge, std::string_view title) {
  const std::string stem = note_file_stem_from_title("[归档] " + std::string(title));
  auto name = unique_note_file_name(knowledge, stem, std::nullopt);
  if (!name) return fail(name.error());
  return knowledge / *name;
}

// Moves the note of `title` aside under its archive title, with its learning history.
Result<std::optional<fs::path>> archive_existing_note(const fs::path& config_dir, const fs::path& knowledge,
                                                      std::string_view title) {
  const fs::path path = knowledge_note_path_for_title(knowledge, title);
  if (!path_exists(path)) return std::nullopt;
  auto archive = archived_note_path(knowledge, title);
  if (!archive) return fail(archive.error());
  if (const int failure = core::rename_no_replace(path, *archive))
    return fail("Failed to archive built-in knowledge note: " + core::system_error_text(failure));
  // Taken from the chosen file name, which may differ from the title asked for. A stem that is
  // empty or not valid UTF-8 falls back to the old title.
  std::string archive_title = archive->stem().string();
  if (archive_title.empty() || !core::checked_utf8(archive_title)) archive_title = std::string(title);
  // The history is found by title, the backups below by file stem. Either failure is only logged,
  // because the note itself has already moved and a later run would no longer find it under the
  // old title.
  if (!move_knowledge_learning_history(config_dir, title, archive_title)) {
    log::warn(kStorageLog, "[Memory] Failed to migrate learning history for archived knowledge note");
  }
  if (!move_knowledge_learning_backups(config_dir, path.stem().string(), archive->stem().string())) {
    log::warn(kStorageLog, "[Memory] Failed to move learning backups for archived knowledge note");
  }
  log::info(kStorageLog, "[Memory] Archived knowledge note before built-in migration");
  return *archive;
}

// True only when the description and one of the two body forms both match. White space at the
// body's end and around the description is ignored; any other difference, or a note that cannot be
// read, counts as the user's own and keeps the file.
bool is_untouched_common_reply_note(const fs::path& path) {
  auto note = read_memory_file(path, MemoryType::note);
  if (!note) {
    log::warn(kStorageLog, "[Memory] Preserved common reply note because it could not be parsed");
    return false;
  }
  const std::string_view body = core::trim_white_space_end(note->content);
  const bool body_matches = body == core::trim_white_space_end(common_reply_template(true)) ||
                            body == core::trim_white_space_end(common_reply_template(false));
  const bool description_matches = note->meta.description && core::trim_white_space(*note->meta.description) ==
                                                                 core::trim_white_space(kCommonReplyDescription);
  return body_matches && description_matches;
}

// Returns the removed path for the caller to report, or nothing when there was no file.
Result<std::optional<fs::path>> remove_retired_note(const fs::path& path, std::string_view label) {
  if (!path_exists(path)) return std::nullopt;
  std::error_code error;
  fs::remove(path, error);
  if (error) return fail(fmt::format("Failed to remove {} knowledge note: {}", label, core::system_error_text(error)));
  log::info(kStorageLog, "[Memory] Removed retired {} knowledge note", label);
  return path;
}

// Archive stage: the legacy profile and notes in the built-in notes' way move aside.
Result<void> archive_builtin_way(const fs::path& config_dir, const fs::path& memory, const fs::path& knowledge,
                                 std::optional<fs::path>& changed) {
  // The old profile becomes an archived note beside the others, so its text stays available while
  // the built-in note takes the title.
  if (path_exists(memory / "user.md")) {
    auto archive = archived_note_path(knowledge, kAboutMe);
    if (!archive) return fail(archive.error());
    if (const int failure = core::rename_no_replace(memory / "user.md", *archive))
      return fail("Failed to archive legacy user profile: " + core::system_error_text(failure));
    log::info(kStorageLog, "[Memory] Archived legacy user profile before built-in migration");
    remember(changed, *archive);
  }
  for (const std::string_view title : {kAboutMe, kCommonInformation}) {
    auto archived = archive_existing_note(config_dir, knowledge, title);
    if (!archived) return fail(archived.error());
    if (*archived) remember(changed, **archived);
  }
  // Must be written before anything is seeded. Without it the next start would run this stage
  // again and archive the fresh built-in notes.
  return write_file_atomically(memory / kMigrationMarker, "archived");
}

// Rename stage: "常见问题" takes the title "常用资料".
Result<void> rename_earlier_common_information(const fs::path& config_dir, const fs::path& memory,
                                               const fs::path& knowledge, std::optional<fs::path>& changed) {
  auto marker = read_marker(memory / kNameMarker, "Failed to read built-in knowledge name marker: ");
  if (!marker) return fail(marker.error());
  if (*marker == "complete") return {};
  const fs::path earlier = knowledge_note_path_for_title(knowledge, kEarlierCommonInformation);
  const fs::path current = knowledge_note_path_for_title(knowledge, kCommonInformation);
  // "prepared" means the target title was already cleared by an earlier run. A note found there
  // may be the renamed one, so it is not archived a second time.
  if (*marker != "prepared") {
    auto archived = archive_existing_note(config_dir, knowledge, kCommonInformation);
    if (!archived) return fail(archived.error());
    if (*archived) remember(changed, **archived);
    // Written before the rename: if the run stops right after renaming, the next one must not take
    // the renamed note for an old one.
    if (auto written = write_file_atomically(memory / kNameMarker, "prepared"); !written) return written;
  }
  if (path_exists(earlier)) {
    // Both titles in use after "prepared" means that a note has taken the target since. It is
    // moved aside, because the rename below does not replace a file.
    if (path_exists(current)) {
      auto archived = archive_existing_note(config_dir, knowledge, kCommonInformation);
      if (!archived) return fail(archived.error());
      if (*archived) remember(changed, **archived);
    }
    if (const int failure = core::rename_no_replace(earlier, current))
      return fail("Failed to migrate built-in knowledge note name: " + core::system_error_text(failure));
    if (!move_knowledge_learning_backups(config_dir, earlier.stem().string(), current.stem().string()))
      log::warn(kStorageLog, "[Memory] Failed to move built-in knowledge learning backups");
    remember(changed, current);
    log::info(kStorageLog, "[Memory] Migrated built-in knowledge note name");
  }
  // Stands outside the rename block so that a run stopped between the rename and this step still
  // gets the history moved next time, when the earlier file is already gone.
  if (path_exists(current) &&
      !move_knowledge_learning_history(config_dir, kEarlierCommonInformation, kCommonInformation)) {
    log::warn(kStorageLog, "[Memory] Failed to migrate built-in knowledge learning history");
  }
  return {};
}

// Retire stage: an untouched "常用回复" goes; "Orvane常见问题" is archived, so that an edited one is not lost.
Result<void> retire_earlier_builtin_notes(const fs::path& config_dir, const fs::path& memory,
                                          const fs::path& knowledge, std::optional<fs::path>& changed) {
  const fs::path common_reply = knowledge_note_path_for_title(knowledge, kCommonReply);
  const auto held = lock_memory_file(common_reply);  // an edit saved meanwhile keeps the note
  // Comparison and removal both happen after the lock is taken, so what was compared is what gets
  // removed.
  if (path_exists(common_reply) && is_untouched_common_reply_note(common_reply)) {
    auto removed = remove_retired_note(common_reply, "common reply");
    if (!removed) return fail(removed.error());
    if (*removed) remember(changed, **removed);
  }
  auto archived = archive_existing_note(config_dir, knowledge, kProductFaq);
  if (!archived) return fail(archived.error());
  if (*archived) remember(changed, **archived);
  // Written last. If a step above fails, the marker keeps "archived" and the next start skips the
  // archive stage but tries this one again.
  return write_file_atomically(memory / kMigrationMarker, "complete");
}

}  // namespace

// Looks at the files alone and reads no marker, so a built-in note that was deleted or renamed
// away comes back at the next call. Returns the first note created, or nothing when all were
// present.
Result<std::optional<fs::path>> seed_builtin_knowledge_notes(const fs::path& config_dir) {
  const fs::path knowledge = config_dir / "memory" / "knowledge";
  if (auto made = create_folder(config_dir / "memory", "memory"); !made) return fail(made.error());
  if (auto made = create_folder(knowledge, "knowledge"); !made) return fail(made.error());
  std::optional<fs::path> changed;
  for (const BuiltinNoteTemplate& note : kTemplates) {
    const std::string_view title = builtin_knowledge_title(note.kind);
    const fs::path path = knowledge_note_path_for_title(knowledge, title);
    // An existing note is left as it is, whatever it holds, which keeps the user's edits.
    if (path_exists(path)) continue;
    MemoryDocument document;
    document.meta.id = std::string(title);
    document.meta.title = std::string(title);
    document.meta.type = MemoryType::note;
    document.meta.created_at = document.meta.updated_at = std::chrono::system_clock::now();
    document.meta.description = std::string(note.description);
    document.content = std::string(note.body);
    auto created = create_memory_document(path, document);
    if (!created) return fail(created.error());
    // A false result is no failure: nothing was created, so the path is not reported and the loop
    // goes on.
    if (*created && !changed) changed = path;
  }
  return changed;
}

// On an empty folder the archive stage finds nothing and writes "archived", the rename stage
// writes "prepared", seeding creates the notes, and the markers end as "complete". The result is
// the first seeded path. A later run with both markers complete only seeds what is absent.
Result<std::optional<fs::path>> migrate_builtin_knowledge(const fs::path& config_dir) {
  const fs::path memory = config_dir / "memory";
  const fs::path knowledge = memory / "knowledge";
  if (auto made = create_folder(memory, "memory"); !made) return fail(made.error());
  if (auto made = create_folder(knowledge, "knowledge"); !made) return fail(made.error());
  auto marker = read_marker(memory / kMigrationMarker, "Failed to read built-in knowledge migration marker: ");
  if (!marker) return fail(marker.error());
  std::optional<fs::path> changed;
  // Any other word, including the empty text of an absent marker, starts from the archive stage.
  if (*marker != "complete" && *marker != "archived") {
    if (auto archived = archive_builtin_way(config_dir, memory, knowledge, changed); !archived) {
      return fail(archived.error());
    }
  }
  if (auto renamed = rename_earlier_common_information(config_dir, memory, knowledge, changed); !renamed) {
    return fail(renamed.error());
  }
  auto seeded = seed_builtin_knowledge_notes(config_dir);
  if (!seeded) return fail(seeded.error());
  if (*seeded) remember(changed, **seeded);
  // Checked before the name marker is completed, since "complete" makes later runs skip the rename
  // stage for good.
  if (!path_exists(knowledge_note_path_for_title(knowledge, kCommonInformation))) {
    return fail("Built-in knowledge name migration target is missing");
  }
  if (auto written = write_file_atomically(memory / kNameMarker, "complete"); !written) return fail(written.error());
  // Tests the word read at the start, not the "archived" written since. A first run and a resumed
  // run both go on to retire the old templates, and a finished one does not.
  if (*marker != "complete") {
    if (auto retired = retire_earlier_builtin_notes(config_dir, memory, knowledge, changed); !retired) {
      return fail(retired.error());
    }
  }
  return changed;
}

}  // namespace orvane::memory
