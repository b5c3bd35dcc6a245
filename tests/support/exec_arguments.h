#pragma once
// The argument and environment arrays execve wants, built before fork so the
// child only calls async-signal-safe functions.
#include <string>
#include <vector>

namespace orvane::test {

class ExecArguments {
 public:
  ExecArguments(std::vector<std::string> argv, std::vector<std::string> env)
      : args_(std::move(argv)), environment_(std::move(env)) {
    for (auto& a : args_) c_args_.push_back(a.data());
    c_args_.push_back(nullptr);
    for (auto& e : environment_) c_env_.push_back(e.data());
    c_env_.push_back(nullptr);
  }
  ExecArguments(const ExecArguments&) = delete;
  ExecArguments& operator=(const ExecArguments&) = delete;

  char* const* argv() { return c_args_.data(); }
  char* const* envp() { return c_env_.data(); }

 private:
  std::vector<std::string> args_, environment_;
  std::vector<char*> c_args_, c_env_;
};

}  // namespace orvane::test
