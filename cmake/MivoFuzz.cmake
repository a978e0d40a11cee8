# The fuzz tree, included by the top CMakeLists.txt with MIVO_FUZZ on. Shared, Core and the picture plug-in are
# compiled with coverage for libFuzzer's guidance and with AddressSanitizer and UBSan; each reader's fuzz/ folder adds
# its targets and the program that writes their seeds at build time. Host tools (the colour profiles) stay
# uninstrumented.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "The fuzz targets need libFuzzer: configure with -DCMAKE_CXX_COMPILER=clang++-14")
endif()

include(cmake/MivoTargets.cmake)

# A failed assertion is a finding too.
foreach(config RELEASE RELWITHDEBINFO MINSIZEREL)
  string(REGEX REPLACE "(^| )-DNDEBUG( |$)" " " CMAKE_CXX_FLAGS_${config} "${CMAKE_CXX_FLAGS_${config}}")
endforeach()
add_compile_definitions(QT_FORCE_ASSERTS MIVO_FUZZING)

set(MIVO_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)

# mivo_fuzz_instrument(<target>...): sanitizers and coverage on the targets' code, sanitizers on whatever links them.
function(mivo_fuzz_instrument)
  foreach(target ${ARGN})
    target_compile_options(${target} PRIVATE ${MIVO_FUZZ_SANITIZERS} -fsanitize=fuzzer-no-link)
    target_link_options(${target} PUBLIC ${MIVO_FUZZ_SANITIZERS})
  endforeach()
endfunction()

# mivo_add_fuzzer(<name> SOURCES <file>... LIBRARIES <lib>...): one libFuzzer target.
function(mivo_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${MIVO_FUZZ_SANITIZERS} -fsanitize=fuzzer -Werror)
  target_link_options(${name} PRIVATE ${MIVO_FUZZ_SANITIZERS} -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
endfunction()

# mivo_add_fuzz_seeds(<name> SOURCES <file>... LIBRARIES <lib>... FOLDERS <folder>...): a program, run by the build,
# that writes the seeds of its fuzz/ folder's targets into the tree's seeds/<folder>s, which are emptied first so that
# a seed the program no longer writes is gone too. It runs instrumented too, so a writer's own fault shows at build
# time; not its leaks at exit, which are Qt's platform and font caches (the targets look for leaks input by input).
function(mivo_add_fuzz_seeds name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;FOLDERS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${MIVO_FUZZ_SANITIZERS} -Werror)
  target_link_options(${name} PRIVATE ${MIVO_FUZZ_SANITIZERS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
  list(TRANSFORM ARG_FOLDERS PREPEND ${CMAKE_BINARY_DIR}/seeds/)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}.written)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${ARG_FOLDERS}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
      ASAN_OPTIONS=detect_leaks=0
      $<TARGET_FILE:${name}> ${CMAKE_BINARY_DIR}/seeds
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${name}
    COMMENT "Writing the seeds of ${name}")
  add_custom_target(${name}_run ALL DEPENDS ${stamp})
endfunction()

add_subdirectory(shared)
# Before Core, which embeds the decal handles it draws; a host tool, uninstrumented.
add_subdirectory(tools/ui_pictures)
add_subdirectory(core)
# The plug-in file lands beside the targets, where the application of the Core targets loads it as the program
# does, so the pictures in documents are decoded while fuzzing. Before the plug-in, which embeds the profiles.
add_subdirectory(tools/icc_profiles)
add_subdirectory(plugins/pixlode)
mivo_fuzz_instrument(Shared CoreObjects PixlodeObjects)
# Relative to the tree's top folder, where Ninja runs every compile (tools/fuzz.sh): the compiler cache would miss each
# of the plug-in's objects in a fresh clone with the clone's path in their flags.
file(RELATIVE_PATH MIVO_FUZZ_COVERAGE_IGNORELIST ${CMAKE_BINARY_DIR}
  ${PROJECT_SOURCE_DIR}/cmake/fuzz-coverage-ignorelist.txt)
target_compile_options(PixlodeObjects PRIVATE -fsanitize-coverage-ignorelist=${MIVO_FUZZ_COVERAGE_IGNORELIST})
# The fuzz targets link Core's objects; the library made of them is not needed.
set_target_properties(Core PROPERTIES EXCLUDE_FROM_ALL ON)

add_subdirectory(shared/fuzz)
add_subdirectory(core/app/scenefile/fuzz)
add_subdirectory(core/materials/fuzz)
add_subdirectory(plugins/pixlode/fuzz)
add_subdirectory(app/mcp/fuzz)
