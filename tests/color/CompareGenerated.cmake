# SPDX-License-Identifier: GPL-3.0-or-later
# Runs tools/gen_cie_tables.py into a fresh folder and compares its output
# byte for byte with the checked-in include.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(
    COMMAND "${PYTHON}" "${SCRIPT}" --data "${DATA}" --output "${WORK}/CieTables.inc"
    RESULT_VARIABLE result
    ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "gen_cie_tables.py failed: ${errors}")
endif()
execute_process(
    COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/CieTables.inc" "${EXPECTED}"
    RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
    message(FATAL_ERROR "src/color/CieTables.inc differs from what tools/gen_cie_tables.py makes from data/")
endif()
file(REMOVE_RECURSE "${WORK}")
