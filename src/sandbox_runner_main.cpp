/*
 * Hands the process arguments to the runner's entry and returns its exit code.
 */
#include "sandbox/runner_entry.h"

int main(int argc, char** argv) { return orvane::sandbox::sandbox_runner_program_main({argv, argv + argc}); }
