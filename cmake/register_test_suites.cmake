# Registers one ctest test per GoogleTest suite of a test program, read from its own listing when
# ctest starts. A suite runs in one process: the sanitized program takes over a second to start,
# and starting it once per test would cost more than most tests themselves.
function(wombat_register_suites program timeout)
  if(NOT EXISTS "${program}")
    # A missing program is a failed test, not an empty suite list.
    add_test(test_program_not_built "${program}")
    return()
  endif()
  execute_process(COMMAND "${program}" --gtest_list_tests
                  OUTPUT_VARIABLE listing RESULT_VARIABLE result ERROR_VARIABLE errors TIMEOUT 120)
  if(NOT result EQUAL 0)
    add_test(test_program_listing_failed "${program}" --gtest_list_tests)
    return()
  endif()
  # Suite lines start in the first column ("Suite." or "Suite/0.  # TypeParam = ..."); test lines
  # are indented.
  string(REPLACE ";" "," listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.")
      set(suite "${CMAKE_MATCH_1}")
      add_test("${suite}" "${program}" "--gtest_filter=${suite}.*")
      set_tests_properties("${suite}" PROPERTIES TIMEOUT ${timeout})
    endif()
  endforeach()
endfunction()
