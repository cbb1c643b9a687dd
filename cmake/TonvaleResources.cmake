# SPDX-License-Identifier: GPL-3.0-or-later
# tonvale_add_resources(<target> <name> <prefix> <folder> <files...>)
# Compiles files into <target> as Qt resources: each of the files, named
# relative to <folder>, under <prefix> by that relative name; the program
# registers them as <name> (Q_INIT_RESOURCE(<name>), or the static
# registration the compiled source holds). The resource list is written into
# the build folder and compiled by rcc through a quoted (VERBATIM) command,
# so that the source and build folders may have any name: Qt's
# qt_add_resources writes the paths into the list unescaped (a folder name
# with "&" is then no XML) and reads them back split at ";", and the
# command of CMake's AUTORCC is not quoted for a path with "(", "'", "&" or
# "$". The list holds the folder's path as XML text, its "&", "<" and ">"
# escaped, and is written only when its text changes (the scripts configure
# before every build, and a list written anew would compile it again each
# time). Nothing in the text is read as a CMake variable.
function(tonvale_add_resources target name prefix folder)
    string(REPLACE "&" "&amp;" escaped "${folder}")
    string(REPLACE "<" "&lt;" escaped "${escaped}")
    string(REPLACE ">" "&gt;" escaped "${escaped}")
    set(text "<RCC>\n  <qresource prefix=\"${prefix}\">\n")
    set(inputs "")
    foreach(file IN LISTS ARGN)
        string(APPEND text "    <file alias=\"${file}\">${escaped}/${file}</file>\n")
        list(APPEND inputs "${folder}/${file}")
    endforeach()
    string(APPEND text "  </qresource>\n</RCC>\n")
    set(qrc "${CMAKE_CURRENT_BINARY_DIR}/${name}.qrc")
    set(now "")
    if(EXISTS "${qrc}")
        file(READ "${qrc}" now)
    endif()
    if(NOT now STREQUAL text)
        file(WRITE "${qrc}" "${text}")
    endif()
    set(compiled "${CMAKE_CURRENT_BINARY_DIR}/qrc_${name}.cpp")
    add_custom_command(OUTPUT "${compiled}"
        COMMAND Qt6::rcc --name "${name}" --output "${compiled}" "${qrc}"
        DEPENDS "${qrc}" ${inputs} Qt6::rcc
        COMMENT "Compiling the resources ${name}"
        VERBATIM)
    set_source_files_properties("${compiled}" PROPERTIES SKIP_AUTOGEN ON SKIP_UNITY_BUILD_INCLUSION ON)
    target_sources(${target} PRIVATE "${compiled}")
endfunction()
