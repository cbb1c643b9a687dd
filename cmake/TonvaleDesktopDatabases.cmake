# SPDX-License-Identifier: GPL-3.0-or-later
# Run by `cmake --install` (component "desktop") after the MIME package and
# the desktop entry are in place: brings the install prefix's MIME database
# and desktop database up to date, so that a ".sess2" file is a Tonvale2
# session to the file manager and opens with the program. Each tool runs when
# it is installed (shared-mime-info, desktop-file-utils); a missing one is
# named with the command to run later. A staged install (DESTDIR set) leaves
# the databases to whoever installs the stage: a database written here would
# describe the stage, not the system.
#
# Expects `tonvale_datadir`: the data folder under the prefix (GNUInstallDirs'
# CMAKE_INSTALL_DATADIR), set by the install step before this one.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
    message(STATUS "Staged install: the MIME and desktop databases are not updated")
    return()
endif()
if(IS_ABSOLUTE "${tonvale_datadir}")
    set(tonvale_share "${tonvale_datadir}")
else()
    set(tonvale_share "${CMAKE_INSTALL_PREFIX}/${tonvale_datadir}")
endif()
foreach(pair "update-mime-database|mime" "update-desktop-database|applications")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 tool)
    list(GET pair 1 folder)
    find_program(tonvale_${folder}_tool ${tool})
    if(NOT tonvale_${folder}_tool)
        message(STATUS "${tool} not found: run `${tool} ${tonvale_share}/${folder}` once it is installed")
        continue()
    endif()
    message(STATUS "Updating: ${tonvale_share}/${folder}")
    execute_process(COMMAND "${tonvale_${folder}_tool}" "${tonvale_share}/${folder}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(WARNING "${tool} ${tonvale_share}/${folder} failed (${status}): session files may not be "
                        "recognised until it runs")
    endif()
endforeach()
