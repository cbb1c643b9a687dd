# SPDX-License-Identifier: GPL-3.0-or-later
# Unity builds. With the precompiled headers (TonvalePrecompiled.cmake) the
# headers are parsed once per target; what remains of a small source's compile
# is the code every source emits again for the same inline Qt, standard and
# GoogleTest functions, instrumented by the sanitizers. Compiling the sources
# of a target in batches (one generated source including a few of them) emits
# that code once per batch: the test build compiles in well under half the time.
#
# Sources of one target share a batch, so file-local names (anonymous
# namespaces, static functions, macros) must not clash between the sources of
# a target; a source that cannot share carries SKIP_UNITY_BUILD_INCLUSION.
# Sources with their own compile definitions are compiled alone anyway.
# -DTONVALE_UNITY=OFF compiles every source on its own (quicker rebuilds while
# editing one file; it also shows a source that misses an include).
option(TONVALE_UNITY "Compile the sources of each target in batches (unity build)" ON)
set(CMAKE_UNITY_BUILD ${TONVALE_UNITY})
set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
if(TONVALE_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # In a batch GCC takes every source for a header, and a test fixture of an
    # anonymous namespace would then be warned about as if it were in one.
    target_compile_options(tonvale_compile_options INTERFACE -Wno-subobject-linkage)
endif()
