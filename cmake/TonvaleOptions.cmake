# SPDX-License-Identifier: GPL-3.0-or-later
# Build options of Tonvale2, all in one place.
option(TONVALE_BUILD_TESTS  "Build the unit tests and the fuzz corpus replays" ON)
option(TONVALE_BUILD_BENCH  "Build the Google Benchmark programs" OFF)
option(TONVALE_SANITIZE     "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TONVALE_FUZZ         "Build the libFuzzer targets (needs clang)" OFF)
option(TONVALE_WERROR       "Treat compiler warnings as errors" OFF)

if(TONVALE_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TONVALE_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
endif()
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()
