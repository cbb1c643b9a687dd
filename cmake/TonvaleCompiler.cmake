# SPDX-License-Identifier: GPL-3.0-or-later
# Language level, warnings and the floating-point rules every target shares.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

find_program(TONVALE_CCACHE ccache)
if(TONVALE_CCACHE)
    # ccache caches the compiles that use a precompiled header
    # (TonvalePrecompiled.cmake) only when its sloppiness allows for the
    # header's definitions and time macros; the user's own sloppiness stays.
    execute_process(COMMAND ${TONVALE_CCACHE} --get-config sloppiness
        OUTPUT_VARIABLE sloppiness OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    string(REGEX REPLACE "[ ,]+" ";" sloppiness "pch_defines;time_macros;${sloppiness}")
    list(REMOVE_ITEM sloppiness "")
    list(REMOVE_DUPLICATES sloppiness)
    list(JOIN sloppiness "," sloppiness)
    find_program(TONVALE_ENV env)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${TONVALE_ENV} CCACHE_SLOPPINESS=${sloppiness} ${TONVALE_CCACHE})
endif()

# gold (binutils, installed with the compiler) links the sanitized programs in
# a fraction of the default linker's time; the test build links some sixty.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=gold TONVALE_LINKER_GOLD)

# Results depend on the exact order of double operations: no contraction into
# fused multiply-adds, no fast-math, no host-specific instruction sets.
add_library(tonvale_compile_options INTERFACE)
if(TONVALE_LINKER_GOLD)
    target_link_options(tonvale_compile_options INTERFACE -fuse-ld=gold)
endif()
target_compile_options(tonvale_compile_options INTERFACE
    -Wall -Wextra -Wpedantic
    -ffp-contract=off -fno-fast-math
    $<$<BOOL:${TONVALE_WERROR}>:-Werror>)

if(TONVALE_SANITIZE)
    target_compile_options(tonvale_compile_options INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=undefined
        -fno-omit-frame-pointer)
    target_link_options(tonvale_compile_options INTERFACE -fsanitize=address,undefined)
    # Line tables are enough for the sanitizers' stack traces and keep the
    # compile and link of the test build short.
    set(CMAKE_CXX_FLAGS_DEBUG "-g1")
endif()

# The libraries are optimised a little in the sanitized build so the numeric
# tests run fast; test code itself compiles at -O0, which halves its build.
function(tonvale_library_optimisation target)
    if(TONVALE_SANITIZE)
        target_compile_options(${target} PRIVATE -O1)
    endif()
endfunction()

# No sanitizer report is let pass: a fuzz run or a replay stops at the first
# one (UBSan would otherwise print it and carry on, and the run would end
# as a success).
if(TONVALE_FUZZ)
    target_compile_options(tonvale_compile_options INTERFACE
        -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
    target_link_options(tonvale_compile_options INTERFACE -fsanitize=address,undefined)
endif()
