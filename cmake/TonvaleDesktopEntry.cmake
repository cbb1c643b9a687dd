# SPDX-License-Identifier: GPL-3.0-or-later
# Run by `cmake --install` (component "desktop"): installs the desktop entry
# with its Exec naming the installed program by its full path. A desktop
# session starts an entry's program through its own PATH, which holds
# /usr/bin and /usr/local/bin but not the bin folder of another prefix
# (/opt/tonvale2, say); an entry naming the program by bare name would there
# be skipped as one whose program is missing, and a session file would have
# "no default application". The path is that of the prefix the install is
# for: a staged install (DESTDIR) names where the stage will be installed,
# not the stage. A prefix that is moved after the install needs installing
# again, as its MIME and desktop databases do.
#
# The installed form is written into a private temporary folder, never into
# the build folder: an install as root (into a system folder) would leave a
# file there that the user's own next install could not replace.
#
# Expects `tonvale_entry_source` (the entry as written, with
# "Exec=tonvale2 %F"), `tonvale_bindir` and `tonvale_datadir` (GNUInstallDirs'
# CMAKE_INSTALL_BINDIR and CMAKE_INSTALL_DATADIR).
foreach(kind bin data)
    if(IS_ABSOLUTE "${tonvale_${kind}dir}")
        set(${kind}_folder "${tonvale_${kind}dir}")
    else()
        set(${kind}_folder "${CMAKE_INSTALL_PREFIX}/${tonvale_${kind}dir}")
    endif()
endforeach()
set(program "${bin_folder}/tonvale2")
if(program MATCHES "[\r\n]")
    message(FATAL_ERROR "The install path of the program holds a line break, which a desktop entry cannot name: "
                        "${program}")
endif()
# The Exec key's quoting (a backslash before \ " ` and $ inside the quotes),
# then the desktop file's own escapes (\\ for a backslash, %% for a %). GLib
# 2.74 looks for the program without undoing the %%, so it takes an entry
# whose path holds a % for one whose program is missing; such a prefix is
# written as the format asks all the same.
set(quoted "${program}")
string(REPLACE "\\" "\\\\" quoted "${quoted}")
string(REPLACE "\"" "\\\"" quoted "${quoted}")
string(REPLACE "`" "\\`" quoted "${quoted}")
string(REPLACE "$" "\\$" quoted "${quoted}")
string(REPLACE "\\" "\\\\" quoted "${quoted}")
string(REPLACE "%" "%%" quoted "${quoted}")

file(READ "${tonvale_entry_source}" entry)
string(FIND "${entry}" "\nExec=tonvale2 %F\n" at)
if(at EQUAL -1)
    message(FATAL_ERROR "${tonvale_entry_source} has no line \"Exec=tonvale2 %F\" to complete")
endif()
string(REPLACE "\nExec=tonvale2 %F\n" "\nExec=\"${quoted}\" %F\n" entry "${entry}")
# mktemp makes the folder exclusively, mode 0700, under a name nobody could
# have prepared (TMPDIR, else /tmp).
execute_process(COMMAND mktemp -d -t tonvale2-entry-XXXXXXXXXX OUTPUT_VARIABLE work
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE made)
if(NOT made EQUAL 0 OR NOT IS_DIRECTORY "${work}")
    message(FATAL_ERROR "No temporary folder could be made for the desktop entry (mktemp: ${made})")
endif()
file(WRITE "${work}/tonvale2.desktop" "${entry}")
file(INSTALL DESTINATION "${data_folder}/applications" TYPE FILE
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ FILES "${work}/tonvale2.desktop")
file(REMOVE_RECURSE "${work}")
