# The include check passes on src/ as it is, and refuses each upward or
# sideways include planted into a copy of it.
#
#   cmake -DSOURCE_DIR=<src> -DCHECK=<layer_includes.cmake> -DWORK_DIR=<scratch> -P include_check_test.cmake
cmake_minimum_required(VERSION 3.25)

function(run_check tree result_var output_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${result_var} ${result} PARENT_SCOPE)
  set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

run_check(${SOURCE_DIR} result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the check refuses src/ as it is:\n${output}")
endif()

# file that includes | header of a layer it must not see
set(plants
  "fs/paths.cpp|build/pipeline.h"
  "fs/fileops.h|catalogue/catalogue.h"
  "cli/diagnostics.cpp|fs/paths.h"
  "cli/settings.h|cli/options.h"
  "catalogue/catalogue.cpp|tools/toollookup.h"
  "tools/splitlist.cpp|build/effects.h"
  "build/buildtarget.cpp|cli/resolve.h")
foreach(plant ${plants})
  string(REPLACE "|" ";" fields "${plant}")
  list(GET fields 0 file)
  list(GET fields 1 header)
  file(REMOVE_RECURSE ${WORK_DIR})
  file(COPY ${SOURCE_DIR}/ DESTINATION ${WORK_DIR})
  file(READ ${WORK_DIR}/${file} text)
  file(WRITE ${WORK_DIR}/${file} "#include \"${header}\"\n${text}")
  run_check(${WORK_DIR} result output)
  if(result EQUAL 0 OR NOT output MATCHES "${file} \\([a-z]+\\) includes ${header}")
    message(FATAL_ERROR "${file} including ${header} was not refused:\n${output}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
