# The same sources build the same bytes wherever they are checked out. The folders the compiler
# writes into its output (the debug information's compilation folder and file names, __FILE__)
# are named relative to the build folder; otherwise they end up in the build id of every program,
# which the linker hashes before the package strips the debug information away.
#
# Sets ENDSCREEN_PREFIX_MAP_FLAGS for the rules that run a compiler of their own (the DOS program,
# the page); they run it in a folder of the build, as the build's own compilations are.
file(RELATIVE_PATH endscreen_source_from_build ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
string(REGEX REPLACE "/$" "" endscreen_source_from_build "${endscreen_source_from_build}")
if(endscreen_source_from_build STREQUAL "")
  set(endscreen_source_from_build .)
endif()
# The build folder is named after the source folder, which it is often inside of: a compiler
# tries the later of two maps first.
set(ENDSCREEN_PREFIX_MAP_FLAGS -ffile-prefix-map=${PROJECT_SOURCE_DIR}=${endscreen_source_from_build}
    -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(${ENDSCREEN_PREFIX_MAP_FLAGS})
endif()
