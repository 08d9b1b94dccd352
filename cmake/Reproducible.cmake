# The same sources build the same bytes wherever they are checked out (with the build folder in
# the same place relative to them). The folders the compiler writes into its output (the debug
# information's compilation folder and file names, __FILE__) are named relative to the build
# folder; otherwise they end up in the build id of every program, which the linker hashes before
# the package strips the debug information away. A map already in CXXFLAGS (dpkg-buildflags
# gives one) is left to do that instead.
#
# Sets ENDSCREEN_PREFIX_MAP_FLAGS for the rules that run a compiler of their own (the DOS program,
# the page); they run it in a folder of the build, as the build's own compilations are.
file(RELATIVE_PATH endscreen_source_from_build ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
string(REGEX REPLACE "/$" "" endscreen_source_from_build "${endscreen_source_from_build}")
if(endscreen_source_from_build STREQUAL "")
  set(endscreen_source_from_build .)
endif()
# The build folder's map comes last: that folder is often inside the source folder, and a
# compiler tries the later of two maps first.
set(ENDSCREEN_PREFIX_MAP_FLAGS
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}=${endscreen_source_from_build}
    -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang"
   AND NOT CMAKE_CXX_FLAGS MATCHES "-f(file|debug)-prefix-map=")
  add_compile_options(${ENDSCREEN_PREFIX_MAP_FLAGS})
endif()
