# Compiler and layout settings shared by every target of the project.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
endif()

# The relocatable bundle tree: the engine's bundle holds the shared libraries, the engine's
# plug-ins and resources; the editor's bundle lies in the engine bundle's Contents/MacOS.
set(QOVA_BUNDLE_DIR "${CMAKE_BINARY_DIR}/Qova.app")
set(QOVA_BUNDLE_CONTENTS "${QOVA_BUNDLE_DIR}/Contents")
set(QOVA_FRAMEWORKS_DIR "${QOVA_BUNDLE_CONTENTS}/Frameworks")
set(QOVA_ENGINE_PLUGINS_DIR "${QOVA_BUNDLE_CONTENTS}/PlugIns")
set(QOVA_RESOURCES_DIR "${QOVA_BUNDLE_CONTENTS}/Resources")
set(QOVA_EXECUTABLE_DIR "${QOVA_BUNDLE_CONTENTS}/MacOS")
set(QOVA_EDITOR_BUNDLE_DIR "${QOVA_EXECUTABLE_DIR}/Qova Editor.app")
set(QOVA_EDITOR_PLUGINS_DIR "${QOVA_EDITOR_BUNDLE_DIR}/Contents/PlugIns")

# ccache, where a developer has it, shares compiled objects between build folders.
find_program(QOVA_CCACHE ccache)
if(QOVA_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER ${QOVA_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${QOVA_CCACHE})
endif()

# The linker: mold where it is installed, else lld; either links several times faster than the
# default one and takes a fraction of its processor time. mold works in the foreground
# (--no-fork), so that its time counts in the build's own. QOVA_LINKER=bfd keeps the default.
set(QOVA_LINKER "" CACHE STRING "Linker for -fuse-ld (mold, lld, bfd); empty: mold, else lld, where installed")
set(qova_linker "${QOVA_LINKER}")
if(NOT qova_linker)
  find_program(QOVA_LD_MOLD ld.mold)
  find_program(QOVA_LD_LLD ld.lld)
  if(QOVA_LD_MOLD)
    set(qova_linker mold)
  elseif(QOVA_LD_LLD)
    set(qova_linker lld)
  endif()
endif()
if(qova_linker AND NOT qova_linker STREQUAL "bfd")
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=${qova_linker}" QOVA_LINKER_${qova_linker}_WORKS)
  if(QOVA_LINKER_${qova_linker}_WORKS)
    add_link_options(-fuse-ld=${qova_linker})
    if(qova_linker STREQUAL "mold")
      add_link_options(LINKER:--no-fork)
    endif()
  elseif(QOVA_LINKER)
    message(FATAL_ERROR "QOVA_LINKER: the compiler cannot link with -fuse-ld=${QOVA_LINKER}")
  endif()
endif()

option(QOVA_PRECOMPILE_HEADERS "Precompile the Qt, standard and test-framework headers most sources include" ON)

add_library(qova_settings INTERFACE)
# -pthread everywhere (as GLib's flags bring it to some targets anyway) keeps every target's macros
# alike, so that all of them can take the precompiled headers.
target_compile_options(qova_settings INTERFACE -Wall -Wextra -pthread)
target_link_options(qova_settings INTERFACE -pthread)
target_compile_definitions(qova_settings INTERFACE QT_NO_KEYWORDS)

# QOVA_SANITIZE: the compiler's sanitizers for the whole build, programs, plug-ins, test programs
# and helpers alike, as a comma-separated list ("address,undefined", "thread"). The suite then
# runs under them as it is: an error of either aborts the program that has it, and a leak at
# exit fails it.
# Shared libraries and plug-ins reach the host only through what they link.
set(QOVA_NO_UNDEFINED_FLAG "-Wl,--no-undefined")
set(QOVA_SANITIZE "" CACHE STRING "Sanitizers to build with, comma-separated (address,undefined)")
if(QOVA_SANITIZE)
  string(REPLACE "," ";" qova_sanitizers "${QOVA_SANITIZE}")
  foreach(sanitizer ${qova_sanitizers})
    if(NOT sanitizer MATCHES "^(address|undefined|leak|thread)$")
      message(FATAL_ERROR "QOVA_SANITIZE: unknown sanitizer \"${sanitizer}\" (address, undefined, leak, thread)")
    endif()
  endforeach()
  add_compile_options(-fsanitize=${QOVA_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${QOVA_SANITIZE})
  if("thread" IN_LIST qova_sanitizers AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # GCC's thread sanitizer is the one to use: clang 14's runtime (Debian 12) aborts in the
    # first QProcess start ("CHECK failed: tsan_rtl.cpp:234"), as Qt starts children with a
    # vfork-like clone() that runtime mishandles, so no test that starts a program runs there.
    # Built with clang all the same, its runtime lives in the programs only, so the shared
    # libraries and plug-ins keep references to it that --no-undefined would refuse, and clang
    # refuses to share one precompiled header between targets of different symbol visibility.
    message(WARNING "QOVA_SANITIZE=thread with clang: its runtime aborts in tests that start a program; "
      "configure with GCC (scripts/build.sh does)")
    set(QOVA_PRECOMPILE_HEADERS OFF CACHE BOOL "" FORCE)
    set(QOVA_NO_UNDEFINED_FLAG "")
  endif()
  if("undefined" IN_LIST qova_sanitizers)
    # Recoverable: nonnull-attribute only, so that tests/sanitizers/undefined.supp can pass over
    # one check inside Qt's own headers (a reported one still fails the test through halt_on_error).
    add_compile_options(-fno-sanitize-recover=undefined -fsanitize-recover=nonnull-attribute)
  endif()
endif()

# The test programs' own sources: less optimisation and line tables only (enough for a failure's
# backtrace with file and line), which roughly halves their compile and link time. The code they
# test is compiled as it ships.
add_library(qova_test_flags INTERFACE)
target_compile_options(qova_test_flags INTERFACE $<$<CONFIG:RelWithDebInfo>:-Og -g1>)
