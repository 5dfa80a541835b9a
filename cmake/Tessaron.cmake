# Shared build settings: the one warnings target, sanitizers, and the helpers that make one library
# per source folder and one test executable per library.
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/Unity.cmake)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

add_library(tessaron_warnings INTERFACE)
target_compile_options(tessaron_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
if("$ENV{CI}" STREQUAL "true")
  target_compile_options(tessaron_warnings INTERFACE -Werror)
endif()
# GCC 12 optimising reports std::string's own inlined inserts and replaces as overlapping copies (a false
# alarm its next release no longer raises), and a std::optional's value read after its has-value check as
# maybe uninitialised: in an optimised build these two warn without stopping the build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(tessaron_warnings INTERFACE
    $<$<NOT:$<CONFIG:Debug>>:-Wno-error=restrict> $<$<NOT:$<CONFIG:Debug>>:-Wno-error=maybe-uninitialized>)
endif()

if(TESSARON_SANITIZE)
  add_compile_options(-fsanitize=${TESSARON_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${TESSARON_SANITIZE})
endif()

# Linking every test executable against the whole tree is a large part of a build: mold (or lld) links
# in a fraction of GNU ld's time.
find_program(TESSARON_MOLD mold)
find_program(TESSARON_LLD ld.lld)
if(TESSARON_MOLD)
  add_link_options(-fuse-ld=mold)
elseif(TESSARON_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# tessaron_library(<name> <folder> [LINK libs...] [PRIVATE_LINK libs...])
# Builds every .cpp under <folder> (relative to src/) into one static library. Headers are included
# from src/ ("platform/core/clock.h", "model/stack.h").
# EXTRA_FOLDERS adds further folders whose .cpp files join the same library (AppModel's operations
# live in several folders as member definitions of the one class).
# An engine folder may also hold AppModel's operations on it (app_model_*.cpp): WITHOUT_APP_MODEL leaves
# them out of the engine's library, and APP_MODEL_FROM names the engine folders whose app_model_*.cpp
# files join this library (tessaron_app).
function(tessaron_library name folder)
  cmake_parse_arguments(A "WITHOUT_APP_MODEL" "" "LINK;PRIVATE_LINK;EXTRA_FOLDERS;APP_MODEL_FROM" ${ARGN})
  set(srcs "")
  foreach(f IN ITEMS ${folder} ${A_EXTRA_FOLDERS})
    file(GLOB_RECURSE more CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${f}/*.cpp)
    list(APPEND srcs ${more})
  endforeach()
  if(A_WITHOUT_APP_MODEL)
    list(FILTER srcs EXCLUDE REGEX "/app_model_[^/]*\\.cpp$")
  endif()
  foreach(f IN ITEMS ${A_APP_MODEL_FROM})
    file(GLOB_RECURSE more CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${f}/app_model_*.cpp)
    list(APPEND srcs ${more})
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    tessaron_unity_apart(${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${A_LINK} PRIVATE tessaron_warnings ${A_PRIVATE_LINK})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${A_LINK})
  endif()
endfunction()

# tessaron_test(<name> <folder> LINK libs...)
# One GoogleTest executable from every .cpp under tests/<folder>, registered with CTest. EXCLUDE leaves
# out the files whose path matches a regular expression (a sub-folder with its own executable); ISOLATED
# runs each test in a process of its own.
function(tessaron_test name folder)
  cmake_parse_arguments(A "ISOLATED" "EXCLUDE" "LINK;LABELS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${A_EXCLUDE}")
  endif()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  tessaron_unity_apart(${srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${A_LINK} tessaron_testkit GTest::gtest GTest::gmock GTest::gtest_main tessaron_warnings)
  target_compile_definitions(${name} PRIVATE TESSARON_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/${folder}/data")
  # A position-independent executable of this size spends a third of its start relocating itself, and
  # each shard below is a process of its own: the test executables are linked at a fixed address.
  target_link_options(${name} PRIVATE -no-pie)

  # The tests of one executable run as a few shards, each a process taking its share of the tests in
  # turn (GoogleTest's own sharding), rather than as a process each: starting an executable (mapping
  # and relocating the whole program and registering it with the sanitizers) costs more than most
  # tests. About 25 tests a shard keep the cores busy; a shard prints only its failures. One test runs
  # with `tests/<name> --gtest_filter=Suite.Name`.
  set(count 0)
  foreach(src IN LISTS srcs)
    file(STRINGS ${src} found REGEX "^(TEST|TEST_F|TEST_P)\\(")
    list(LENGTH found n)
    math(EXPR count "${count} + ${n}")
  endforeach()
  math(EXPR shards "(${count} + 24) / 25")
  if(shards LESS 1)
    set(shards 1)
  endif()

  set(env "GTEST_TOTAL_SHARDS=${shards}" "GTEST_BRIEF=1")
  set(locks "")
  # Tests on the shared sound server or session bus hear and see each other's streams and players:
  # they take turns.
  if("audio" IN_LIST A_LABELS OR "dbus" IN_LIST A_LABELS)
    list(APPEND locks desktop_services)
  endif()
  # Likewise the clients of the JACK server list each other's ports.
  if("jack" IN_LIST A_LABELS)
    list(APPEND locks jack_server)
  endif()
  # And the windows on the test X server share one pointer and one focus: a window mapped or moved over
  # by another test's, or the pointer warped by it, would reach a test checking hover, the cursor or keys.
  if("x11" IN_LIST A_LABELS)
    list(APPEND locks x_display)
  endif()
  # LeakSanitizer's tracer crashes now and then while stopping the GL driver's threads at a GL test's exit,
  # after the test passed: the GL tests run without the leak check (AddressSanitizer still checks them).
  if("gl" IN_LIST A_LABELS)
    list(APPEND env "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
  endif()

  # A program whose tests each need a process of their own (they start private services that
  # process-wide connections would outlive) keeps one per test.
  if(A_ISOLATED)
    set(props TIMEOUT 300)
    if(A_LABELS)
      # The discovered tests take their properties as one flat list of names and values: two labels are
      # joined into one ("audio+gl"), and `ctest -L` matches part of a label all the same.
      string(REPLACE ";" "+" labels "${A_LABELS}")
      list(APPEND props LABELS "${labels}")
    endif()
    # The flat list holds one lock (a second would be read as a property's name).
    if(locks)
      list(GET locks 0 lock)
      list(APPEND props RESOURCE_LOCK ${lock})
    endif()
    list(FILTER env EXCLUDE REGEX "^GTEST_")
    if(env)
      list(APPEND props ENVIRONMENT "${env}")
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
    return()
  endif()

  math(EXPR last "${shards} - 1")
  foreach(i RANGE ${last})
    add_test(NAME ${name}.${i} COMMAND ${name})
    set_tests_properties(${name}.${i} PROPERTIES TIMEOUT 1200 ENVIRONMENT "${env};GTEST_SHARD_INDEX=${i}")
    if(A_LABELS)
      set_tests_properties(${name}.${i} PROPERTIES LABELS "${A_LABELS}")
    endif()
    if(locks)
      set_tests_properties(${name}.${i} PROPERTIES RESOURCE_LOCK "${locks}")
    endif()
  endforeach()
endfunction()

# tessaron_embedded_shaders(<name>)
# Embeds the .glsl files of the calling folder (a sub-folder of src/shaders/, kept apart because every
# top-level src/shaders/ file is a stage shader) into the library tessaron_<name>_shaders, as the table
# tessaron::<name>_shaders::detail::kEmbedded that the folder's <name>_shaders.cpp looks programs up in.
# The texts are read at configure time; editing one re-runs CMake.
function(tessaron_embedded_shaders name)
  file(GLOB glsl CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.glsl)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${glsl})
  set(entries "")
  foreach(f IN LISTS glsl)
    get_filename_component(shader "${f}" NAME_WE)
    file(READ "${f}" text)
    string(APPEND entries "    {\"${shader}\", R\"__glsl__(${text})__glsl__\"},\n")
  endforeach()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name}_shader_sources.cpp)
  file(CONFIGURE OUTPUT ${out} CONTENT "// Generated at configure time from src/shaders/${name}/*.glsl. Do not edit.
#include <string_view>
#include <utility>

namespace tessaron::${name}_shaders::detail {
extern const std::pair<std::string_view, std::string_view> kEmbedded[];
extern const int kEmbeddedCount;
const std::pair<std::string_view, std::string_view> kEmbedded[] = {
@entries@    {\"\", \"\"},
};
const int kEmbeddedCount = static_cast<int>(sizeof(kEmbedded) / sizeof(kEmbedded[0])) - 1;
}  // namespace tessaron::${name}_shaders::detail
" @ONLY)
  add_library(tessaron_${name}_shaders STATIC ${out} ${CMAKE_CURRENT_SOURCE_DIR}/${name}_shaders.cpp)
  target_include_directories(tessaron_${name}_shaders PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(tessaron_${name}_shaders PRIVATE tessaron_warnings)
endfunction()
