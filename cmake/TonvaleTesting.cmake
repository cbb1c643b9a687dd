# SPDX-License-Identifier: GPL-3.0-or-later
# Test registration. Each tests/<area>/ folder builds its GoogleTest programs
# (model tests, linked against tonvale_model and the test support, never the
# window library; most areas have one) and, for windows, QtTest programs
# linked against tonvale_ui. Every test carries the label of its area, so
# `ctest -L color` runs one area.
find_package(GTest REQUIRED)

# The temporary and home folders of the tests, in the build folder: a test
# run writes nothing into the user's (scripts/test empties them before a run
# and names what a run left in them), nor into the source tree. A test program takes a home of its own
# inside TONVALE_TEST_TMPDIR (support/TestMain.cpp); HOME here is for the
# scripts and the programs they start. The temporary folder holds the
# single-instance sockets of the programs the tests start, whose paths the
# system caps at 107 bytes: a build folder deeper than about 60 characters
# needs a shorter one.
set(TONVALE_TEST_TMPDIR ${CMAKE_BINARY_DIR}/test-tmp)
set(TONVALE_TEST_HOME ${CMAKE_BINARY_DIR}/test-home)
file(MAKE_DIRECTORY ${TONVALE_TEST_TMPDIR} ${TONVALE_TEST_HOME})

# The sanitizers split their options at blanks, commas and colons, which a
# path may hold: the suppressions file's path goes in quotes, of a kind the
# path does not hold.
set(lsan_suppressions ${PROJECT_SOURCE_DIR}/tests/lsan.supp)
if(NOT lsan_suppressions MATCHES "\"")
    set(lsan_suppressions "\"${lsan_suppressions}\"")
elseif(NOT lsan_suppressions MATCHES "'")
    set(lsan_suppressions "'${lsan_suppressions}'")
else()
    message(FATAL_ERROR "The sanitizers cannot be given a path that holds both kinds of quotes: "
        "${lsan_suppressions}. Clone the project at a path without one of them.")
