# What Explorer, the task bar and Windows itself learn of a program: its
# icon, its version information and its manifest.

set(RELEASE_ASSISTANT_PRODUCT_NAME "Starlingcraft发布助手")
set(RELEASE_ASSISTANT_COMPANY "Starlingcraft")
set(RELEASE_ASSISTANT_COPYRIGHT "Copyright © 2026 Starlingcraft")
set(RELEASE_ASSISTANT_ICON "${PROJECT_SOURCE_DIR}/app/icon/starlingcraft-release-assistant.ico")

# add_windows_resources(<target> DESCRIPTION <text> MANIFEST <file>)
#
# Gives a Windows program the project's icon, a version resource with the
# project's version and the description shown in Explorer's details and in
# the task manager, and the manifest. MinGW takes the manifest through the
# resource script; MSVC's linker makes a manifest of its own, so there the
# file is handed to the linker and merged instead, and the script leaves it
# out (two manifest resources would not link).
function(add_windows_resources target)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "DESCRIPTION;MANIFEST" "")
    if(NOT WIN32)
        return()
    endif()
    get_filename_component(manifest "${ARG_MANIFEST}" ABSOLUTE)

    # Four numbers, as the version resource wants them: 1.0 is 1,0,0,0.
    set(numbers ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH} ${PROJECT_VERSION_TWEAK})
    set(RESOURCE_VERSION_NUMBERS "")
    foreach(number IN LISTS numbers)
        if(number STREQUAL "")
            set(number 0)
        endif()
        string(APPEND RESOURCE_VERSION_NUMBERS "${number},")
    endforeach()
    string(REGEX REPLACE ",$" "" RESOURCE_VERSION_NUMBERS "${RESOURCE_VERSION_NUMBERS}")

    set(RESOURCE_TARGET "${target}")
    set(RESOURCE_FILE_NAME "${target}.exe")
    set(RESOURCE_DESCRIPTION "${ARG_DESCRIPTION}")
    set(RESOURCE_PRODUCT "${RELEASE_ASSISTANT_PRODUCT_NAME}")
    set(RESOURCE_COMPANY "${RELEASE_ASSISTANT_COMPANY}")
    set(RESOURCE_COPYRIGHT "${RELEASE_ASSISTANT_COPYRIGHT}")
    set(RESOURCE_ICON "${RELEASE_ASSISTANT_ICON}")
    if(MSVC)
        set(RESOURCE_MANIFEST "// The linker embeds ${manifest}.")
    else()
        # 1 = CREATEPROCESS_MANIFEST_RESOURCE_ID, 24 = RT_MANIFEST
        set(RESOURCE_MANIFEST "1 24 \"${manifest}\"")
    endif()

    set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}-resources.rc")
    configure_file("${PROJECT_SOURCE_DIR}/app/windows-resources.rc.in" "${script}" @ONLY)
    target_sources(${target} PRIVATE "${script}")
    # The script names these files, which CMake does not see by itself.
    set_source_files_properties("${script}" PROPERTIES OBJECT_DEPENDS "${RELEASE_ASSISTANT_ICON};${manifest}")
    if(MSVC)
        target_sources(${target} PRIVATE "${manifest}")
        target_link_options(${target} PRIVATE /MANIFEST:EMBED /MANIFESTUAC:NO)
    endif()
endfunction()
