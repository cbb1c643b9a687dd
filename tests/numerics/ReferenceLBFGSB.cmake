# SPDX-License-Identifier: GPL-3.0-or-later
# Debian's reference L-BFGS-B (package liblbfgsb-dev) as a test and
# benchmark peer: the static Fortran library, the BLAS and LAPACK routines it
# calls, and the gfortran runtime. Defines tonvale_reference_lbfgsb, a
# library with the C++ driver of ReferenceLBFGSB.h. Never linked into the
# program. Included by tests/numerics and bench/numerics.
if(TARGET tonvale_reference_lbfgsb)
    return()
endif()

# The versioned names are those of the run-time packages liblbfgsb-dev pulls
# in (libblas3, liblapack3, libgfortran5), so no development package of
# BLAS, LAPACK or gfortran is needed.
find_library(TONVALE_LBFGSB_STATIC NAMES liblbfgsb.a REQUIRED)
find_library(TONVALE_LBFGSB_BLAS NAMES blas libblas.so.3 REQUIRED)
find_library(TONVALE_LBFGSB_LAPACK NAMES lapack liblapack.so.3 REQUIRED)
find_library(TONVALE_GFORTRAN_RUNTIME NAMES gfortran libgfortran.so.5 REQUIRED)

add_library(tonvale_reference_lbfgsb STATIC
    ${CMAKE_CURRENT_LIST_DIR}/ReferenceLBFGSB.cpp ${CMAKE_CURRENT_LIST_DIR}/ReferenceLBFGSB.h)
target_include_directories(tonvale_reference_lbfgsb PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tonvale_reference_lbfgsb
    PUBLIC ${TONVALE_LBFGSB_STATIC} ${TONVALE_LBFGSB_LAPACK} ${TONVALE_LBFGSB_BLAS} ${TONVALE_GFORTRAN_RUNTIME}
    PRIVATE tonvale_compile_options)
