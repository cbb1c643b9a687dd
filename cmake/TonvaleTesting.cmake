# SPDX-License-Identifier: GPL-3.0-or-later
# Test registration. Each tests/<area>/ folder builds one GoogleTest executable
# (model tests, linked against tonvale_model only) and, for windows, QtTest
# executables linked against tonvale_ui. Every test carries the label of its
# area, so `ctest -L color` runs one area.
find_package(GTest REQUIRED)

set(TONVALE_TEST_ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen"
    "LC_ALL=C.UTF-8"
    "QT_LOGGING_RULES=tonvale2.debug=false"
    # Freed memory is overwritten: the Qt libraries are not instrumented,
    # and a use of a freed object inside them would otherwise read its old
    # bytes unnoticed.
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:max_free_fill_size=4096:free_fill_byte=255"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

# The holders of the test programs' precompiled headers: each compiles with
# the flags of a test program of its kind (TonvalePrecompiled.cmake). The
# window programs' holder leaves out Qt Test: its definitions
# (QT_TESTCASE_BUILDDIR, QT_TESTCASE_SOURCEDIR) differ from program to program,
# and GCC refuses a precompiled header made with another value of a definition.
file(WRITE ${CMAKE_BINARY_DIR}/tonvale_pch_holder.cpp "// Holder of a precompiled header.\n")
add_library(tonvale_model_test_pch OBJECT ${CMAKE_BINARY_DIR}/tonvale_pch_holder.cpp)
target_link_libraries(tonvale_model_test_pch PRIVATE tonvale_model tonvale_test_support tonvale_gtest_main
    GTest::gmock)
tonvale_precompile(tonvale_model_test_pch model_test)
add_library(tonvale_ui_test_pch OBJECT ${CMAKE_BINARY_DIR}/tonvale_pch_holder.cpp)
target_link_libraries(tonvale_ui_test_pch PRIVATE tonvale_ui tonvale_test_support)
tonvale_precompile(tonvale_ui_test_pch ui_test)
set_target_properties(tonvale_model_test_pch tonvale_ui_test_pch PROPERTIES AUTOMOC OFF AUTORCC OFF)

# tonvale_add_model_test(<name> LABEL <area> SOURCES <files...> [LIBRARIES <libs...>])
function(tonvale_add_model_test name)
    cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE tonvale_model tonvale_test_support tonvale_gtest_main
        GTest::gmock ${ARG_LIBRARIES})
    tonvale_precompile_reuse(${name} tonvale_model_test_pch)
    # One CTest entry per executable: a process per test case would spend
    # more time starting sanitized processes than testing.
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABEL}" ENVIRONMENT "${TONVALE_TEST_ENVIRONMENT}")
endfunction()

# tonvale_add_ui_test(<name> LABEL <area> SOURCES <files...> [LIBRARIES <libs...>])
# A QtTest executable that drives real windows on the offscreen platform. Its
# test classes are declared with TONVALE_QTEST (tests/support/TestMain.h); the
# shared main runs them all.
function(tonvale_add_ui_test name)
    cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE tonvale_ui tonvale_test_support tonvale_qtest_main Qt6::Test
        ${ARG_LIBRARIES})
    tonvale_precompile_reuse(${name} tonvale_ui_test_pch)
    add_test(NAME ${name} COMMAND ${name})
    # Leak checking stays on for the model. Window tests load the platform's
    # GUI libraries, whose exit-time allocations are not ours, and
    # LeakSanitizer's tracer has been seen to crash on their threads.
    set(environment ${TONVALE_TEST_ENVIRONMENT})
    list(TRANSFORM environment REPLACE "detect_leaks=1" "detect_leaks=0")
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABEL}" ENVIRONMENT "${environment}")
endfunction()
