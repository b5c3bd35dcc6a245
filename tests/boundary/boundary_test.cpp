#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ipc/command_table.h"
#include "boundary/command_signatures.h"
#include "boundary/typescript_module.h"

namespace orvane::boundary {
namespace {

// The front end's command names are those of the command table, no more and
// no fewer: a command added to one and not the other fails here.
TEST(Boundary, SignaturesNameExactlyTheCommandsOfTheTable) {
  std::vector<std::string_view> table;
  for (const auto& entry : app::ipc::command_table()) table.push_back(entry.name);
  std::vector<std::string_view> signed_names;
  for (const auto& signature : command_signatures()) signed_names.push_back(signature.name);
  EXPECT_EQ(signed_names, table);
}

TEST(Boundary, ModuleTypesCommandsAndEventsFromTheRecordTables) {
  const std::string module = typescript_module();
  for (const char* expected : {
           "  get_config: { args: Record<string, never>; result: AppConfig };\n",
           "  save_config: { args: { config: AppConfig; source?: string; base?: AppConfig; }; result: null };\n",
           "  start_volume_monitoring: { args: { deviceId: string; }; result: null };\n",
           "  get_user_dictionary: { args: Record<string, unknown>; result: unknown };\n",
           "  get_note: { args: { id: string; }; result: MemoryDocument };\n",
           "  test_asr_performance: { args: { config: AppConfig; }; result: string };\n",
           "  append_knowledge_asset_upload_chunk: { args: RawBody; result: null };\n",
           "export interface MemoryDocumentMeta {\n  id: string;\n  title: string;\n  type: \"dictionary\" | \"style\" | \"user\" | \"preference\" | \"note\";\n  created_at: string;\n",
           "  \"recording-status-changed\": \"idle\" | \"recording\" | \"processing\" | \"cancelled\";\n",
           "  \"transcription-updated\": TranscriptionRecord;\n",
           "  get_transcriptions: { args: Record<string, never>; result: TranscriptionStore };\n",
           "export interface TranscriptionStore {\n  version: string;\n  records: Array<TranscriptionRecord>;\n}\n",
           "  \"transcriptions-changed\": null;\n",
           "export interface AppConfig extends HotkeyConfig",
           "export interface TranscriptionRecord {\n",
       }) {
    EXPECT_NE(module.find(expected), std::string::npos) << expected;
  }
}

}  // namespace
}  // namespace orvane::boundary
