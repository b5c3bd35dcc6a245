#pragma once
// Where the Node runtime is: one lookup for every part of the program that
// starts a Node script (the Codex launcher among them).
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace orvane::agent {

// The absolute folders of a PATH text (":"-separated), each once, in order;
// relative entries are skipped.
std::vector<std::filesystem::path> search_path_directories(std::string_view path_variable);

// The first `name` in `directories` that is an executable regular file
// (links followed). Blocking: file system reads.
std::optional<std::filesystem::path> find_in_directories(std::string_view name,
                                                         const std::vector<std::filesystem::path>& directories);

// "node" in the folders of our PATH. Blocking.
std::optional<std::filesystem::path> find_node_executable();

}  // namespace orvane::agent
