# Refuses an #include of a header from a higher layer of src/, as the link
# checks refuse a call into one: an upward include used for a constant alone
# would link cleanly. The layers, lowest first, with what each may include;
# the same order as the libraries' link dependencies in src/CMakeLists.txt.
#
#   cmake -DSOURCE_DIR=<src> -P layer_includes.cmake
#
# Ends with an error naming every refused include.
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "layer_includes.cmake: set SOURCE_DIR to the src/ directory")
endif()

set(core_files cli/settings cli/diagnostics)
set(core_may core)
set(catalogue_may core catalogue)
set(fs_may core fs)
set(tools_may core fs tools)
set(build_may core catalogue fs tools build)
set(cli_may core catalogue fs tools build cli)

# The layer of a file or header under src/, by its path without extension.
function(layer_of relative out)
  string(REGEX REPLACE "\\.[^./]*$" "" stem "${relative}")
  if(stem IN_LIST core_files)
    set(${out} core PARENT_SCOPE)
  else()
    string(REGEX REPLACE "/.*" "" folder "${relative}")
    set(${out} ${folder} PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*/*.cpp ${SOURCE_DIR}/*/*.h)
set(refused "")
foreach(source ${sources})
  layer_of(${source} layer)
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*" "\\1" header "${line}")
    layer_of(${header} included)
    if(NOT included IN_LIST ${layer}_may)
      string(APPEND refused "\n  ${source} (${layer}) includes ${header} (${included})")
    endif()
  endforeach()
endforeach()
if(refused)
  message(FATAL_ERROR "includes from a higher layer:${refused}")
endif()
