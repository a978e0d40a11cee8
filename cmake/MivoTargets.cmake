# Helpers shared by the deliverables' CMakeLists.

find_package(GTest REQUIRED)
include(GoogleTest)

# mivo_precompile_qt(<target> <header>...): precompiled Qt headers keep the build fast as the code grows.
function(mivo_precompile_qt target)
  target_precompile_headers(${target} PRIVATE ${ARGN})
endfunction()

# mivo_optimize_test_code(<target>): test bodies are compiled for debugging, not speed. At -O2 most of a test
# file's compile time goes to optimizing gtest's macro expansions; the code under test keeps the build type's
# flags. The later -O wins, and the precompiled headers take the same level.
function(mivo_optimize_test_code target)
  target_compile_options(${target} PRIVATE -Og)
endfunction()

# Every test process points its user folders at a new temporary home, where Mesa would keep the shaders it compiles:
# one cache in the build tree spares each GL test, and the programs it starts, compiling them again (about half of a
# GL test's time on llvmpipe). A modification, not a value, so that a test's own environment stays as it is.
set(MIVO_TEST_SHADER_CACHE "MESA_SHADER_CACHE_DIR=set:${CMAKE_BINARY_DIR}/test-shader-cache")

# mivo_path_definitions(<target> DEFINITIONS <NAME="path">...)
# Paths of the clone the target's tests read, each an `extern const char NAME[]` in a file the build writes for the
# target, which the files that read them declare. On a command line or in a header they would make the compiler cache
# miss each file that sees them in every fresh clone (a quarter of a warm build); this file compiles in no time.
function(mivo_path_definitions target)
  cmake_parse_arguments(ARG "" "" "DEFINITIONS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "mivo_path_definitions: unexpected ${ARG_UNPARSED_ARGUMENTS} (the files that read a path "
      "declare it `extern const char NAME[];`)")
  endif()
  set(content "// Written by the build (mivo_path_definitions): the paths of this clone.\n")
  foreach(definition ${ARG_DEFINITIONS})
    string(REGEX MATCH "^([A-Za-z_][A-Za-z0-9_]*)=(.*)$" matched "${definition}")
    if(NOT matched)
      message(FATAL_ERROR "mivo_path_definitions: ${definition} is not NAME=\"path\"")
    endif()
    string(APPEND content "extern const char ${CMAKE_MATCH_1}[];\nconst char ${CMAKE_MATCH_1}[] = ${CMAKE_MATCH_2};\n")
  endforeach()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_paths.cpp)
  file(GENERATE OUTPUT ${source} CONTENT "${content}")
  set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES
    GENERATED ON SKIP_AUTOGEN ON SKIP_PRECOMPILE_HEADERS ON)
  target_sources(${target} PRIVATE ${source})
endfunction()

# Suites whose cases take a minute or more each under ThreadSanitizer: they run one process per case, so that they
# spread over the cores instead of one process running on minutes after the rest of the suite has ended.
set(MIVO_SANITIZER_SPLIT_SUITES WebExporterTest SceneFileTest SceneFileNoteTest)

