# Shared helpers for the project's targets: warnings, sanitizers and test registration.

set(PALLAMORE_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)

add_library(pallamore_options INTERFACE)
target_include_directories(pallamore_options INTERFACE ${PALLAMORE_ROOT})
target_compile_options(pallamore_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Woverloaded-virtual -Wconversion -Wsign-conversion -Wnull-dereference -Wdouble-promotion
  -Wimplicit-fallthrough)
if(PALLAMORE_WERROR)
  target_compile_options(pallamore_options INTERFACE -Werror)
endif()
# Every source is compiled for threads (-pthread, as the thread, SDL and Asio libraries ask), so
# all see the system headers alike and share one precompiled header.
target_compile_options(pallamore_options INTERFACE -pthread)
target_link_libraries(pallamore_options INTERFACE Threads::Threads)

# LLVM's linker where it is installed: it links a sanitized test program several times faster
# than the default one (a build tree links over a hundred of them).
find_program(PALLAMORE_LLD ld.lld)
if(PALLAMORE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

if(PALLAMORE_SANITIZE)
  add_compile_options(-fsanitize=${PALLAMORE_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${PALLAMORE_SANITIZE})
  # Every sanitized test executable links most of the game with its debug information: compressed
  # (objects, archives and executables), a test tree takes far less disk, and the sanitizers'
  # reports and the debugger still read it.
  add_compile_options(-gz)
  add_link_options(-gz)
endif()

# pallamore_precompile(TARGET [TESTS]): TARGET's sources start from the precompiled outside headers
# (cmake/precompiled/: the standard library, the JSON library and, with TESTS, GoogleTest), built
# once per build tree, when PALLAMORE_PRECOMPILED_HEADERS is on. Parsing them took about half of
# the time of a typical source. Macros a target defines do not reach these headers, so every
# target of a tree shares one build of them.
function(pallamore_precompile target)
  cmake_parse_arguments(ARG "TESTS" "" "" ${ARGN})
  if(NOT PALLAMORE_PRECOMPILED_HEADERS)
    return()
  endif()
  set(owner pallamore_precompiled)
  set(header ${PALLAMORE_ROOT}/cmake/precompiled/common.hpp)
  if(ARG_TESTS)
    set(owner pallamore_precompiled_tests)
    set(header ${PALLAMORE_ROOT}/cmake/precompiled/tests.hpp)
  endif()
  if(NOT TARGET ${owner})
    add_library(${owner} OBJECT ${PALLAMORE_ROOT}/cmake/precompiled/empty.cpp)
    target_link_libraries(${owner} PRIVATE pallamore_options)
    if(ARG_TESTS)
      target_link_libraries(${owner} PRIVATE GTest::gtest GTest::gmock)
    endif()
    target_precompile_headers(${owner} PRIVATE ${header})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${owner})
  # ccache caches a source built on a precompiled header only when the preprocessor marks where
  # it is read (and with sloppiness pch_defines,time_macros, set by tools/test.sh).
  target_compile_options(${target} PRIVATE -fpch-preprocess)
endfunction()

# pallamore_drop_feature_macros(IMPORTED_TARGET): removes the C library feature macros a
# pkg-config file asks for (-D_REENTRANT, -D_DEFAULT_SOURCE, -D_XOPEN_SOURCE=600,
# -D_FILE_OFFSET_BITS=64): g++ defines _GNU_SOURCE, which turns on all of them, -pthread comes
# with every target, and file offsets are 64-bit on every target we build for. Without them every
# source sees the system headers alike, so one precompiled header serves them all.
function(pallamore_drop_feature_macros target)
  get_target_property(options ${target} INTERFACE_COMPILE_OPTIONS)
  if(options)
    list(FILTER options EXCLUDE REGEX "^-D_(REENTRANT|DEFAULT_SOURCE|XOPEN_SOURCE|FILE_OFFSET_BITS)(=.*)?$")
    set_property(TARGET ${target} PROPERTY INTERFACE_COMPILE_OPTIONS "${options}")
  endif()
endfunction()

# pallamore_runtime_depends(TARGET [ASSETS] [PROGRAMS programs...]): what TARGET needs only when it
# runs: the game's built-in assets (target game_assets) and programs it starts. TARGET's link
# waits for them, and is redone when they change; a library passes them on to what links it. Its
# sources compile without waiting (add_dependencies would hold them back), so a cold build
# compiles the tests while the assets are drawn and the programs are linked.
function(pallamore_runtime_depends target)
  cmake_parse_arguments(ARG "ASSETS" "" "PROGRAMS" ${ARGN})
  set(files "")
  if(ARG_ASSETS)
    get_property(stamp GLOBAL PROPERTY PALLAMORE_ASSETS_STAMP)
    list(APPEND files ${stamp})
  endif()
  foreach(program ${ARG_PROGRAMS})
    list(APPEND files $<TARGET_FILE:${program}>)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${files})
  else()
    set_property(TARGET ${target} APPEND PROPERTY INTERFACE_LINK_DEPENDS ${files})
  endif()
