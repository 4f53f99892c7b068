# One static library per layer folder, from every .cpp below it.
# Files under a native/ folder build only natively, files under a web/ folder only for WebAssembly,
# except the ones a layer lists as BOTH_HOSTS.

# Globs <dir>/**/*.cpp (paths relative to <dir>) and drops the other host's folders.
function(tamber_glob_sources out dir)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS RELATIVE "${dir}" "${dir}/*.cpp")
    if(EMSCRIPTEN)
        list(FILTER found EXCLUDE REGEX "(^|/)native/")
    else()
        list(FILTER found EXCLUDE REGEX "(^|/)web/")
    endif()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# tamber_add_layer(<folder> [DEPS <targets>...] [EXCLUDE <relative paths>...]
#                  [BOTH_HOSTS <relative paths>...])
# Creates tamber_<folder>; a folder without sources yet becomes an INTERFACE library.
function(tamber_add_layer name)
    cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE;BOTH_HOSTS" ${ARGN})
    set(dir "${CMAKE_SOURCE_DIR}/${name}")
    tamber_glob_sources(rel "${dir}")
    foreach(both IN LISTS ARG_BOTH_HOSTS)
        if(NOT both IN_LIST rel)
            list(APPEND rel "${both}")
        endif()
    endforeach()
    # The native tests of these sources sit beside them, under tests/<folder>/web/ too.
    set_property(GLOBAL PROPERTY TAMBER_BOTH_HOSTS_${name} ${ARG_BOTH_HOSTS})
    foreach(ex IN LISTS ARG_EXCLUDE)
        list(REMOVE_ITEM rel "${ex}")
    endforeach()
    list(TRANSFORM rel PREPEND "${dir}/")

    set(target tamber_${name})
    if(rel)
        add_library(${target} STATIC ${rel})
        target_link_libraries(${target} PUBLIC tamber_options ${ARG_DEPS})
    else()
        add_library(${target} INTERFACE)
        target_link_libraries(${target} INTERFACE tamber_options ${ARG_DEPS})
    endif()
endfunction()

# Links further libraries into a layer, whichever kind of library it became.
function(tamber_link_layer name)
    get_target_property(kind tamber_${name} TYPE)
    if(kind STREQUAL "INTERFACE_LIBRARY")
        target_link_libraries(tamber_${name} INTERFACE ${ARGN})
    else()
        target_link_libraries(tamber_${name} PUBLIC ${ARGN})
    endif()
endfunction()

# Lets code find the repository's assets/ folder.
function(tamber_define_source_dir target)
    get_target_property(kind ${target} TYPE)
    if(NOT kind STREQUAL "INTERFACE_LIBRARY")
        target_compile_definitions(${target} PRIVATE TAMBER_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    endif()
endfunction()
