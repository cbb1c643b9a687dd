# SPDX-License-Identifier: GPL-3.0-or-later
# tonvale_write_qrc(<qrc file> <prefix> <folder> <files...>)
# Writes a Qt resource list: each of the files, named relative to <folder>,
# under <prefix> by that relative name. The folder's path is written as XML
# text, its "&", "<" and ">" escaped (Qt's qt_add_resources writes paths as
# they are, so that a source folder whose name holds "&" could not be
# built), and the file is written only when its text changes (the scripts
# configure before every build, and a list written anew would compile the
# resources again each time). Nothing in the text is read as a CMake
# variable, so a path holding "${" or "@" arrives as it is.
function(tonvale_write_qrc qrc prefix folder)
    string(REPLACE "&" "&amp;" escaped "${folder}")
    string(REPLACE "<" "&lt;" escaped "${escaped}")
    string(REPLACE ">" "&gt;" escaped "${escaped}")
    set(text "<RCC>\n  <qresource prefix=\"${prefix}\">\n")
    foreach(file IN LISTS ARGN)
        string(APPEND text "    <file alias=\"${file}\">${escaped}/${file}</file>\n")
    endforeach()
    string(APPEND text "  </qresource>\n</RCC>\n")
    set(now "")
    if(EXISTS "${qrc}")
        file(READ "${qrc}" now)
    endif()
    if(NOT now STREQUAL text)
        file(WRITE "${qrc}" "${text}")
    endif()
endfunction()
