// The bundled ONNX Runtime loads tests/fixtures/onnx/tiny.onnx (see its
// generator) with the session settings the local recogniser uses and runs it.
#include <onnxruntime_cxx_api.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/files.h"

namespace {

// The only fixed dimension of the speech input: the signature test expects [-1, -1, 560], so
// inputs built with another width must be refused.
constexpr int64_t kFeatures = 560;
constexpr int64_t kVocab = 16;
// Frames the model puts ahead of the speech rows, so an output has rows + 4 frames: 6 rows give
// 10.
constexpr int64_t kPromptFrames = 4;

std::vector<char> read_model() {
  const std::string bytes = orvane::test::read_fixture("onnx/tiny.onnx");
  return {bytes.begin(), bytes.end()};
}

// One batch of model inputs; speech is [batch, rows, width], row-major.
struct Inputs {
  // Member order matters, because make_inputs fills this aggregate by position.
  int64_t batch = 1;
  int64_t rows = 0;
  int64_t width = kFeatures;
  std::vector<float> speech;
  std::vector<int32_t> lengths;
  std::vector<int32_t> language;
  std::vector<int32_t> textnorm;
};

// Speech values are distinct per position, so a misplaced row or column shows.
Inputs make_inputs(int64_t batch, int64_t rows, int32_t language, int32_t textnorm, int64_t width = kFeatures) {
  // The four vectors start empty and are sized below from batch and rows, so every buffer agrees
  // with the shape that run() declares for it.
  Inputs in{batch, rows, width, {}, {}, {}, {}};
  in.speech.resize(static_cast<size_t>(batch * rows * width));
  for (size_t i = 0; i < in.speech.size(); ++i) {
    // Values repeat every 997 elements, which is not a multiple of the 560 columns, so
    // neighbouring rows differ: row 0 starts at 0, row 1 at 560 * 0.5 = 280, row 2 at (1120 - 997)
    // * 0.5 = 61.5. Halves of small integers are exact in float, which lets the test compare with
    // EXPECT_EQ.
    in.speech[i] = static_cast<float>(i % 997) * 0.5f;
  }
  // Each batch entry claims its full row count, so no case here contains padding.
  in.lengths.assign(static_cast<size_t>(batch), static_cast<int32_t>(rows));
  in.language.assign(static_cast<size_t>(batch), language);
  in.textnorm.assign(static_cast<size_t>(batch), textnorm);
  return in;
}

// GoogleTest builds a new fixture for each test, so each one loads the model into a session of its
// own and no state passes between them.
class OrtSmokeTest : public testing::Test {
 protected:
  void SetUp() override {
    model_ = read_model();
    // A fatal failure in SetUp keeps the test body from running, so the tests never use the null
    // session_.
    ASSERT_FALSE(model_.empty()) << "tests/fixtures/onnx/tiny.onnx is missing";
    Ort::SessionOptions options;
    options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
    options.SetInterOpNumThreads(1);
    options.SetIntraOpNumThreads(4);
    options.DisableCpuMemArena();
    session_ = Ort::Session(env_, model_.data(), model_.size(), options);
  }

  // Wraps the buffers of `in` as tensors without copying them, so `in` must stay alive and
  // unresized until Run returns. It is a non-const reference because CreateTensor takes mutable
  // pointers. Errors leave as Ort::Exception, which the rejection test relies on.
  std::vector<Ort::Value> run(Inputs& in) {
    const auto memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
    const std::array<int64_t, 3> speech_shape{in.batch, in.rows, in.width};
    const std::array<int64_t, 1> batch_shape{in.batch};
    std::vector<Ort::Value> values;
    values.push_back(Ort::Value::CreateTensor<float>(memory, in.speech.data(), in.speech.size(),
                                                     speech_shape.data(), speech_shape.size()));
    // The three columns share the shape [batch]. Their order must follow input_names below, since
    // Run pairs names and values by index; as all three are int32, a swap would pass the type
    // check and only show in the results.
    for (auto* column : {&in.lengths, &in.language, &in.textnorm}) {
      values.push_back(Ort::Value::CreateTensor<int32_t>(memory, column->data(), column->size(),
                                                         batch_shape.data(), batch_shape.size()));
    }
    const std::array<const char*, 4> input_names{"speech", "speech_lengths", "language", "textnorm"};
    const std::array<const char*, 1> output_names{"logits"};
    return session_.Run(Ort::RunOptions{nullptr}, input_names.data(), values.data(), values.size(),
                        output_names.data(), output_names.size());
  }

