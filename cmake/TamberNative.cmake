# Native host: the tamber program, the test executables and the benchmarks.

set(_tamber_main "${CMAKE_SOURCE_DIR}/app/native/main.cpp")
if(EXISTS "${_tamber_main}")
    add_executable(tamber "${_tamber_main}")
    target_link_libraries(tamber PRIVATE tamber_app)
    tamber_define_source_dir(tamber)
    set_target_properties(tamber PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${TAMBER_BIN_DIR}")
endif()

if(TAMBER_BUILD_TESTS)
    enable_testing()
    find_package(GTest REQUIRED)
    include(GoogleTest)

    # Shared fixtures of the game-level tests (tests/support), linked into the upper layers' tests.
    file(GLOB _tamber_support_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/support/*.cpp")
    if(_tamber_support_sources AND TARGET tamber_game)
        add_library(tamber_test_support STATIC ${_tamber_support_sources})
        target_link_libraries(tamber_test_support PUBLIC tamber_game GTest::gtest)
        tamber_define_source_dir(tamber_test_support)
    endif()

    foreach(layer IN ITEMS engine platform store game sdk app)
        set(dir "${CMAKE_SOURCE_DIR}/tests/${layer}")
        tamber_glob_sources(rel "${dir}")
        # A source built for both hosts is tested natively, wherever its folder puts it.
        get_property(both GLOBAL PROPERTY TAMBER_BOTH_HOSTS_${layer})
        foreach(source IN LISTS both)
            string(REGEX REPLACE "\\.cpp$" "Test.cpp" test "${source}")
            if(EXISTS "${dir}/${test}" AND NOT test IN_LIST rel)
                list(APPEND rel "${test}")
            endif()
        endforeach()
        if(NOT rel)
            continue()
        endif()
        list(TRANSFORM rel PREPEND "${dir}/")

        set(target tamber_${layer}_tests)
        add_executable(${target} ${rel})
        target_link_libraries(${target} PRIVATE tamber_${layer} GTest::gmock GTest::gtest_main)
        tamber_define_source_dir(${target})
        if(TARGET tamber_test_support AND layer MATCHES "^(game|sdk|app)$")
            target_link_libraries(${target} PRIVATE tamber_test_support)
        endif()
        if(layer STREQUAL "platform")
            # The MD5 digest is cross-checked against OpenSSL.
            find_package(OpenSSL REQUIRED COMPONENTS Crypto)
            target_link_libraries(${target} PRIVATE OpenSSL::Crypto)
        endif()

        gtest_discover_tests(${target}
            WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
            DISCOVERY_MODE PRE_TEST
            DISCOVERY_TIMEOUT 60
            TEST_LIST ${target}_TESTS
            PROPERTIES LABELS ${layer})
        list(APPEND _tamber_test_lists ${target}_TESTS)
    endforeach()

    # --- crash test of the preference store -----------------------------------------------
    # PlayerPrefsProCrashTest forks children that autosave the game record through SaveManager,
    # so the store's test executable also links the game layer.
    if(TARGET tamber_store_tests)
        target_link_libraries(tamber_store_tests PRIVATE tamber_game)
    endif()
    # --- end of the crash test block ------------------------------------------------------

    # --- the sweep script on a local Dask cluster of two workers --------------------------
    # Debian's Python, where python3-distributed is installed (scripts/deps.sh).
    if(TARGET tamber)
        add_test(NAME SweepScript.TwoWorkersWriteWhatOneRunWrites
            COMMAND /usr/bin/python3 "${CMAKE_SOURCE_DIR}/scripts/tests/test_sweep.py" "$<TARGET_FILE:tamber>")
        set_tests_properties(SweepScript.TwoWorkersWriteWhatOneRunWrites PROPERTIES LABELS scripts TIMEOUT 900)
    endif()

    # --- the game/ folders read as layers: a new include loop between them fails ----------
    add_test(NAME FolderLoops.NoLoopBetweenGameFolders
        COMMAND /usr/bin/python3 "${CMAKE_SOURCE_DIR}/scripts/check_folder_loops.py" "${CMAKE_SOURCE_DIR}")
    set_tests_properties(FolderLoops.NoLoopBetweenGameFolders PROPERTIES LABELS scripts)
    add_test(NAME FolderLoops.TheCheckCatchesLoopsOfAnyLengthAndStaleExplanations
        COMMAND /usr/bin/python3 "${CMAKE_SOURCE_DIR}/scripts/tests/test_check_folder_loops.py")
    set_tests_properties(FolderLoops.TheCheckCatchesLoopsOfAnyLengthAndStaleExplanations PROPERTIES LABELS scripts)

    # The packing of the assets the WebAssembly module embeds.
    add_test(NAME PackAssetsScript.BlanksGoValuesStay
        COMMAND /usr/bin/python3 "${CMAKE_SOURCE_DIR}/scripts/tests/test_pack_assets.py")
    set_tests_properties(PackAssetsScript.BlanksGoValuesStay PROPERTIES LABELS scripts)

    # ctest reads this after the discovered test lists: it adds the label "slow" (see TamberTestLabels.cmake).
    set(_labels_file "${CMAKE_BINARY_DIR}/TamberTestLabels.cmake")
    file(WRITE "${_labels_file}"
        "set(TAMBER_TEST_LISTS ${_tamber_test_lists})\ninclude(\"${CMAKE_SOURCE_DIR}/cmake/TamberTestLabels.cmake\")\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_labels_file}")
endif()

if(TAMBER_BUILD_BENCH)
    file(GLOB _tamber_bench_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/bench/*.cpp")
    if(_tamber_bench_sources)
        find_package(benchmark REQUIRED)
        add_executable(tamber_bench ${_tamber_bench_sources})
        target_link_libraries(tamber_bench PRIVATE tamber_app benchmark::benchmark_main)
        tamber_define_source_dir(tamber_bench)
    endif()
endif()
