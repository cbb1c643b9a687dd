# SPDX-License-Identifier: GPL-3.0-or-later
# tonvale_install_set(<variable> <value> <component> | ALL_COMPONENTS)
# Sets <variable> to <value> for the install scripts of the component (or of
# every component) that run after it. The value is written into the install
# code as a bracket argument, whose level no "]=...=]" in it closes, so that
# it arrives as it is whatever it holds: a path with quotes, "\", "$", "${",
# ";", spaces or any other letters.
function(tonvale_install_set variable value component)
    set(level "")
    while(TRUE)
        string(FIND "${value}" "]${level}]" at)
        if(at EQUAL -1)
            break()
        endif()
        string(APPEND level "=")
    endwhile()
    # A line break right after the opening bracket would be dropped.
    set(code "set(${variable} [${level}[\n${value}]${level}])")
    if(component STREQUAL "ALL_COMPONENTS")
        install(CODE "${code}" ALL_COMPONENTS)
    else()
        install(CODE "${code}" COMPONENT ${component})
    endif()
endfunction()