endif()
set(TONVALE_TEST_ENVIRONMENT
    "TMPDIR=${TONVALE_TEST_TMPDIR}"
    "HOME=${TONVALE_TEST_HOME}"
    # Nothing in the source tree: a Python check would write __pycache__
    # beside the modules it imports.
    "PYTHONDONTWRITEBYTECODE=1"
    "QT_QPA_PLATFORM=offscreen"
    "LC_ALL=C.UTF-8"
    "QT_LOGGING_RULES=tonvale2.debug=false"
    # Freed memory is overwritten: the Qt libraries are not instrumented,
    # and a use of a freed object inside them would otherwise read its old
    # bytes unnoticed.
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:max_free_fill_size=4096:free_fill_byte=255"
    "LSAN_OPTIONS=suppressions=${lsan_suppressions}:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

# tonvale_required_test_tool(<variable> <program> PACKAGE <Debian package>)
# A program that scripts/setup installs and a test runs (xvfb-run, python3 ...):
# sets <variable> to the program's path, or, when it is missing, to a stand-in
# that says which program and package are missing and fails. So a test whose
# tool is missing is still registered and fails, instead of leaving the run
# and letting it pass without it. TONVALE_TOOL_<program> overrides the search
# (a path that does not exist counts as missing).
function(tonvale_required_test_tool variable program)
    cmake_parse_arguments(ARG "" "PACKAGE" "" ${ARGN})
    if(NOT ARG_PACKAGE)
        message(FATAL_ERROR "tonvale_required_test_tool(${program}): name its Debian package")
    endif()
    string(MAKE_C_IDENTIFIER "${program}" id)
    find_program(TONVALE_TOOL_${id} NAMES ${program})
    if(TONVALE_TOOL_${id} AND EXISTS "${TONVALE_TOOL_${id}}")
        set(${variable} "${TONVALE_TOOL_${id}}" PARENT_SCOPE)
        return()
    endif()
    set(said "${program} is missing (Debian package ${ARG_PACKAGE}): run scripts/setup, which installs it")
    message(WARNING "${said}; the tests that need it are registered and will fail")
    set(stand_in ${CMAKE_BINARY_DIR}/missing-tools/${program})
    file(CONFIGURE OUTPUT ${stand_in} CONTENT "#!/bin/sh\necho '${said}' >&2\nexit 1\n")
    file(CHMOD ${stand_in} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
        WORLD_READ WORLD_EXECUTE)
    set(${variable} "${stand_in}" PARENT_SCOPE)
endfunction()
tonvale_required_test_tool(TONVALE_PYTHON3 python3 PACKAGE python3)
tonvale_required_test_tool(TONVALE_XVFB_RUN xvfb-run PACKAGE xvfb)
# `${TONVALE_XVFB_RUN} <command...>`: the command on a virtual display of its
# own (xvfb-run -a), with a temporary folder xvfb-run can take wherever the
# build folder is (tests/support/xvfb_run.sh).
set(TONVALE_XVFB_RUN_TOOL ${TONVALE_XVFB_RUN})
set(TONVALE_XVFB_RUN bash ${PROJECT_SOURCE_DIR}/tests/support/xvfb_run.sh ${TONVALE_XVFB_RUN})

# The holders of the test programs' precompiled headers: each compiles with
# the flags of a test program of its kind (TonvalePrecompiled.cmake). The
# window programs' holder leaves out Qt Test: its definitions
# (QT_TESTCASE_BUILDDIR, QT_TESTCASE_SOURCEDIR) differ from program to program,
# and GCC refuses a precompiled header made with another value of a definition.
# Written only when its text changes: the scripts configure before every build,
# and a holder written anew would compile both holders again each time.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/tonvale_pch_holder.cpp CONTENT "// Holder of a precompiled header.\n")
add_library(tonvale_model_test_pch OBJECT ${CMAKE_BINARY_DIR}/tonvale_pch_holder.cpp)
target_link_libraries(tonvale_model_test_pch PRIVATE tonvale_model tonvale_test_support tonvale_gtest_main
    GTest::gmock)
tonvale_precompile(tonvale_model_test_pch model_test)
add_library(tonvale_ui_test_pch OBJECT ${CMAKE_BINARY_DIR}/tonvale_pch_holder.cpp)
target_link_libraries(tonvale_ui_test_pch PRIVATE tonvale_ui tonvale_test_support)
tonvale_precompile(tonvale_ui_test_pch ui_test)
set_target_properties(tonvale_model_test_pch tonvale_ui_test_pch PROPERTIES AUTOMOC OFF AUTORCC OFF)

# tonvale_add_test_entries(<name> <shards> <labels> <environment> <command...>)
# Registers the program's CTest entry, or, with more than one shard, one entry
# per shard ("<name>_<i>of<n>"), each running its share of the program's test
# cases: GoogleTest shares them out by GTEST_TOTAL_SHARDS and
# GTEST_SHARD_INDEX, and the shared QtTest main reads the same two variables
# (support/TestMain.cpp). Every case runs in exactly one shard. A long
# program is split so that no entry runs long on a busy machine and its
# shards run beside the others.
function(tonvale_add_test_entries name shards labels environment)
    if(NOT shards OR shards LESS_EQUAL 1)
        add_test(NAME ${name} COMMAND ${ARGN})
        set_tests_properties(${name} PROPERTIES LABELS "${labels}" ENVIRONMENT "${environment}")
        return()
    endif()
    math(EXPR last "${shards} - 1")
    foreach(index RANGE ${last})
        math(EXPR number "${index} + 1")
        set(entry ${name}_${number}of${shards})
        add_test(NAME ${entry} COMMAND ${ARGN})
        set_tests_properties(${entry} PROPERTIES LABELS "${labels}" ENVIRONMENT
            "${environment};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
    endforeach()
endfunction()

# tonvale_add_model_test(<name> LABEL <areas> [SHARDS <n>] SOURCES <files...> [LIBRARIES <libs...>])
function(tonvale_add_model_test name)
    cmake_parse_arguments(ARG "" "LABEL;SHARDS" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE tonvale_model tonvale_test_support tonvale_gtest_main
        GTest::gmock ${ARG_LIBRARIES})
    tonvale_precompile_reuse(${name} tonvale_model_test_pch)
    # One CTest entry per executable, or per shard of a long one: a process
    # per test case would spend more time starting sanitized processes than
    # testing.
    tonvale_add_test_entries(${name} "${ARG_SHARDS}" "${ARG_LABEL}" "${TONVALE_TEST_ENVIRONMENT}"
        ${name} --gtest_brief=1)
endfunction()

# tonvale_add_ui_test(<name> LABEL <areas> [SHARDS <n>] SOURCES <files...> [LIBRARIES <libs...>])
# A QtTest executable that drives real windows on the offscreen platform. Its
# test classes are declared with TONVALE_QTEST (tests/support/TestMain.h); the
# shared main runs them all.
function(tonvale_add_ui_test name)
    cmake_parse_arguments(ARG "" "LABEL;SHARDS" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE tonvale_ui tonvale_test_support tonvale_qtest_main Qt6::Test
        ${ARG_LIBRARIES})
    tonvale_precompile_reuse(${name} tonvale_ui_test_pch)
    # Leak checking stays on for the model. Window tests load the platform's
    # GUI libraries, whose exit-time allocations are not ours, and
    # LeakSanitizer's tracer has been seen to crash on their threads.
    set(environment ${TONVALE_TEST_ENVIRONMENT})
    list(TRANSFORM environment REPLACE "detect_leaks=1" "detect_leaks=0")
    tonvale_add_test_entries(${name} "${ARG_SHARDS}" "${ARG_LABEL}" "${environment}" ${name})
endfunction()
