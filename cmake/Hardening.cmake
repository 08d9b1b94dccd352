# The programs built for this machine, hardened the way a distribution builds them: a stack
# protector, stack clash and control flow protection, fortified C library calls in optimised
# builds, position independent executables and read-only relocations bound at start-up. The DOS
# program and the page are built by their own rules, for targets where none of this applies.
#
# A choice already made in CXXFLAGS or LDFLAGS (dpkg-buildflags, a packager's own) stands: a flag
# of the same kind there is not added again, nor countered.
#
# Sets ENDSCREEN_STATIC_LINK_OPTIONS, how a program that loads no shared library is linked:
# -static-pie where the tool chain can make one, else -static.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)

option(ENDSCREEN_HARDENING "Build the programs hardened (stack protector, FORTIFY, PIE, RELRO)" ON)

set(ENDSCREEN_STATIC_LINK_OPTIONS -static)
if(NOT ENDSCREEN_HARDENING OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang"
   OR NOT CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
  return()
endif()

# Adds FLAG to the compile options unless the compiler lacks it or CXXFLAGS already decides
# what it is about (PATTERN).
function(endscreen_harden_compile flag pattern)
  if(CMAKE_CXX_FLAGS MATCHES "${pattern}")
    return()
  endif()
  string(MAKE_C_IDENTIFIER "ENDSCREEN_HAS${flag}" result)
  check_cxx_compiler_flag(${flag} ${result})
  if(${result})
    add_compile_options(${flag})
  endif()
endfunction()

endscreen_harden_compile(-fstack-protector-strong "-f(no-)?stack-protector")
endscreen_harden_compile(-fstack-clash-protection "-f(no-)?stack-clash-protection")
endscreen_harden_compile(-fcf-protection "-f(no-)?cf-protection")

# Level 3 checks the sizes the compiler can only tell at run time as well; the C library falls
# back to level 2 by itself where the compiler cannot. The macro needs optimisation (elsewhere the
# C library only warns), and the sanitizers check the same calls their own way.
if(NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE" AND NOT ENDSCREEN_SANITIZE)
  set(endscreen_optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
  add_compile_options($<${endscreen_optimised}:-U_FORTIFY_SOURCE>
                      $<${endscreen_optimised}:-D_FORTIFY_SOURCE=3>)
endif()

# Position independent executables: compiled as such everywhere (the static libraries end up in
# executables only), linked as such. Not -fPIC for the libraries: that would make their functions
# interposable and keep them from being inlined into one another.
if(NOT CMAKE_CXX_FLAGS MATCHES "-f(no-)?(pie|PIE|pic|PIC)( |$)")
  set(endscreen_shared_types SHARED_LIBRARY$<SEMICOLON>MODULE_LIBRARY)
  add_compile_options($<$<NOT:$<IN_LIST:$<TARGET_PROPERTY:TYPE>,${endscreen_shared_types}>>:-fPIE>)
endif()
if(NOT CMAKE_EXE_LINKER_FLAGS MATCHES "-(no-)?pie( |$)")
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-pie>)
endif()
foreach(keyword relro now)
  if(NOT CMAKE_EXE_LINKER_FLAGS MATCHES "-z,?${keyword}")
    add_link_options(LINKER:-z,${keyword})
  endif()
endforeach()

set(CMAKE_REQUIRED_FLAGS -fPIE)
set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
check_cxx_source_compiles("int main() { return 0; }" ENDSCREEN_HAS_STATIC_PIE)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
if(ENDSCREEN_HAS_STATIC_PIE)
  set(ENDSCREEN_STATIC_LINK_OPTIONS -static-pie)
endif()
