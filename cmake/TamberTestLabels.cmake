# Runs inside ctest, after the tests discovered by gtest_discover_tests are known.
# Cases whose name contains Slow or Crash keep their layer label and also get "slow", so that
# `ctest -LE slow` gives a quick run. gtest_discover_tests cannot pass a two-item label itself.
foreach(list IN LISTS TAMBER_TEST_LISTS)
    string(REGEX REPLACE "^tamber_(.*)_tests_TESTS$" "\\1" layer "${list}")
    foreach(test IN LISTS ${list})
        if(test MATCHES "Slow|Crash")
            set_tests_properties("${test}" PROPERTIES LABELS "${layer};slow")
        endif()
    endforeach()
endforeach()
