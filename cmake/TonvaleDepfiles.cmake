# SPDX-License-Identifier: GPL-3.0-or-later
# A build at a path of any letter comes up to date. Ninja (1.11) reads the
# dependency files that the compiler and CMake write (a compile's headers,
# what the automatic moc step read) with a reader that takes no "'", "&",
# "^", "*", "?" or "`" in a path: it splits the path there, finds no such
# file, and every object is out of date in every build. CMake 3.25 also
# writes the automatic moc step's dependency file into build.ninja without
# escaping it, so a "$" there is read as one of ninja's variables (and the
# step, and through the precompiled headers every object, is never up to
# date). Where the source or build folder's path holds one of these letters
# (TONVALE_DEPFILE_LETTER says which), the build takes another shape:
# - every compile runs through cmake/depfile_relative.sh, which makes the
#   paths in its dependency file relative to the build folder, so that none
#   holds such a letter;
# - moc runs in custom commands of the project's own instead of AUTOMOC
#   (tonvale_own_moc below), with no dependency file: each moc output
#   depends on the one file it is made from.
# At any other path the build is CMake's usual one.
# Included after the compiler's launcher (TonvaleCompiler.cmake) and
# CMAKE_AUTOMOC (TonvaleDependencies.cmake) are set, before any target.

# tonvale_depfile_letter(<variable> <path>): the first letter of <path>
# that ninja's dependency files cannot take, or "".
function(tonvale_depfile_letter variable path)
    set(found "")
    set(first -1)
    foreach(letter "'" "&" "$" "^" "*" "?" "`")
        string(FIND "${path}" "${letter}" at)
        if(at GREATER -1 AND (first EQUAL -1 OR at LESS first))
            set(first ${at})
            set(found "${letter}")
        endif()
    endforeach()
    set(${variable} "${found}" PARENT_SCOPE)
endfunction()

tonvale_depfile_letter(TONVALE_DEPFILE_LETTER "${CMAKE_SOURCE_DIR}")
if(NOT TONVALE_DEPFILE_LETTER)
    tonvale_depfile_letter(TONVALE_DEPFILE_LETTER "${CMAKE_BINARY_DIR}")
endif()

if(TONVALE_DEPFILE_LETTER)
    message(STATUS "The build folder's path holds \"${TONVALE_DEPFILE_LETTER}\": dependency files "
        "are written relative to it and moc runs in the project's own steps")
    find_program(TONVALE_BASH bash REQUIRED)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${TONVALE_BASH} ${CMAKE_CURRENT_LIST_DIR}/depfile_relative.sh
        ${CMAKE_CXX_COMPILER_LAUNCHER})
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tonvale_own_moc_everywhere)
endif()

# The targets of <directory> and of the folders below it.
function(tonvale_targets_below variable directory)
    get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
    get_property(folders DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
    foreach(folder IN LISTS folders)
        tonvale_targets_below(below "${folder}")
        list(APPEND targets ${below})
    endforeach()
    set(${variable} ${targets} PARENT_SCOPE)
endfunction()

# Whether <file> declares something moc must see (a line that starts with
# Q_OBJECT, Q_GADGET or Q_NAMESPACE, as AUTOMOC looks for them).
function(tonvale_needs_moc variable file)
    set(${variable} FALSE PARENT_SCOPE)
    if(EXISTS "${file}" AND NOT IS_DIRECTORY "${file}")
        file(STRINGS "${file}" lines REGEX "^[ \t]*(Q_OBJECT|Q_GADGET|Q_NAMESPACE)([^A-Za-z0-9_]|$)")
        if(lines)
            set(${variable} TRUE PARENT_SCOPE)
        endif()
    endif()
endfunction()

function(tonvale_own_moc_everywhere)
    tonvale_targets_below(targets "${CMAKE_SOURCE_DIR}")
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        get_target_property(automoc ${target} AUTOMOC)
        if(automoc AND type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            tonvale_own_moc(${target})
        endif()
    endforeach()
endfunction()

# tonvale_own_moc(<target>): what AUTOMOC would do for <target>, in custom
# commands. A header that declares a class for moc (one of the target's
# sources, or the header beside one of its .cpp files) is compiled into
# moc_<name>.cpp, all of them included by one source of the target
# (<target>_moc/mocs_compilation.cpp); a .cpp that declares one includes
# "<name>.moc", made in <target>_moc/include. The commands are made in the
# top folder (this runs at its end) and the target waits for them.
function(tonvale_own_moc target)
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    get_target_property(folder ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(out "${CMAKE_BINARY_DIR}/tonvale_moc/${target}")
    set(candidates "")
    foreach(source IN LISTS sources)
        if(source MATCHES "^\\$<")
            continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${folder}" NORMALIZE OUTPUT_VARIABLE path)
        get_source_file_property(skip "${path}" TARGET_DIRECTORY ${target} SKIP_AUTOMOC)
        get_source_file_property(skip_gen "${path}" TARGET_DIRECTORY ${target} SKIP_AUTOGEN)
        if(skip OR skip_gen)
            continue()
        endif()
        list(APPEND candidates "${path}")
        if(path MATCHES "\\.(cpp|cc|cxx)$")
            string(REGEX REPLACE "\\.[^.]*$" "" stem "${path}")
            foreach(header "${stem}.h" "${stem}.hpp")
                if(EXISTS "${header}")
                    list(APPEND candidates "${header}")
                endif()
            endforeach()
        endif()
    endforeach()
    list(REMOVE_DUPLICATES candidates)

    set(options
        "$<$<BOOL:$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>>:-D$<JOIN:$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>,$<SEMICOLON>-D>>"
        "$<$<BOOL:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>>:-I$<JOIN:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>,$<SEMICOLON>-I>>")
    set(included "")
    set(outputs "")
    set(header_outputs "")
    foreach(path IN LISTS candidates)
        tonvale_needs_moc(needed "${path}")
        if(NOT needed)
            continue()
        endif()
        get_filename_component(name "${path}" NAME_WE)
        if(path MATCHES "\\.(cpp|cc|cxx)$")
            set(output "${out}/include/${name}.moc")
        else()
            # Two headers of one name in different folders get outputs of
            # their own.
            string(MD5 hash "${path}")
            string(SUBSTRING "${hash}" 0 8 hash)
            set(output "${out}/moc_${name}_${hash}.cpp")
            string(APPEND included "#include \"moc_${name}_${hash}.cpp\"\n")
            list(APPEND header_outputs "${output}")
        endif()
        add_custom_command(OUTPUT "${output}"
            COMMAND Qt6::moc ${options} -o "${output}" "${path}"
            DEPENDS "${path}" Qt6::moc
            COMMENT "moc ${name}"
            COMMAND_EXPAND_LISTS VERBATIM)
        list(APPEND outputs "${output}")
    endforeach()
    if(NOT outputs)
        return()
    endif()
    add_custom_target(${target}_moc DEPENDS ${outputs})
    add_dependencies(${target} ${target}_moc)
    target_include_directories(${target} PRIVATE "${out}/include")
    if(included)
        # Written only when its text changes (the scripts configure before
        # every build).
        set(compilation "${out}/mocs_compilation.cpp")
        file(CONFIGURE OUTPUT "${compilation}" CONTENT "// The moc outputs of ${target}'s headers.\n${included}")
        target_sources(${target} PRIVATE "${compilation}")
        set_source_files_properties("${compilation}" TARGET_DIRECTORY ${target} PROPERTIES
            SKIP_AUTOGEN ON SKIP_UNITY_BUILD_INCLUSION ON OBJECT_DEPENDS "${header_outputs}")
    endif()
endfunction()
