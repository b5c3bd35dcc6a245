// Drives the fuzz target without libFuzzer (for g++ builds under the
// sanitizers): runs every file given (or every file in a given folder), then
// a fixed number of random mutations of them. Set ORVANE_FUZZ_RUNS to change
// the count; the seed is fixed so a failure repeats.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void run(const std::string& input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string mutate(std::string input, std::mt19937_64& random) {
  static const std::string alphabet = "{}[]:,\" \n\\u0123456789.eE+-truefalsnl\x01\x7f\xC3\xA9\xED\xA0\x80";
  auto pick = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(random() % n); };
  for (int edits = 1 + static_cast<int>(pick(4)); edits > 0; --edits) {
    const std::size_t at = pick(input.size() + 1);
    switch (pick(5)) {
      case 0:
        input.insert(at, 1, alphabet[pick(alphabet.size())]);
        break;
      case 1:
        if (at < input.size()) input.erase(at, 1 + pick(4));
        break;
      case 2:
        if (at < input.size()) input[at] = static_cast<char>(random());
        break;
      case 3:
        input.insert(at, input.substr(pick(input.size()), pick(16)));
        break;
      default:
        input.insert(at, std::string(pick(200), "[{"[pick(2)]));
        break;
    }
  }
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> seeds;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path path(argv[i]);
    if (std::filesystem::is_directory(path)) {
      for (const auto& entry : std::filesystem::directory_iterator(path)) seeds.push_back(read_file(entry.path()));
    } else {
      seeds.push_back(read_file(path));
    }
  }
  if (seeds.empty()) seeds.emplace_back("{}");
  for (const auto& seed : seeds) run(seed);
  const char* runs_text = std::getenv("ORVANE_FUZZ_RUNS");
  const long runs = runs_text ? std::atol(runs_text) : 100000;
  std::mt19937_64 random(0x6f7276616e65);
  for (long i = 0; i < runs; ++i) run(mutate(seeds[static_cast<std::size_t>(random() % seeds.size())], random));
  std::printf("fuzz: %zu seeds and %ld mutations ran without a crash\n", seeds.size(), runs);
  return 0;
}
