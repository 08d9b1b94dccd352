# The cross build for Windows: endscreen.exe from the core, hosts/common and this host, linked
# statically (only the system's DLLs: kernel32, user32, gdi32, winmm), with its icon, version and
# manifest; endscreen-probe.exe for the tests; and the zip.
enable_language(RC)
set(common ${PROJECT_SOURCE_DIR}/hosts/common)
add_library(endscreen_windows_common STATIC
            ${common}/Cp437.cpp ${common}/VgaColours.cpp ${common}/Glyphs8x16.cpp
            ${common}/KeyBuffer.cpp ${common}/TextRaster.cpp ${common}/TextPainter.cpp)
target_link_libraries(endscreen_windows_common PUBLIC endscreen_core)
target_compile_options(endscreen_windows_common PRIVATE ${ENDSCREEN_WARNINGS})

add_library(endscreen_windows STATIC
  ConsoleCredits.cpp ConsoleEvents.cpp KeyTranslation.cpp LastScreenHold.cpp Waiting.cpp
  WindowLife.cpp WindowMessages.cpp WindowPainting.cpp WindowsHost.cpp)
target_link_libraries(endscreen_windows PUBLIC endscreen_windows_common gdi32 user32 winmm)
# Windows 10's API (high-resolution timers, per-monitor DPI); Unicode throughout.
target_compile_definitions(endscreen_windows PUBLIC _WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE
                                                    _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
target_compile_options(endscreen_windows PRIVATE ${ENDSCREEN_WARNINGS})

# The icon, cut from the built-in picture by a tool of the build machine's.
set(ICON ${CMAKE_CURRENT_BINARY_DIR}/endscreen.ico)
add_custom_command(
  OUTPUT ${ENDSCREEN_NATIVE_TOOLS}/make-windows-icon
  COMMAND ${ENDSCREEN_NATIVE_CXX} -std=c++20 -O2 -I${PROJECT_SOURCE_DIR}
          ${CMAKE_CURRENT_SOURCE_DIR}/tools/make_icon.cpp ${common}/Icon.cpp
          -o ${ENDSCREEN_NATIVE_TOOLS}/make-windows-icon
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tools/make_icon.cpp ${common}/Icon.cpp ${common}/Icon.h
          ${common}/VgaDac.h
  COMMENT "Building make-windows-icon for the build machine")
add_custom_command(
  OUTPUT ${ICON}
  COMMAND ${ENDSCREEN_NATIVE_TOOLS}/make-windows-icon ${ARTWORK_DIR}/picture.bin
          ${ARTWORK_DIR}/palette.bin ${ICON}
  DEPENDS ${ENDSCREEN_NATIVE_TOOLS}/make-windows-icon ${ARTWORK_DIR}/picture.bin
          ${ARTWORK_DIR}/palette.bin
  COMMENT "Cutting the program's icon from the built-in picture")
add_custom_target(endscreen-windows-icon DEPENDS ${ICON})
add_dependencies(endscreen-windows-icon endscreen-artwork)

set(ENDSCREEN_ICON ${ICON})
set(ENDSCREEN_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/endscreen.manifest)
set(ENDSCREEN_FILE_VERSION ${PROJECT_VERSION}.0)
string(REPLACE "." "," ENDSCREEN_VERSION_COMMAS ${ENDSCREEN_FILE_VERSION})
configure_file(endscreen.manifest ${ENDSCREEN_MANIFEST} @ONLY)
configure_file(endscreen.rc.in ${CMAKE_CURRENT_BINARY_DIR}/endscreen.rc @ONLY)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/endscreen.rc PROPERTIES
                            OBJECT_DEPENDS "${ICON};${ENDSCREEN_MANIFEST}")

foreach(program endscreen:Main.cpp endscreen-probe:tests/Probe.cpp)
  string(REPLACE ":" ";" parts ${program})
  list(GET parts 0 name)
  list(GET parts 1 main)
  add_executable(${name} WIN32 ${main} ${CMAKE_CURRENT_BINARY_DIR}/endscreen.rc)
  target_link_libraries(${name} PRIVATE endscreen_windows)
  target_compile_options(${name} PRIVATE ${ENDSCREEN_WARNINGS})
  # One file: the C and C++ run-times inside, symbols stripped.
  target_link_options(${name} PRIVATE -static -s)
  add_dependencies(${name} endscreen-windows-icon)
endforeach()

# ---- The zip: cpack -G ZIP gives endscreen-VERSION-win64.zip.
install(TARGETS endscreen RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
configure_file(README.txt.in ${CMAKE_CURRENT_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt DESTINATION .)

# The DOS program beside it: the one given, or built here by a build of the DOS host for the
# build machine (clang and ld.lld, as the DOS host needs).
set(ENDSCREEN_DOS_EXE "" CACHE FILEPATH "ENDSCRN.EXE for the zip (built here when empty)")
if(ENDSCREEN_DOS_EXE)
  install(FILES ${ENDSCREEN_DOS_EXE} DESTINATION .)
else()
  include(ExternalProject)
  set(dos_build ${CMAKE_CURRENT_BINARY_DIR}/dos)
  # Under Make the nested build shares the outer one's job slots.
  if(CMAKE_GENERATOR MATCHES "Make")
    set(dos_build_command $(MAKE) endscrn-exe)
  else()
    set(dos_build_command ${CMAKE_COMMAND} --build ${dos_build} --target endscrn-exe)
  endif()
  ExternalProject_Add(
    endscreen-dos
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${dos_build}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE= -DCMAKE_CXX_COMPILER=${ENDSCREEN_NATIVE_CXX}
               -DENDSCREEN_HOSTS=dos -DENDSCREEN_TESTS=OFF -DENDSCREEN_BENCH=OFF
    BUILD_COMMAND ${dos_build_command}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${dos_build}/hosts/dos/ENDSCRN.EXE)
  add_dependencies(endscreen endscreen-dos)
  install(FILES ${dos_build}/hosts/dos/ENDSCRN.EXE DESTINATION .)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME endscreen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME endscreen-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
include(CPack)
