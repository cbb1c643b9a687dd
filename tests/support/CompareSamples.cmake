# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the sample generator into a fresh folder and compares every file it
# makes, byte for byte, with the checked-in samples/ (and the other way round).
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${GENERATOR}" "${WORK}" RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the sample generator failed: ${errors}")
endif()
# A "[" of a folder's path is a letter, not a pattern.
string(REPLACE "[" "[[]" work_pattern "${WORK}")
string(REPLACE "[" "[[]" samples_pattern "${SAMPLES}")
file(GLOB made RELATIVE "${WORK}" "${work_pattern}/*")
file(GLOB shipped RELATIVE "${SAMPLES}" "${samples_pattern}/*.txt")
list(SORT made)
list(SORT shipped)
if(NOT made STREQUAL shipped)
    message(FATAL_ERROR "samples/ holds [${shipped}], the generator makes [${made}]")
endif()
foreach(name ${made})
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/${name}" "${SAMPLES}/${name}"
                    RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
        message(FATAL_ERROR "samples/${name} differs from what the generator makes")
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
