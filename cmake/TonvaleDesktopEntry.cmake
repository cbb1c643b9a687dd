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
# The entry as written is installed, then its Exec line is completed where
# it was installed: nothing is written into the build folder (an install as
# root, into a system folder, would leave a file there that the user's own
# next install could not replace), and nothing into a temporary folder, which
# an install that stops (a folder it cannot write, a full disk) would leave
# behind: an install script has no step that runs when it fails.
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
file(INSTALL DESTINATION "${data_folder}/applications" TYPE FILE
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ FILES "${tonvale_entry_source}")
get_filename_component(installed_name "${tonvale_entry_source}" NAME)
set(installed "$ENV{DESTDIR}${data_folder}/applications/${installed_name}")
# An entry found up to date is already complete: it is written only when it differs.
file(READ "${installed}" now)
if(NOT now STREQUAL entry)
    file(WRITE "${installed}" "${entry}")
endif()
