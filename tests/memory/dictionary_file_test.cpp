// The user dictionary list file and its start-up conversion into the core
// dictionary: nothing the user saved is lost across a restart.
#include <gtest/gtest.h>

#include "config/dictionary/user_dictionary.h"
#include "core/atomic_file_faults.h"
#include "memory/migration/legacy_dictionary.h"
#include "memory/migration/setup_migrations.h"
#include "memory/storage/user_dictionary_file.h"
#include "memory_fixture.h"

namespace orvane::memory {
namespace {

namespace fs = std::filesystem;
using DictionaryFile = MemoryFolder;
using config::DictionaryEntry;

// Absent optional fields are left out rather than written as null, and the file has no line break
// at its end.
TEST_F(DictionaryFile, WritesPrettyJsonAtomically) {
  ASSERT_TRUE(write_user_dictionary_file({{"1", "k8s", "Kubernetes", std::nullopt}, {"2", "张三", std::nullopt, "同事"}}));
  EXPECT_EQ(text(config() / "dictionary.json"),
            "[\n  {\n    \"id\": \"1\",\n    \"term\": \"k8s\",\n    \"replacement\": \"Kubernetes\"\n  },\n"
            "  {\n    \"id\": \"2\",\n    \"term\": \"张三\",\n    \"note\": \"同事\"\n  }\n]");
  {
    // The fault lasts only for this block, so the write after it succeeds again. Reading the list
    // back in between shows that the failed write of an empty list did not truncate the two saved
    // entries.
    core::ScopedAtomicWriteFault fault(core::AtomicWriteStep::write);
    const auto failed = write_user_dictionary_file({});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "Failed to write dictionary file: No space left on device (os error 28)");
  }
  EXPECT_EQ(config::load_user_dictionary().value().size(), 2u) << "the previous file is whole";
  ASSERT_TRUE(write_user_dictionary_file({}));
  EXPECT_EQ(text(config() / "dictionary.json"), "[]");
}

// Entries come as objects or as arrays in the order id, term, replacement, note. The array row has
// a null replacement and a note, giving "张三（同事）"; in the third row empty strings count as absent,
// so just "x" is written.
TEST_F(DictionaryFile, ALegacyFileBecomesTheCoreDictionary) {
  put(config() / "dictionary.json",
      R"([{"id":"1","term":"k8s","replacement":"Kubernetes"},["2","张三",null,"同事"],{"id":"3","term":"x","replacement":"","note":""}])");
  run_setup_memory_migrations();
  EXPECT_EQ(text(memory() / "dictionary.md"), "k8s → Kubernetes\n张三（同事）\nx\n");
  EXPECT_FALSE(fs::exists(config() / "dictionary.json"));
  EXPECT_TRUE(fs::exists(config() / "dictionary.json.bak"));

  // A blank file counts as an empty list, not as malformed JSON.
  put(config() / "dictionary.json", "  \n");
  // Without the core file the second run converts afresh instead of merging into the first result.
  fs::remove(memory() / "dictionary.md");
  run_setup_memory_migrations();
  EXPECT_EQ(text(memory() / "dictionary.md"), "");
}

// One entry without a term rejects the whole file. It then stays in place under its own name, so
// nothing is half converted or retired.
TEST_F(DictionaryFile, AMalformedLegacyFileChangesNothing) {
  put(config() / "dictionary.json", R"([{"id":"1"}])");
  EXPECT_TRUE(migrate_legacy_dictionary().error().starts_with("Failed to parse legacy dictionary JSON: "));
  run_setup_memory_migrations();
  EXPECT_TRUE(fs::exists(config() / "dictionary.json"));
  EXPECT_FALSE(fs::exists(memory() / "dictionary.md"));
}

// Entries saved into "dictionary.json" while "dictionary.md" exists are added
// to it at the next start, not retired with the JSON file.
TEST_F(DictionaryFile, SavedEntriesAreMergedIntoAnExistingCoreDictionary) {
  // The last line has no line break, so the merge has to add one before "Orvane". Existing lines
  // are kept verbatim, including the heading and the "->" arrow, while added ones use "→". The
  // first saved entry is not repeated because its list item is recognised as the same term.
  put(memory() / "dictionary.md", "# 用户词典\n- 张三（同事）\nk8s -> K8S");
  ASSERT_TRUE(write_user_dictionary_file({{"1", "张三", std::nullopt, "同事"},
                                          {"2", "Orvane", std::nullopt, std::nullopt},
                                          {"3", "gpt", "GPT", std::nullopt}}));
  put(config() / "dictionary.json.bak", "older backup");
  run_setup_memory_migrations();
  EXPECT_EQ(text(memory() / "dictionary.md"), "# 用户词典\n- 张三（同事）\nk8s -> K8S\nOrvane\ngpt → GPT\n");
  EXPECT_FALSE(fs::exists(config() / "dictionary.json"));
  // The earlier backup gives way to the newly retired file.
  EXPECT_NE(text(config() / "dictionary.json.bak"), "older backup");

  run_setup_memory_migrations();
  EXPECT_EQ(text(memory() / "dictionary.md"), "# 用户词典\n- 张三（同事）\nk8s -> K8S\nOrvane\ngpt → GPT\n")
      << "a second start changes nothing";
}

}  // namespace
}  // namespace orvane::memory
