# SPDX-License-Identifier: GPL-3.0-or-later
# The last step of `cmake --install` (every component): the list of what this
# install installed, kept for scripts/uninstall in a folder of the installing
# user's own in the build folder, `installed-by-<uid>/install_manifest*.txt`
# (CMake's names). So a user's install and one as root (into a system folder)
# from one build folder each keep a list of their own, owned by whoever
# installed: neither writes into the other's, and the uninstall of each finds
# its own.
#
# The folder is this user's alone (a folder, no link, owned by the user and
# writable by this user and nobody else), or it is removed and made again; the list in it is
# removed and written anew, mode 644. Whoever installs from a build folder
# trusts its owner already (the install runs the scripts in it); nobody else
# can write there.
#
# CMake writes its own list after this step, into the build folder itself
# (install_manifest*.txt): the last install's, whoever made it. One that
# another user's install left (or one this user cannot write) is removed
# first, so that CMake writes a new file, owned by this user (a user cannot
# write into root's file; root would write into the user's). scripts/uninstall
# does not read it.
#
# Expects `tonvale_build_folder`, set by the install step before this one.
if(CMAKE_INSTALL_COMPONENT)
    set(tonvale_list_name "install_manifest_${CMAKE_INSTALL_COMPONENT}.txt")
else()
    set(tonvale_list_name "install_manifest.txt")
endif()
execute_process(COMMAND id -u OUTPUT_VARIABLE tonvale_uid OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE tonvale_id_failed)
if(tonvale_id_failed OR NOT tonvale_uid MATCHES "^[0-9]+$")
    message(FATAL_ERROR "The install cannot tell which user runs it (`id -u` gave \"${tonvale_uid}\"): "
        "no list of what it installed is written, and scripts/uninstall could not remove it")
endif()

# tonvale_ours_alone(<variable> <path> <find tests...>): whether `path` is there, owned by this user,
# and passes the tests.
function(tonvale_ours_alone variable path)
    execute_process(COMMAND find "${path}" -maxdepth 0 -user "${tonvale_uid}" ${ARGN} -print
        OUTPUT_VARIABLE found ERROR_QUIET)
    if(found)
        set(${variable} TRUE PARENT_SCOPE)
    else()
        set(${variable} FALSE PARENT_SCOPE)
    endif()
endfunction()

set(tonvale_cmake_list "${tonvale_build_folder}/${tonvale_list_name}")
if(EXISTS "${tonvale_cmake_list}" OR IS_SYMLINK "${tonvale_cmake_list}")
    tonvale_ours_alone(tonvale_ours "${tonvale_cmake_list}" -type f -writable)
    if(NOT tonvale_ours)
        file(REMOVE "${tonvale_cmake_list}")
    endif()
endif()

set(tonvale_list_folder "${tonvale_build_folder}/installed-by-${tonvale_uid}")
tonvale_ours_alone(tonvale_ours "${tonvale_list_folder}" -type d -writable ! -perm /022)
if(NOT tonvale_ours)
    if(IS_SYMLINK "${tonvale_list_folder}" OR NOT IS_DIRECTORY "${tonvale_list_folder}")
        file(REMOVE "${tonvale_list_folder}")
    else()
        file(REMOVE_RECURSE "${tonvale_list_folder}")
    endif()
    file(MAKE_DIRECTORY "${tonvale_list_folder}")
    file(CHMOD "${tonvale_list_folder}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
        WORLD_READ WORLD_EXECUTE)
endif()
set(tonvale_list "${tonvale_list_folder}/${tonvale_list_name}")
file(REMOVE "${tonvale_list}")
string(REPLACE ";" "\n" tonvale_list_content "${CMAKE_INSTALL_MANIFEST_FILES}")
file(WRITE "${tonvale_list}" "${tonvale_list_content}\n")
file(CHMOD "${tonvale_list}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
