# The build-time tools (the artwork generator and the step that embeds its output) when the program
# is cross-compiled: they run during the build, so they are compiled by the build machine's own
# compiler, not the cross compiler; MAKE_ARTWORK and EMBED_ARTWORK name them.
find_program(ENDSCREEN_NATIVE_CXX NAMES c++ g++ clang++)
if(NOT ENDSCREEN_NATIVE_CXX)
  message(FATAL_ERROR "No compiler for the build machine (c++, g++ or clang++) to build the artwork tools")
endif()
set(ENDSCREEN_NATIVE_TOOLS ${CMAKE_CURRENT_BINARY_DIR}/native-tools)
file(MAKE_DIRECTORY ${ENDSCREEN_NATIVE_TOOLS})
# A tool from its sources (relative to the source folder); it is rebuilt when they or a header
# beside them change.
function(endscreen_native_tool name)
  list(TRANSFORM ARGN PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE sources)
  set(headers "")
  foreach(source ${sources})
    get_filename_component(folder ${source} DIRECTORY)
    file(GLOB beside ${folder}/*.h)
    list(APPEND headers ${beside})
  endforeach()
  add_custom_command(
    OUTPUT ${ENDSCREEN_NATIVE_TOOLS}/${name}
    COMMAND ${ENDSCREEN_NATIVE_CXX} -std=c++20 -O2 -I${CMAKE_CURRENT_SOURCE_DIR} ${sources}
            -o ${ENDSCREEN_NATIVE_TOOLS}/${name}
    DEPENDS ${sources} ${headers}
    COMMENT "Building ${name} for the build machine")
endfunction()
endscreen_native_tool(make-artwork ${ENDSCREEN_MAKE_ARTWORK_SOURCES})
endscreen_native_tool(embed-artwork tools/embed_artwork.cpp)
set(MAKE_ARTWORK ${ENDSCREEN_NATIVE_TOOLS}/make-artwork)
set(EMBED_ARTWORK ${ENDSCREEN_NATIVE_TOOLS}/embed-artwork)
