#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/ipc/command_table.h"
#include "app/ipc/front_end_boundary.h"
#include "boundary/event_catalogue.h"

namespace orvane::boundary {
namespace {

std::string module_text() {
  static const std::string module = app::ipc::front_end_boundary_module().text;
  return module;
}

// The line of `name` in the module's Commands map, or "".
std::string command_line(std::string_view name) {
  const std::string module = module_text();
  const std::string head = "\n  " + std::string(name) + ": { args: ";
  const auto at = module.find(head);
  if (at == std::string::npos) return "";
  return module.substr(at + 1, module.find('\n', at + 1) - at - 1);
}

// Every command with a body is offered to the pages with the types its body
// declares; free JSON ("unknown") is never an answer and never an argument
// object, and every event of the catalogue has a payload type.
TEST(Boundary, EveryRegisteredCommandAndEventHasGeneratedTypes) {
  for (const auto& entry : app::ipc::command_table()) {
    SCOPED_TRACE(std::string(entry.name));
    EXPECT_NE(entry.describe_args, nullptr);
    EXPECT_NE(entry.describe_result, nullptr);
    const std::string line = command_line(entry.name);
    ASSERT_NE(line, "");
    EXPECT_EQ(line.find("args: Record<string, unknown>"), std::string::npos) << line;
    EXPECT_EQ(line.find("result: unknown"), std::string::npos) << line;
    EXPECT_FALSE(line.ends_with("unknown };")) << line;
  }
  const std::string module = module_text();
  std::set<std::string_view> names;
  for (const auto& event : event_catalogue()) {
    SCOPED_TRACE(std::string(event.name));
    EXPECT_TRUE(names.insert(event.name).second) << "listed twice";
    json::TypeScriptDeclarations declarations;
    const std::string payload = event.payload(declarations);
    EXPECT_NE(payload, "unknown");
    EXPECT_NE(module.find("  " + json::typescript_string(event.name) + ": " + payload + ";\n"), std::string::npos);
  }
}

// One name, one record: a second record under a taken name would be typed on
// the pages as the first.
TEST(Boundary, NoTwoRecordsShareAGeneratedName) {
  for (const auto& name : app::ipc::front_end_boundary_module().name_clashes) ADD_FAILURE() << name;
}

// The argument objects are those the bodies decode: the optional ones may be
// left out, the record types come from their field tables.
TEST(Boundary, ArgumentsAndAnswersAreTheBodiesOwn) {
  for (const char* expected : {
           "  get_config: { args: Record<string, never>; result: AppConfig };",
           "  save_config: { args: { config: AppConfig; source?: string | null; base?: AppConfig | null; }; result: null };",
           "  start_volume_monitoring: { args: { deviceId: string; }; result: null };",
           "  get_model_directory: { args: { modelType?: string | null; }; result: string };",
           "  start_model_download: { args: { modelType?: string | null; force?: boolean | null; language?: string | "
           "null; source?: string | null; }; result: null };",
           "  get_user_dictionary: { args: Record<string, never>; result: Array<DictionaryEntry> };",
           "  get_note: { args: { id: string; }; result: MemoryDocument };",
           "  list_notes: { args: Record<string, never>; result: Array<KnowledgeNoteSummary> };",
           "  test_asr_performance: { args: { config: AppConfig; }; result: string };",
           "  append_knowledge_asset_upload_chunk: { args: RawBody; result: null };",
           "  get_recording_audio: { args: { audioFile: string; }; result: Array<number> };",
           "  get_recording_status: { args: Record<string, never>; result: \"idle\" | \"recording\" | \"processing\" | "
           "\"cancelled\" };",
           "  get_transcriptions: { args: Record<string, never>; result: TranscriptionStore };",
           "  get_transcription_output_detail: { args: { recordId: string; }; result: TranscriptionOutputDetail | null };",
           "  check_for_update: { args: Record<string, never>; result: { version: string; date: string | null; body: "
           "string | null; } | null };",
       }) {
    EXPECT_NE(module_text().find(std::string(expected) + "\n"), std::string::npos) << expected;
  }
  for (const char* expected : {
           "export interface MemoryDocumentMeta {\n  id: string;\n  title: string;\n  type: \"dictionary\" | \"style\" | "
           "\"user\" | \"preference\" | \"note\";\n  created_at: string;\n",
           "  \"recording-status-changed\": \"idle\" | \"recording\" | \"processing\" | \"cancelled\";\n",
           "  \"transcription-updated\": TranscriptionRecord;\n",
           "export interface TranscriptionStore {\n  version: string;\n  records: Array<TranscriptionRecord>;\n}\n",
           "  \"transcriptions-changed\": null;\n",
           "export interface AppConfig extends HotkeyConfig",
       }) {
    EXPECT_NE(module_text().find(expected), std::string::npos) << expected;
  }
}

}  // namespace
}  // namespace orvane::boundary