  // Declared before session_ and so destroyed after it: the environment has to outlive the
  // sessions created in it.
  Ort::Env env_{ORT_LOGGING_LEVEL_WARNING, "orvane-tests"};
  std::vector<char> model_;
  // An empty handle until SetUp assigns the real session, because the model bytes are not yet read
  // when the fixture is constructed.
  Ort::Session session_{nullptr};
};

TEST_F(OrtSmokeTest, DeclaresTheRecogniserSignature) {
  Ort::AllocatorWithDefaultOptions allocator;
  ASSERT_EQ(session_.GetInputCount(), 4u);
  const std::array<std::string, 4> names{"speech", "speech_lengths", "language", "textnorm"};
  const std::array<ONNXTensorElementDataType, 4> types{
      ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, ONNX_TENSOR_ELEMENT_DATA_TYPE_INT32,
      ONNX_TENSOR_ELEMENT_DATA_TYPE_INT32, ONNX_TENSOR_ELEMENT_DATA_TYPE_INT32};
  for (size_t i = 0; i < names.size(); ++i) {
    // Comparing with a std::string compares characters; the allocated name is a temporary that
    // lives until the end of this statement.
    EXPECT_EQ(session_.GetInputNameAllocated(i, allocator).get(), names[i]);
    EXPECT_EQ(session_.GetInputTypeInfo(i).GetTensorTypeAndShapeInfo().GetElementType(), types[i]);
  }
  const auto speech_shape = session_.GetInputTypeInfo(0).GetTensorTypeAndShapeInfo().GetShape();
  // -1 marks a dynamic dimension: batch and row count may vary from run to run, the feature width
  // may not.
  EXPECT_EQ(speech_shape, (std::vector<int64_t>{-1, -1, kFeatures}));

  ASSERT_EQ(session_.GetOutputCount(), 1u);
  EXPECT_STREQ(session_.GetOutputNameAllocated(0, allocator).get(), "logits");
  EXPECT_EQ(session_.GetOutputTypeInfo(0).GetTensorTypeAndShapeInfo().GetElementType(),
            ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT);
}

// Output frames: language, event (1), emotion (2) and textnorm as one-hot
// prompt frames, then the first kVocab values of every speech row.
TEST_F(OrtSmokeTest, RunsWithDynamicBatchAndLength) {
  struct Case {
    const char* name;
    int64_t batch;
    int64_t rows;
    int32_t language;
    int32_t textnorm;
  };
  // The last case has both dimensions above one, so a mix-up of batch and row strides shows: 2
  // entries of 3 rows must give the shape [2, 7, 16].
  const Case cases[] = {{"one row", 1, 1, 0, 14}, {"chinese", 1, 6, 3, 14}, {"batch of two", 2, 3, 4, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Inputs in = make_inputs(c.batch, c.rows, c.language, c.textnorm);
    auto outputs = run(in);
    ASSERT_EQ(outputs.size(), 1u);
    const auto info = outputs[0].GetTensorTypeAndShapeInfo();
    // Fatal on purpose, as the pointer arithmetic below would read out of bounds on a smaller
    // output.
    ASSERT_EQ(info.GetShape(), (std::vector<int64_t>{c.batch, c.rows + kPromptFrames, kVocab}));
    const float* logits = outputs[0].GetTensorData<float>();
    for (int64_t n = 0; n < c.batch; ++n) {
      // Skips the whole output of earlier batch entries: with 3 rows, entry 1 starts at 1 * 7 * 16
      // = 112 floats.
      const float* frames = logits + n * (c.rows + kPromptFrames) * kVocab;
      const std::array<int32_t, kPromptFrames> prompt{c.language, 1, 2, c.textnorm};
      for (int64_t f = 0; f < kPromptFrames; ++f) {
        for (int64_t v = 0; v < kVocab; ++v) {
          EXPECT_EQ(frames[f * kVocab + v], v == prompt[static_cast<size_t>(f)] ? 1.0f : 0.0f)
              << "batch " << n << " prompt frame " << f << " token " << v;
        }
      }
      for (int64_t t = 0; t < c.rows; ++t) {
        for (int64_t v = 0; v < kVocab; ++v) {
          // The input stride is the full 560 columns although only the first 16 are compared. For
          // entry 1 of the two-entry case, row 0, token 0, the index is 3 * 560 = 1680, whose
          // value is (1680 - 997) * 0.5 = 341.5.
          const float feature = in.speech[static_cast<size_t>((n * c.rows + t) * kFeatures + v)];
          EXPECT_EQ(frames[(kPromptFrames + t) * kVocab + v], feature)
              << "batch " << n << " row " << t << " token " << v;
        }
      }
    }
  }
}

// Bad inputs come back as Ort::Exception (a message to report), never a crash.
TEST_F(OrtSmokeTest, RejectsBadInputsWithAnError) {
  struct Case {
    const char* name;
    Inputs inputs;
  };
  // The first case has a buffer that matches its own shape of [1, 4, 80], so the tensor itself is
  // valid and the model's declared width is what refuses it. The second has the right types and
  // shapes, and only the value 99 is wrong.
  Case cases[] = {
      {"rows of 80 features", make_inputs(1, 4, 0, 14, 80)},
      {"language id outside the prompt table", make_inputs(1, 4, 99, 14)},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      run(c.inputs);
      // Not fatal, so the remaining case still runs.
      ADD_FAILURE() << "run succeeded";
    } catch (const Ort::Exception& e) {
      EXPECT_NE(std::string(e.what()), "");
    }
  }
}

}  // namespace
