#include "memory/storage/builtin_notes.h"

#include <chrono>
#include <string_view>

#include "core/system_error.h"
#include "memory/storage/memory_document.h"
#include "memory/storage/note_naming.h"

namespace orvane::memory {

namespace fs = std::filesystem;

namespace {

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

bool file_exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::status(path, error));
}

Result<void> create_folder(const fs::path& folder, std::string_view what) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail("Failed to create " + std::string(what) + " directory: " + core::system_error_text(error));
  return {};
}

}  // namespace

Result<std::optional<fs::path>> seed_builtin_knowledge_notes(const fs::path& config_dir) {
  const fs::path knowledge = config_dir / "memory" / "knowledge";
  if (auto made = create_folder(config_dir / "memory", "memory"); !made) return fail(made.error());
  if (auto made = create_folder(knowledge, "knowledge"); !made) return fail(made.error());
  std::optional<fs::path> changed;
  for (const BuiltinNoteTemplate& note : kTemplates) {
    const std::string_view title = builtin_knowledge_title(note.kind);
    const fs::path path = knowledge_note_path_for_title(knowledge, title);
    if (file_exists(path)) continue;
    MemoryDocument document;
    document.meta.id = std::string(title);
    document.meta.title = std::string(title);
    document.meta.type = MemoryType::note;
    document.meta.created_at = document.meta.updated_at = std::chrono::system_clock::now();
    document.meta.description = std::string(note.description);
    document.content = std::string(note.body);
    if (auto written = write_memory_document(path, document); !written) return fail(written.error());
    if (!changed) changed = path;
  }
  return changed;
}

}  // namespace orvane::memory