# mivo_add_gtest(<name> LABELS <label>... SOURCES <file>... LIBRARIES <lib>... [ENVIRONMENT <VAR=value>...]
#                [OWN_DISPLAY] [TIMEOUT <seconds>])
# One GoogleTest program, registered with CTest suite by suite (but for the suites above, case by case).
# OWN_DISPLAY runs each test on an X server of its own (tools/own-display.sh), for windows that must keep the
# keyboard while other tests' windows come and go. TIMEOUT bounds each suite of the plain build (900 s unless
# given).
function(mivo_add_gtest name)
  cmake_parse_arguments(ARG "OWN_DISPLAY" "RESOURCE_LOCK;PROCESSORS;TIMEOUT" "LABELS;SOURCES;LIBRARIES;ENVIRONMENT"
    ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 900)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set(launcher)
  if(ARG_OWN_DISPLAY)
    set(launcher ${PROJECT_SOURCE_DIR}/tools/own-display.sh)
    # Test discovery runs the tests through the program's emulator.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${launcher})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gmock)
  mivo_optimize_test_code(${name})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  # Listed when CTest runs, not after each link: the build then needs no display, and a sanitizer build no
  # leak suppressions. RESOURCE_LOCK keeps the program's tests from running beside each other, for what they share
  # beyond their process (the display's clipboard); PROCESSORS are the processors a test holds of CTest's -j, for
  # tests whose timing suffers when the machine is full.
  # One CTest test per suite (cmake/GTestSuites.cmake), listed when CTest runs as above: a process costs a good part
  # of a second before its first test, a GL suite's its context and QML engine again, and one per suite runs every
  # case still, some fifteen hundred processes fewer. The sanitizers slow a test several times over, and the GL
  # tests under them unwind every allocation fully: a suite gets half an hour there, the plain build's at least a
  # quarter of an hour.
  set(suite_timeout 1800)
  if(NOT (MIVO_SANITIZE OR MIVO_SANITIZE_THREAD))
    set(suite_timeout ${ARG_TIMEOUT})
  endif()
  set(content
    "set(mivo_program [==[$<TARGET_FILE:${name}>]==])
set(mivo_name ${name})
set(mivo_working_directory [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(mivo_labels [==[${ARG_LABELS}]==])
set(mivo_environment [==[${ARG_ENVIRONMENT}]==])
set(mivo_environment_modification [==[${MIVO_TEST_SHADER_CACHE}]==])
set(mivo_timeout ${suite_timeout})
set(mivo_lock [==[${ARG_RESOURCE_LOCK}]==])
set(mivo_processors [==[${ARG_PROCESSORS}]==])
set(mivo_split_suites [==[${MIVO_SANITIZER_SPLIT_SUITES}]==])
set(mivo_launcher [==[${launcher}]==])
include(${PROJECT_SOURCE_DIR}/cmake/GTestSuites.cmake)
")
  # Under AddressSanitizer the suites whose surfaces make Mesa choose a configuration unwind every allocation
  # fully (cmake/FullUnwindTests.cmake).
  if(MIVO_SANITIZE AND "gl" IN_LIST ARG_LABELS)
    string(APPEND content "include(${PROJECT_SOURCE_DIR}/cmake/FullUnwindTests.cmake)\n")
  endif()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  file(GENERATE OUTPUT ${script} CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# mivo_precompile_test_headers(<target> [REUSE_FROM <target>])
# The headers nearly every test includes, precompiled for the target or taken from one with the same flags.
function(mivo_precompile_test_headers target)
  cmake_parse_arguments(ARG "" "REUSE_FROM" "" ${ARGN})
  if(ARG_REUSE_FROM)
    target_precompile_headers(${target} REUSE_FROM ${ARG_REUSE_FROM})
  else()
    target_precompile_headers(${target} PRIVATE
      <gtest/gtest.h> <QObject> <QString> <QVariant> <QVector> <QDir> <QFile> <QTemporaryDir> <QSignalSpy>
      <glm/glm.hpp> <glm/gtc/matrix_transform.hpp> <cmath> <functional> <limits> <memory> <string> <vector>)
  endif()
endfunction()

# mivo_add_benchmark(<name> SOURCES <file>... LIBRARIES <lib>...)
# One Google Benchmark program; built with everything else and run by hand for its figures. CTest runs its smoke
# case once (label bench, see bench/SmokeRun.h), so a benchmark that no longer works fails the suite.
function(mivo_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} benchmark::benchmark)
  if(BUILD_TESTING)
    add_test(NAME bench.${name} COMMAND ${name})
    set_tests_properties(bench.${name} PROPERTIES LABELS bench ENVIRONMENT MIVO_BENCH_SMOKE=1 TIMEOUT 120)
  endif()
endfunction()

# mivo_add_core_gtest(<name> SOURCES <file>... [LIBRARIES <lib>...] [LABELS <label>...])
# A test program of a Core subsystem: links Core's objects directly and the common test main, which
# isolates HOME, XDG_* and TMPDIR and selects the offscreen platform.
function(mivo_add_core_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;LABELS" ${ARGN})
  if(NOT TARGET CoreTestMain)
    # The test main, child processes and the scene's test doubles (document, material, nodes, log capture),
    # which tests of every Core folder use.
    file(GLOB CORE_TEST_SUPPORT CONFIGURE_DEPENDS
      ${PROJECT_SOURCE_DIR}/core/app/tests/support/*.cpp ${PROJECT_SOURCE_DIR}/core/app/tests/support/*.h
      ${PROJECT_SOURCE_DIR}/core/scene/tests/support/*.cpp ${PROJECT_SOURCE_DIR}/core/scene/tests/support/*.h)
    add_library(CoreTestMain STATIC ${CORE_TEST_SUPPORT})
    target_link_libraries(CoreTestMain PUBLIC CoreObjects GTest::gtest Qt5::Test)
    mivo_optimize_test_code(CoreTestMain)
    # The shared test helpers (readable Qt values, small scene objects) serve every Core test too.
    target_include_directories(CoreTestMain PUBLIC
      ${PROJECT_SOURCE_DIR}/shared/tests ${PROJECT_SOURCE_DIR}/core/app/tests/support
      ${PROJECT_SOURCE_DIR}/core/scene/tests/support)
    # Built with the flags of every Core test program, so they all take its precompiled headers.
    mivo_precompile_test_headers(CoreTestMain)
  endif()
  mivo_add_gtest(${name} SOURCES ${ARG_SOURCES} LIBRARIES CoreTestMain CoreObjects Qt5::Test ${ARG_LIBRARIES} LABELS ${ARG_LABELS})
  mivo_precompile_test_headers(${name} REUSE_FROM CoreTestMain)
endfunction()
