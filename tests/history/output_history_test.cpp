/*
 * Checks how the output of a run is kept: attachments and a manifest are staged in a folder,
 * published under the record's id, and later read, rolled back, deleted or swept. The first tests
 * drive those steps directly. The later ones run the finalization task, which joins them with the
 * change to the stored record. The two sides must agree: a record marked available has its
 * published folder, and a failed record write leaves none behind.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/atomic_file_faults.h"
#include "core/digest.h"
#include "core/runtime/runtime.h"
#include "history/output/finalize.h"
#include "history/output/manifest.h"
#include "history/output/output_paths.h"
#include "history/output/output_removal.h"
#include "history_fixture.h"
#include "log/log.h"

namespace orvane::history {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::HistoryTest;

// `size` is what the run claimed, not what the disk holds; import compares the two.
OutputAttachmentInput generated(fs::path path, std::string media_type, std::uint64_t size) {
  return {"image", std::move(media_type), "image", size, GeneratedImageSource{std::move(path)}};
}

OutputHistoryInput output_with(std::vector<OutputAttachmentInput> attachments) {
  OutputHistoryInput input;
  input.generated_text = "here is your chart";
  input.output_mode = "paste";
  input.text_delivery = "delivered";
  input.attachment_delivery = "delivered";
  input.send_verification = "verified";
  input.attachments = std::move(attachments);
  return input;
}

// A knowledge store with one attachment "notes/a.pdf" of the given bytes.
KnowledgeInspector knowledge_with(fs::path file, std::string media_type) {
  // Existence and size are looked up at each call, so the file is seen as it is then. Any other
  // reference counts as missing.
  return [file = std::move(file), media_type = std::move(media_type)](const fs::path&, std::string_view reference)
             -> Result<KnowledgeAttachmentInfo> {
    if (reference != "notes/a.pdf" || !fs::exists(file)) return fail(std::string(kKnowledgeAttachmentMissing));
    return KnowledgeAttachmentInfo{file, media_type, "document", fs::file_size(file)};
  };
}

class OutputHistory : public HistoryTest {
 protected:
  fs::path images() const { return generated_image_dir(config_dir()); }
  fs::path make_image(const std::string& relative, std::string bytes) {
    write_text(images() / relative, bytes);
    return images() / relative;
  }
  const StoredOutputStorage& storage_of(const StoredOutputManifest& manifest, std::size_t i) {
    return manifest.attachments.at(i).storage;
  }
  StoredOutputManifest staged_manifest(const StagedOutputHistory& staged) {
    auto manifest = read_manifest_text(test::read_file(staged.dir() / "manifest.json"));
    EXPECT_TRUE(manifest) << manifest.error();
    return *manifest;
  }
  template <class T>
  T run(boost::asio::awaitable<T> task) {
    // The task gets a runtime of its own. `join` waits for its end, so the runtime outlives the
    // task and the result is moved out before it goes.
    core::runtime::Runtime runtime;
    auto joined = std::move(runtime.spawn(std::move(task))).join();
    EXPECT_TRUE(joined);
    return std::move(*joined);
  }
};

TEST_F(OutputHistory, RecordIdRule) {
  EXPECT_TRUE(output_history_record_dir(config_dir(), std::string(128, 'a')));
  // An id becomes a folder name under the output root. Barring dots and slashes keeps `..` and
  // `a/b` from leading elsewhere and `.staging` from naming the folder for staged outputs; 128
  // characters is the longest accepted.
  for (const std::string& id : {std::string(129, 'a'), std::string(), std::string("a.b"), std::string("a/b"),
                               std::string("a b"), std::string(".staging"), std::string("..")}) {
    EXPECT_EQ(output_history_record_dir(config_dir(), id).error(), "Invalid record id") << id;
  }
}

TEST_F(OutputHistory, ImportKeepsWhatItCanAndSaysWhyNot) {
  test::TempDir outside;
  write_text(outside / "out.png", "png-bytes");
  make_image("keep/sub/chart.png", "png-bytes");
  make_image("anim.gif", "gif");
  make_image("empty.png", "");
  fs::create_symlink(outside / "out.png", images() / "linked.png");
  write_text(config_dir() / "knowledge" / "a.pdf", "pdf");

  // Each attachment is judged by itself, and a refused one keeps its entry with a reason instead
  // of failing the import. Input order is kept, which the indexes below rely on. Entry 2 is
  // refused for being empty, though its claimed size of 0 is right. Entries 3 and 4 show that an
  // image must be a real file inside the generated folder: one is a link leading out, the other a
  // path outside. In entry 5 the file has 9 bytes against 10 claimed.
  const std::vector<OutputAttachmentInput> inputs = {
      generated(images() / "keep/sub/chart.png", "image/png", 9),
      generated(images() / "anim.gif", "image/gif", 3),
      generated(images() / "empty.png", "image/png", 0),
      generated(images() / "linked.png", "image/png", 9),
      generated(outside / "out.png", "image/png", 9),
      generated(images() / "keep/sub/chart.png", "image/png", 10),  // size changed since the run
      {"notes", "application/pdf", "document", 3, KnowledgeSource{"notes/a.pdf"}},
      {"notes", "text/plain", "document", 3, KnowledgeSource{"notes/a.pdf"}},
  };
  auto staged = stage_output_history(config_dir(), "rec-1", output_with(inputs),
                                     knowledge_with(config_dir() / "knowledge" / "a.pdf", "application/pdf"));
  ASSERT_TRUE(staged) << staged.error();
  const auto manifest = staged_manifest(*staged);
  ASSERT_EQ(manifest.attachments.size(), inputs.size());

  const auto& copy = std::get<GeneratedCopy>(storage_of(manifest, 0));
  EXPECT_EQ(copy.file_name, manifest.attachments[0].asset_id + ".png");
  EXPECT_EQ(copy.source_temp_path, "keep/sub/chart.png");
  EXPECT_EQ(copy.sha256, core::sha256_hex("png-bytes"));
  EXPECT_EQ(test::read_file(staged->dir() / copy.file_name), "png-bytes");
  // Holds the reasons for inputs 1 to 5, hence `i - 1` below: the GIF at 1 reads `reasons[0]`.
  const char* reasons[] = {"unsupported_generated_type", "source_unavailable", "source_unavailable",
                           "source_unavailable", "source_changed"};
  for (std::size_t i = 1; i <= 5; ++i)
    EXPECT_EQ(std::get<MetadataOnly>(storage_of(manifest, i)).reason, reasons[i - 1]) << i;
  // Knowledge files are referred to, not copied; the digest records which bytes were meant.
  EXPECT_EQ(std::get<KnowledgeReference>(storage_of(manifest, 6)).sha256, core::sha256_hex("pdf"));
  // The same file, but the store says PDF where the input claims plain text.
  EXPECT_EQ(std::get<MetadataOnly>(storage_of(manifest, 7)).reason, "source_unavailable");
  // Nothing but the kept copy and the manifest sits in the staging folder.
  EXPECT_THAT(names_in(staged->dir()), ElementsAre(copy.file_name, "manifest.json"));
  EXPECT_EQ(staged->summary(), new_output_history_entry(output_with(inputs), "available"));
}

TEST_F(OutputHistory, LimitsOnAttachmentsAndManifests) {
  std::vector<OutputAttachmentInput> eleven(11, generated(images() / "x.png", "image/png", 1));
  EXPECT_EQ(stage_output_history(config_dir(), "rec", output_with(eleven), {}).error(),
            "Output history contains too many attachments");
  // The count is checked before anything is created, so a refusal leaves no root folder.
  EXPECT_FALSE(fs::exists(output_history_root(config_dir())));
  eleven.pop_back();
  // Ten is the limit. The image was never made, which staging accepts by keeping its details only.
  EXPECT_TRUE(stage_output_history(config_dir(), "rec", output_with(eleven), {}));

  const fs::path dir = output_history_root(config_dir()) / "rec";
  auto manifest_text = [](std::string_view record_id, int schema) {
    return "{\"schema_version\":" + std::to_string(schema) + ",\"record_id\":\"" + std::string(record_id) +
           "\",\"generated_text\":\"t\",\"output_mode\":\"m\",\"text_delivery\":\"d\",\"attachment_delivery\":\"d\","
           "\"send_verification\":\"v\"}";
  };
  struct Case {
    std::string content;
    std::string expected;
  };
  // A manifest must carry schema 1 and its own folder's id. The last case is a single byte over
  // the size limit.
  const Case cases[] = {
      {manifest_text("rec", 2), "Output history manifest does not belong to this record"},
      {manifest_text("other", 1), "Output history manifest does not belong to this record"},
      {"", "Output history manifest is invalid"},
      {std::string(kMaxManifestBytes + 1, ' '), "Output history manifest is invalid"},
  };
  for (const auto& c : cases) {
    write_text(dir / "manifest.json", c.content);
    EXPECT_EQ(read_output_manifest(config_dir(), "rec").error(), c.expected);
  }
  // Exactly the limit is fine; absent lists and notices read as empty.
  std::string padded = manifest_text("rec", 1);
  // Trailing spaces are valid JSON, so the text grows to exactly the limit without changing its
  // meaning.
  padded.append(kMaxManifestBytes - padded.size(), ' ');
  write_text(dir / "manifest.json", padded);
  auto read = read_output_manifest(config_dir(), "rec");
  // Two layers: the outer one tells of a failed read, the inner one is empty when no manifest
  // exists.
  ASSERT_TRUE(read && *read) << (read ? "" : read.error());
  EXPECT_THAT((*read)->attachments, IsEmpty());
  EXPECT_FALSE((*read)->user_notice);
  EXPECT_THAT(write_manifest_pretty(**read), ::testing::Not(HasSubstr("user_notice")));
}

TEST_F(OutputHistory, PublishRollBackAndDelete) {
  // Two stagings for one record can stand side by side; publishing decides which one gets the id.
  auto first = stage_output_history(config_dir(), "rec", output_with({}), {});
  auto second = stage_output_history(config_dir(), "rec", output_with({}), {});
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(publish_output_history(config_dir(), "rec", *first));
  EXPECT_EQ(publish_output_history(config_dir(), "rec", *second).error(),
            "Output history already exists for this record");
  EXPECT_TRUE(fs::exists(second->dir()));
  // A refused publish leaves the staged folder to its owner, who discards it. The path is copied
  // first because the discard consumes `second`.
  const fs::path second_dir = second->dir();
  discard_staged_output_history(std::move(*second));
  EXPECT_FALSE(fs::exists(second_dir));
  EXPECT_TRUE(read_output_manifest(config_dir(), "rec").value());
  ASSERT_TRUE(roll_back_output_history(config_dir(), "rec"));
  EXPECT_FALSE(read_output_manifest(config_dir(), "rec").value());
  EXPECT_TRUE(delete_output_history(config_dir(), "rec"));  // nothing there: fine

  test::TempDir elsewhere;
  write_text(elsewhere / "keep.txt", "keep");
  // Following the link would delete files elsewhere, so deletion and rollback both refuse it, and
  // a plain file as well.
  fs::create_symlink(elsewhere.path(), output_history_root(config_dir()) / "linked");
  write_text(output_history_root(config_dir()) / "plain", "file");
  for (const char* id : {"linked", "plain"}) {
    EXPECT_EQ(delete_output_history(config_dir(), id).error(), "Output history path is not a real directory");
    EXPECT_EQ(roll_back_output_history(config_dir(), id).error(), "Output history path is not a real directory");
  }
  EXPECT_TRUE(fs::exists(elsewhere / "keep.txt"));
}

TEST_F(OutputHistory, DeletingAnOutputRemovesItsGeneratedSources) {
  make_image("run/a/chart.png", "png");
  make_image("other.png", "png");
  auto staged = stage_output_history(config_dir(), "rec",
                                     output_with({generated(images() / "run/a/chart.png", "image/png", 3)}), {});
  ASSERT_TRUE(staged && publish_output_history(config_dir(), "rec", *staged));
  ASSERT_TRUE(delete_output_history(config_dir(), "rec"));
  // `run/a` held nothing else, so its emptied folders are gone too; the image this output does not
  // refer to stays.
  EXPECT_THAT(names_in(images()), ElementsAre("other.png"));
}

TEST_F(OutputHistory, StartupSweepKeepsOnlyAvailableOutputs) {
  test::TempDir elsewhere;
  write_text(elsewhere / "keep.txt", "keep");
  const fs::path root = output_history_root(config_dir());
  auto with_state = [&](std::string id, const char* state) {
    auto r = record(std::move(id));
    if (state) r.output_summary = TranscriptionOutputSummary{1, 0, "", "", "", state};
    return r;
  };
  write_store({"1.0",
               {with_state("kept", "available"), with_state("file-kept", "available"),
                with_state("unavailable", "unavailable"), with_state("summary", "summary_only")}});
  // `deleted` has no record at all, and `.staging/x` stands for an output that was not published.
  // The manifests are bare braces: what is kept depends on the record's state.
  for (const char* dir : {"kept", "unavailable", "summary", "deleted", ".staging/x"})
    write_text(root / dir / "manifest.json", "{}");
  write_text(root / "file-kept", "a plain file");
  fs::create_symlink(elsewhere.path(), root / "link");
  make_image("left.png", "png");

  auto swept = cleanup_output_history_at_startup();
  ASSERT_TRUE(swept) << swept.error();
  // Five entries left the root: `.staging`, `deleted`, `link`, `summary` and `unavailable`. The
  // link went without its target. `file-kept` stays though it is a plain file, since its record is
  // available.
  EXPECT_EQ(*swept, 5u);
  EXPECT_THAT(names_in(root), ElementsAre("file-kept", "kept"));
  EXPECT_TRUE(fs::exists(elsewhere / "keep.txt"));
  EXPECT_FALSE(fs::exists(images()));

  // With no store the history is empty, so the two entries kept before have no record left and go.
  fs::remove(store_path());
  EXPECT_EQ(cleanup_output_history_at_startup().value(), 2u);
  EXPECT_THAT(names_in(root), IsEmpty());
}

class AssistantFinalization : public OutputHistory {
 protected:
  VoiceAssistantFinalization ending(std::string status, std::string text = "answer") {
    VoiceAssistantFinalization input;
    input.record_id = "va";
    input.text = std::move(text);
    input.status = std::move(status);
    input.ai_model = "model-x";
    return input;
  }
  // Replaces the whole history, so a case in a loop starts from its own status and not from the
  // last result.
  void seed(const char* status) { write_store({"1.0", {record("va", status, "voice_assistant")}}); }
};

TEST_F(AssistantFinalization, WithoutOutputGetsSummaryFromRecord) {
  struct Case {
    const char* status;
    const char* text;
    const char* text_delivery;
  };
  // The summary is worked out from status and text. An error gives failed, a success with only
  // spaces has nothing to deliver, and a success with text counts as not attempted, since no
  // output came with it.
  const Case cases[] = {{"success", "answer", "not_attempted"}, {"success", "  ", "not_applicable"},
                        {"error", "boom", "failed"}};
  for (const auto& c : cases) {
    seed("processing");
    auto done = run(stage_output_history_task(ending(c.status, c.text), {}));
    // The outer check is for failure, the inner one for a record left unchanged.
    ASSERT_TRUE(done && *done) << c.status;
    EXPECT_EQ((*done)->output_summary->text_delivery, c.text_delivery);
    EXPECT_EQ((*done)->ai_model, "model-x");
    EXPECT_EQ(stored().records[0], **done);
  }
}

TEST_F(AssistantFinalization, PublishesOutputWithTheRecord) {
  seed("processing");
  make_image("c.png", "png");
  auto input = ending("success");
  input.output = output_with({generated(images() / "c.png", "image/png", 3)});
  auto done = run(stage_output_history_task(input, {}));
  ASSERT_TRUE(done && *done);
  EXPECT_EQ((*done)->output_summary->detail_state, "available");
  EXPECT_EQ((*done)->output_summary->attachment_count, 1u);
  EXPECT_TRUE(read_output_manifest(config_dir(), "va").value());
  EXPECT_THAT(names_in(output_history_root(config_dir()) / ".staging"), IsEmpty());
}

TEST_F(AssistantFinalization, OutputFolderAlreadyPresentFallsBackToUnavailable) {
  seed("processing");
  write_text(output_history_root(config_dir()) / "va" / "manifest.json", "old");
  auto input = ending("success");
  input.output = output_with({});
  log::Capture capture;
  auto done = run(stage_output_history_task(input, {}));
  ASSERT_TRUE(done && *done);
  // The finalization still succeeds: a lost output detail must not cost the record its ending. The
  // folder already there keeps its content.
  EXPECT_EQ((*done)->output_summary->detail_state, "unavailable");
  EXPECT_EQ(test::read_file(output_history_root(config_dir()) / "va" / "manifest.json"), "old");
  EXPECT_THAT(capture.messages(), Contains("[Transcription] Failed to publish multimodal output history: Output "
                                           "history already exists for this record"));
}

TEST_F(AssistantFinalization, FailedRecordWriteRollsBackThePublishedOutput) {
  seed("processing");
  auto input = ending("success");
  input.output = output_with({});
  // Fails the step that puts the new file in place, so the record cannot be saved. An output
  // folder that outlived this would belong to a record still processing.
  core::ScopedAtomicWriteFault fault(core::AtomicWriteStep::replace);
  auto done = run(stage_output_history_task(input, {}));
  ASSERT_FALSE(done);
  EXPECT_FALSE(fs::exists(output_history_root(config_dir()) / "va"));
  EXPECT_EQ(stored().records[0].status, "processing");
}

TEST_F(AssistantFinalization, FinalRecordsChangeOnlyForLateMetadataOfCancelledRun) {
  seed("success");
  auto input = ending("error");
  input.output = output_with({});
  // An empty optional means nothing changed, as the record was already final. Anything staged for
  // it must be gone too.
  EXPECT_EQ(run(stage_output_history_task(input, {})).value(), std::nullopt);
  EXPECT_THAT(names_in(output_history_root(config_dir()) / ".staging"), IsEmpty());

  seed("cancelled");
  // A cancelled record keeps its status and text, whatever the late ending says, but still takes
  // the run id and the model.
  auto late = ending("success", "late text");
  late.agent_run_id = "run-1";
  auto merged = run(stage_output_history_task(late, {}));
  ASSERT_TRUE(merged && *merged);
  EXPECT_EQ((*merged)->status, "cancelled");
  EXPECT_EQ((*merged)->text, "text of va");
  EXPECT_EQ((*merged)->agent_run_id, "run-1");
  EXPECT_EQ((*merged)->ai_model, "model-x");

  EXPECT_EQ(run(stage_output_history_task(ending("cancelled"), {})).value(), std::nullopt);
}

TEST_F(AssistantFinalization, MissingHistoryOrRecord) {
  // Unlike an append, finalizing does not create the file: it needs an existing record to finish.
  // A file without that record gives the other error.
  EXPECT_EQ(run(stage_output_history_task(ending("success"), {})).error(), "Transcriptions file not found");
  write_store({"1.0", {}});
  EXPECT_EQ(run(stage_output_history_task(ending("success"), {})).error(), "Record not found: va");
}

}  // namespace
}  // namespace orvane::history
