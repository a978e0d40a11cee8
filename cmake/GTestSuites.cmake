# Read by CTest for a test program of a sanitizer build (mivo_add_gtest): lists the program's tests and adds one
# CTest test per GoogleTest suite, named "<suite>.*" after the filter it runs. Under the sanitizers a process costs
# a good part of a second before its first test, and a GL suite's process its context and QML engine again: one per
# suite runs every case still, a few hundred processes fewer. Set by the caller: mivo_program, mivo_name,
# mivo_working_directory, mivo_labels, mivo_environment, mivo_environment_modification, mivo_timeout, mivo_lock,
# mivo_processors, mivo_split_suites, the suites that get one CTest test per case instead, and mivo_launcher, a
# command the tests run under (empty for none). Sets mivo_listed_tests to the tests it added.
set(mivo_listed_tests)
if(NOT EXISTS "${mivo_program}")
  # As GoogleTest's discovery does: a test that fails, so that an unbuilt program is not taken for a passing one.
  add_test("${mivo_name}_NOT_BUILT" "${mivo_name}_NOT_BUILT")
  return()
endif()

execute_process(COMMAND "${mivo_program}" --gtest_list_tests
  WORKING_DIRECTORY "${mivo_working_directory}"
  TIMEOUT 60
  OUTPUT_VARIABLE listing
  ERROR_QUIET
  RESULT_VARIABLE listing_result)
if(NOT listing_result EQUAL 0)
  # Running the listing again as the test shows its output where the run's failures are read.
  add_test("${mivo_name}_NOT_LISTED" "${mivo_program}" --gtest_list_tests)
  return()
endif()

function(mivo_add_listed_test test filter)
  add_test("${test}" ${mivo_launcher} "${mivo_program}" "--gtest_filter=${filter}")
  set_tests_properties("${test}" PROPERTIES
    WORKING_DIRECTORY "${mivo_working_directory}"
    LABELS "${mivo_labels}"
    TIMEOUT "${mivo_timeout}"
    ENVIRONMENT_MODIFICATION "${mivo_environment_modification}")
  if(mivo_environment)
    set_tests_properties("${test}" PROPERTIES ENVIRONMENT "${mivo_environment}")
  endif()
  if(mivo_lock)
    set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK "${mivo_lock}")
  endif()
  if(mivo_processors)
    set_tests_properties("${test}" PROPERTIES PROCESSORS "${mivo_processors}")
  endif()
  # Without measured times (a fresh tree) CTest starts tests in the listed order, and the GL suites, most of a
  # sanitizer run, came last and ran on alone; they start first, the short ones fill in around them. Suites that
  # hold several processors go before them: CTest starts any test that fits the free processors, so such a suite
  # waits until the queue runs dry, and the program suites then ran one after another at the end.
  list(FIND mivo_labels gl gl_index)
  if(mivo_processors)
    set_tests_properties("${test}" PROPERTIES COST 2)
  elseif(gl_index GREATER -1)
    set_tests_properties("${test}" PROPERTIES COST 1)
  endif()
  set(mivo_listed_tests ${mivo_listed_tests} "${test}" PARENT_SCOPE)
endfunction()

# A suite is a line at the margin ending in a dot, with a typed or value-parameterised suite's comment after it;
# its tests are the indented lines that follow.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(split_suite)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( *#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    list(FIND mivo_split_suites "${suite}" split_index)
    if(split_index GREATER -1)
      set(split_suite "${suite}")
    else()
      set(split_suite)
      mivo_add_listed_test("${suite}.*" "${suite}.*")
    endif()
  elseif(split_suite AND line MATCHES "^  ([^ ]+)")
    mivo_add_listed_test("${split_suite}.${CMAKE_MATCH_1}" "${split_suite}.${CMAKE_MATCH_1}")
  endif()
endforeach()
