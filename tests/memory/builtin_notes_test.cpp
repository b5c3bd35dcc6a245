// The built-in knowledge notes: created from their templates where missing,
// listed with their roles, and never overwritten.
#include <gtest/gtest.h>

#include <algorithm>

#include "memory/storage/builtin_notes.h"
#include "memory/storage/listing.h"
#include "memory_fixture.h"

namespace orvane::memory {
namespace {

using BuiltinNotes = MemoryFolder;

TEST_F(BuiltinNotes, AFreshFolderGetsBothNotesFromTheirTemplatesListedWithTheirRoles) {
  auto seeded = seed_builtin_knowledge_notes(config());
  ASSERT_TRUE(seeded) << seeded.error();
  EXPECT_EQ(*seeded, knowledge() / "关于我.md");
  EXPECT_EQ(text(knowledge() / "关于我.md"),
            "---\ndescription: 完善你的身份和背景，让zov更懂你，更好地帮你沟通\n---\n"
            "## 基本信息\n- 姓名：\n- 职业：\n- 我在做什么：\n- 联系方式：\n\n"
            "## 常用沟通\n- 主要沟通对象：\n- 常见沟通场景：\n\n"
            "## 自我介绍\n我通常这样介绍自己：\n");
  const std::string faq = text(knowledge() / "常用资料.md");
  EXPECT_TRUE(faq.starts_with("---\ndescription: 整理客户常问的问题，以及你希望如何回答，让zov回复得更准确、更一致\n---\n"
                              "## 你们的产品或服务是做什么的？\n\n回答：\n\n"))
      << faq;
  EXPECT_TRUE(faq.ends_with("附件：\n将图片或文件拖放或粘贴到这里，zov可在需要时附上。\n")) << faq;

  auto list = list_memory_documents();
  ASSERT_TRUE(list) << list.error();
  std::vector<std::string> roles;
  for (const auto& summary : *list)
    if (summary.always_load_role) roles.push_back(*summary.always_load_role + "=" + summary.id);
  std::ranges::sort(roles);
  EXPECT_EQ(roles, (std::vector<std::string>{"about_me=关于我", "business_faq=常用资料"}));
}

TEST_F(BuiltinNotes, AnExistingNoteIsKeptAndOnlyTheMissingOneIsCreated) {
  put(knowledge() / "关于我.md", "- 职业：开发者");
  auto seeded = seed_builtin_knowledge_notes(config());
  ASSERT_TRUE(seeded) << seeded.error();
  EXPECT_EQ(*seeded, knowledge() / "常用资料.md");
  EXPECT_EQ(text(knowledge() / "关于我.md"), "- 职业：开发者");

  auto again = seed_builtin_knowledge_notes(config());
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, std::nullopt) << "nothing was missing";
}

}  // namespace
}  // namespace orvane::memory
