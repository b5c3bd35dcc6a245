#pragma once
// Third-party model servers from npm (tests/peers, installed by bootstrap),
// started by a test on a free 127.0.0.1 port and stopped with it:
// @copilotkit/aimock (Chat Completions, Responses, Anthropic and Gemini, streamed
// or not, with a request journal) and @dwmkerr/mock-llm (Chat Completions).
#include <filesystem>
#include <memory>
#include <string>

namespace orvane::test {

class RunningChild;

class ModelPeer {
 public:
  // aimock serving the fixture files in `fixtures` (a folder or one .json file).
  static ModelPeer aimock(const std::filesystem::path& fixtures);
  // mock-llm started in `folder`, whose mock-llm.yaml holds its rules (empty:
  // its built-in rules, which echo the last user message).
  static ModelPeer mock_llm(const std::filesystem::path& folder = {});

  ModelPeer(ModelPeer&&) noexcept;
  ModelPeer& operator=(ModelPeer&&) noexcept;
  ~ModelPeer();  // stops the server

  // False when the server did not come up; `log()` then says why.
  bool started() const { return !base_url_.empty(); }
  // "http://127.0.0.1:<port>", no trailing slash.
  const std::string& base_url() const { return base_url_; }
  // What the server printed so far.
  std::string log() const;

  // aimock only: the request journal (GET /__aimock/journal) as JSON text, and
  // its reset (POST /__aimock/reset/journal). Empty text when the call failed.
  std::string journal() const;
  void reset_journal() const;

 private:
  ModelPeer() = default;
  std::unique_ptr<RunningChild> child_;
  std::string base_url_;
};

// The folder holding the peers' executables (tests/peers/node_modules/.bin).
std::filesystem::path model_peer_bin_dir();
// The Codex CLI of the peers (@openai/codex), a Node launcher.
std::filesystem::path codex_cli_path();

}  // namespace orvane::test
