# The build-time tools (the artwork generator and the step that embeds its output) when the program
# is cross-compiled: they run during the build, so they are compiled by the build machine's own
# compiler, not the cross compiler; MAKE_ARTWORK and EMBED_ARTWORK name them.
find_program(ENDSCREEN_NATIVE_CXX NAMES c++ g++ clang++)
if(NOT ENDSCREEN_NATIVE_CXX)
  message(FATAL_ERROR "No compiler for the build machine (c++, g++ or clang++) to build the artwork tools")
endif()
set(ENDSCREEN_NATIVE_TOOLS ${CMAKE_CURRENT_BINARY_DIR}/native-tools)
file(MAKE_DIRECTORY ${ENDSCREEN_NATIVE_TOOLS})
foreach(tool make-artwork:assets/make_artwork.cpp embed-artwork:tools/embed_artwork.cpp)
  string(REPLACE ":" ";" parts ${tool})
  list(GET parts 0 name)
  list(GET parts 1 source)
  add_custom_command(
    OUTPUT ${ENDSCREEN_NATIVE_TOOLS}/${name}
    COMMAND ${ENDSCREEN_NATIVE_CXX} -std=c++20 -O2 -I${CMAKE_CURRENT_SOURCE_DIR}
            ${CMAKE_CURRENT_SOURCE_DIR}/${source} -o ${ENDSCREEN_NATIVE_TOOLS}/${name}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${source}
    COMMENT "Building ${name} for the build machine")
endforeach()
set(MAKE_ARTWORK ${ENDSCREEN_NATIVE_TOOLS}/make-artwork)
set(EMBED_ARTWORK ${ENDSCREEN_NATIVE_TOOLS}/embed-artwork)
