/*
 * Starts mock model servers as child processes and works out the address a test can reach them at.
 * A factory launches its program with our environment, plus settings of its own where needed, and
 * waits up to 30 seconds for the output that says the server listens. Only then is the base URL
 * filled in, and an empty URL is what marks a failed start. The journal calls go over HTTP with
 * libcurl and are skipped when the server has not started.
 */
#include "support/model_peers.h"

#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "support/running_child.h"

extern char** environ;

namespace orvane::test {
namespace model_peers {

constexpr auto kStartLimit = std::chrono::seconds(30);

std::vector<std::string> our_environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) env.emplace_back(*entry);
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// A port the kernel just handed out; mock-llm takes its port from the
// environment and cannot be asked for port 0.
int free_loopback_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  // Still 0 when bind or getsockname failed, which mock_llm() takes as a failed start.
  return port;
}

// libcurl may deliver a body in several pieces, hence the append; returning a number other than
// the bytes offered would make it abort the transfer.
size_t append_body(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

std::string call(const std::string& url, const char* method) {
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return {};
  std::string body;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method);
  // The star turns proxying off for every host, so proxy variables in the environment cannot
  // divert a loopback request.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  long status = 0;
  // Integer division accepts the whole 2xx range: 204 / 100 is 2, while 404 / 100 is 4 and yields
  // empty text.
  const bool ok = curl_easy_perform(curl) == CURLE_OK &&
                  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status / 100 == 2;
  curl_easy_cleanup(curl);
  return ok ? body : std::string{};
}

}  // namespace model_peers

std::filesystem::path model_peer_bin_dir() { return std::filesystem::path(ORVANE_TEST_PEERS_DIR) / "node_modules/.bin"; }

std::filesystem::path codex_cli_path() { return model_peer_bin_dir() / "codex"; }

ModelPeer ModelPeer::aimock(const std::filesystem::path& fixtures) {
  ModelPeer peer;
  peer.child_ = std::make_unique<RunningChild>(
      std::vector<std::string>{(model_peer_bin_dir() / "llmock").string(), "-p", "0", "-h", "127.0.0.1", "-f",
                               fixtures.string()},
      model_peers::our_environment({}));
  // aimock prints its address once it listens, and nothing per request.
  const std::string banner = "listening on http://127.0.0.1:";
  if (peer.child_->wait_for_output(banner, model_peers::kStartLimit)) {
    const std::string& out = peer.child_->output();
    const auto at = out.find(banner) + banner.size();
    // For `...127.0.0.1:4010` and a newline, `at` is the 4 and `end` the newline, so the port is
    // `4010`. If the output stops after the digits, `end` is npos and substr takes the rest; if
    // nothing follows the colon, the URL stays empty.
    const auto end = out.find_first_not_of("0123456789", at);
    if (end != std::string::npos || at < out.size())
      peer.base_url_ = "http://127.0.0.1:" + out.substr(at, end - at);
  }
  return peer;
}

ModelPeer ModelPeer::mock_llm(const std::filesystem::path& folder) {
  ModelPeer peer;
  const int port = model_peers::free_loopback_port();
  const std::string program = (model_peer_bin_dir() / "mock-llm").string();
  // mock-llm reads mock-llm.yaml from its working folder.
  std::vector<std::string> argv{program};
  // Folder and program reach the shell as `$1` and `$2`, so spaces in them do no harm; exec puts
  // the program in the shell's place under the same process id.
  if (!folder.empty()) argv = {"/bin/sh", "-c", "cd \"$1\" && exec \"$2\"", "sh", folder.string(), program};
  peer.child_ = std::make_unique<RunningChild>(
      argv, model_peers::our_environment({"PORT=" + std::to_string(port), "HOST=127.0.0.1"}));
  if (port != 0 && peer.child_->wait_for_output("server running on", model_peers::kStartLimit))
    peer.base_url_ = "http://127.0.0.1:" + std::to_string(port);
  return peer;
}

// Defaulted here, where RunningChild is a complete type, because destroying the unique_ptr needs
// its definition.
ModelPeer::ModelPeer(ModelPeer&&) noexcept = default;
ModelPeer& ModelPeer::operator=(ModelPeer&&) noexcept = default;
ModelPeer::~ModelPeer() = default;

std::string ModelPeer::log() const { return child_ ? child_->output() : std::string{}; }

std::string ModelPeer::journal() const {
  return started() ? model_peers::call(base_url_ + "/__aimock/journal", "GET") : std::string{};
}

void ModelPeer::reset_journal() const {
  if (started()) model_peers::call(base_url_ + "/__aimock/reset/journal", "POST");
}

}  // namespace orvane::test