endfunction()

# pallamore_library(NAME SOURCES... [DEPS libs...] [PRIVATE_DEPS libs...])
# A layer library with the project's warnings; sources may be empty while a layer is being built.
# DEPS are re-exported (the library's headers include theirs); PRIVATE_DEPS are used by the
# sources only (their headers stay out of the library's own).
function(pallamore_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC pallamore_options ${ARG_DEPS})
  pallamore_precompile(${name})
  if(ARG_PRIVATE_DEPS)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_DEPS})
  endif()
endfunction()

# pallamore_test(NAME SOURCES... [DEPS libs...] [THREADS])
# A GoogleTest executable registered with ctest. THREADS marks a test that exercises threads: it is
# also built and run under ThreadSanitizer by the 'tsan' preset (target 'threaded_tests', ctest
# label 'threads'). Every test links the test environment (SDL dummy drivers, PALLAMORE_SOURCE_DIR,
# PALLAMORE_ASSETS_DIR) and is built after the generated assets.
function(pallamore_test name)
  cmake_parse_arguments(ARG "THREADS" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE pallamore_options pallamore_test_environment
                        GTest::gtest GTest::gmock GTest::gtest_main ${ARG_DEPS})
  pallamore_precompile(${name} TESTS)
  pallamore_runtime_depends(${name} ASSETS)
  set(label unit)
  if(ARG_THREADS)
    set(label threads)
    set_property(GLOBAL APPEND PROPERTY PALLAMORE_THREADED_TESTS ${name})
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${PALLAMORE_ROOT}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${label})
endfunction()

# pallamore_screen_test_dirs(TARGET): the folders the headless screen fixture
# (tests/interface/menus/screen_fixture.cpp), or a test that starts the game itself, reads and
# writes: the generated assets, the game's resources, and TARGET's binary folder.
function(pallamore_screen_test_dirs target)
  get_property(assets_dir GLOBAL PROPERTY PALLAMORE_ASSETS_DIR)
  target_compile_definitions(${target} PRIVATE
    PALLAMORE_SCREENS_ASSETS_DIR="${assets_dir}"
    PALLAMORE_SCREENS_RESOURCES_DIR="${PALLAMORE_ROOT}/resources"
    PALLAMORE_SCREENS_OUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
endfunction()

# pallamore_add_subdirs(): adds every direct sub-folder of the current folder that has a
# CMakeLists.txt, in name order. Layers with several owners (engine/, core/, tests/) use it so
# that each part keeps its own list.
function(pallamore_add_subdirs)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# pallamore_layer(NAME): an interface library that gathers the part libraries NAME_<part> that
# the folders below declared, so that the next layer links one name.
function(pallamore_layer name)
  add_library(${name} INTERFACE)
  get_property(parts DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    if(TARGET ${name}_${child})
      target_link_libraries(${name} INTERFACE ${name}_${child})
    endif()
  endforeach()
endfunction()

# pallamore_fuzz(NAME SOURCES... [DEPS libs...])
# A libFuzzer target, built by the 'fuzz' preset only (clang; every library of that preset carries
# the fuzzer's coverage instrumentation and the sanitizers). tools/fuzz.sh runs every target named
# fuzz_<x> on the seed corpus tests/fuzz/corpus/<x>/ when that folder exists.
function(pallamore_fuzz name)
  if(NOT PALLAMORE_BUILD_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE pallamore_options ${ARG_DEPS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzz_targets ${name})
endfunction()

# pallamore_asio_sources(TARGET): Boost.Asio under ThreadSanitizer and in optimised builds - its
# fences are not understood by ThreadSanitizer, and the optimiser flags null dereferences inside
# its scheduler that cannot happen; neither warning is about our code. Set on the target's
# sources, whose options come after the project's warnings on the command line.
function(pallamore_asio_sources target)
  if(PALLAMORE_SANITIZE MATCHES "thread")
    set(asio_options -Wno-tsan -Wno-null-dereference)
  elseif(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    set(asio_options -Wno-null-dereference)
  else()
    return()
  endif()
  get_target_property(asio_sources ${target} SOURCES)
  set_source_files_properties(${asio_sources} TARGET_DIRECTORY ${target} PROPERTIES
                              COMPILE_OPTIONS "${asio_options}")
endfunction()
