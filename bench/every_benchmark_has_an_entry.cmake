# cmake -DPROGRAM=<orvane_benchmarks> -DFILTER=<every entry's names> -P this:
# fails when the program registers a benchmark that no bench.<file> entry runs.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${PROGRAM} --benchmark_list_tests=true OUTPUT_VARIABLE registered RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${PROGRAM} could not list its benchmarks: ${failed}")
endif()
execute_process(COMMAND ${PROGRAM} --benchmark_list_tests=true --benchmark_filter=${FILTER} OUTPUT_VARIABLE run)
string(REPLACE "\n" ";" registered "${registered}")
string(REPLACE "\n" ";" run "${run}")
list(REMOVE_ITEM registered ${run} "")
if(registered)
  message(FATAL_ERROR "benchmarks no bench.<file> entry runs: ${registered}")
endif()
