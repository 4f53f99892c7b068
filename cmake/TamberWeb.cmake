# WebAssembly host: tamber_web.mjs + tamber_web.wasm, an ES module factory for the front end.

# C functions the front end calls (leading underscore, as emscripten wants). Extend with list(APPEND).
set(TAMBER_WEB_EXPORTED_FUNCTIONS _malloc _free)
# The browser bridge (app/web/WebMain.cpp) and the storage preload (platform/web/IndexedDbStorage.cpp).
list(APPEND TAMBER_WEB_EXPORTED_FUNCTIONS _tamber_boot _tamber_step _tamber_scratch _tamber_pointer _tamber_click
    _tamber_key _tamber_pause _tamber_quit _tamber_online _tamber_storage_scratch _tamber_storage_preload
    _tamber_configure_ads _tamber_test_seed _tamber_force_offline _tamber_consent_answer _tamber_ad_close _tamber_ad_click)
# The developer console's consent reset.
list(APPEND TAMBER_WEB_EXPORTED_FUNCTIONS _tamber_consent_reset)
# Whether the page reads information log lines (its developer console is open).
list(APPEND TAMBER_WEB_EXPORTED_FUNCTIONS _tamber_read_info_log)
# Settings' progress transfer: a save code out, checked, and in.
list(APPEND TAMBER_WEB_EXPORTED_FUNCTIONS _tamber_save_export _tamber_save_check _tamber_save_import _tamber_save_hold)
# Runtime helpers the front end uses on the module object (it calls the exports directly, so no
# ccall or cwrap).
set(TAMBER_WEB_EXPORTED_RUNTIME_METHODS HEAP8 HEAPU8 HEAP16 HEAPU16 HEAP32 HEAPU32 HEAPF32 HEAPF64
    UTF8ToString stringToUTF8 lengthBytesUTF8)
# Test pages replace embedded assets through the file system before the core boots.
list(APPEND TAMBER_WEB_EXPORTED_RUNTIME_METHODS FS)

# The module's optimisation: TAMBER_WASM_OPT for every file, TAMBER_WASM_LINK_OPT for the link
# (binaryen's wasm-opt over the whole module), TAMBER_WASM_HOT_OPT for TAMBER_WASM_HOT_FILES.
# Cache variables, so a build dir can hold another choice to compare with `make web-bench`.
# Files at -Oz and the link at -O3: the link's inlining is what the frame's step gains from
# (24 jugglers in Chromium, core step + view read per frame: -Oz 0.57 ms, -Oz files with an -O3
# link 0.46 ms, -O3 throughout 0.41 ms), for 9 KB more as served (-Oz 227.6 KB, this 236.6 KB,
# -O3 293.9 KB: over the page's 400 KiB). The frame's own files (engine, game loop, view
# writer, bridge) at -O3 or -O2 measured no faster than the link alone.
set(TAMBER_WASM_OPT "Oz" CACHE STRING "Optimisation level of the WebAssembly build's files (O2, O3, Os, Oz)")
set(TAMBER_WASM_LINK_OPT "O3" CACHE STRING "Optimisation level of the WebAssembly link")
set(TAMBER_WASM_HOT_OPT "" CACHE STRING "Optimisation level of TAMBER_WASM_HOT_FILES (empty: TAMBER_WASM_OPT)")
set(TAMBER_WASM_HOT_FILES "" CACHE STRING "Sources (globs from the source root) built at TAMBER_WASM_HOT_OPT")
set(TAMBER_WASM_LINK_FLAGS "" CACHE STRING "Further link flags of the module (to compare builds)")
# The files' level goes to the compiles alone: emcc keeps -Oz's shrink level for the link
# even when a later -O3 names another, so the build type's flags (on the link line too) carry
# no -O.
string(REGEX REPLACE "-O[0-3sz]" "" CMAKE_CXX_FLAGS_RELEASE "${CMAKE_CXX_FLAGS_RELEASE}")
target_compile_options(tamber_options INTERFACE $<$<CONFIG:Release>:-${TAMBER_WASM_OPT}>)
separate_arguments(_tamber_wasm_link_flags UNIX_COMMAND "${TAMBER_WASM_LINK_FLAGS}")
if(TAMBER_WASM_HOT_OPT)
    list(TRANSFORM TAMBER_WASM_HOT_FILES PREPEND "${CMAKE_SOURCE_DIR}/" OUTPUT_VARIABLE _tamber_hot_globs)
    file(GLOB _tamber_hot_files CONFIGURE_DEPENDS ${_tamber_hot_globs})
    # Given after the build type's flags, so this level is the one in force.
    set_source_files_properties(${_tamber_hot_files} PROPERTIES COMPILE_OPTIONS "-${TAMBER_WASM_HOT_OPT}")
endif()

set(_tamber_web_main "${CMAKE_SOURCE_DIR}/app/web/WebMain.cpp")
if(EXISTS "${_tamber_web_main}")
    add_executable(tamber_web "${_tamber_web_main}")
    target_link_libraries(tamber_web PRIVATE tamber_app)
    tamber_define_source_dir(tamber_web)
    set_target_properties(tamber_web PROPERTIES SUFFIX ".mjs")

    list(JOIN TAMBER_WEB_EXPORTED_FUNCTIONS "," _funcs)
    list(JOIN TAMBER_WEB_EXPORTED_RUNTIME_METHODS "," _methods)
    target_link_options(tamber_web PRIVATE
        -sMODULARIZE=1
        -sEXPORT_ES6=1
        -sEXPORT_NAME=createTamberModule
        -sALLOW_MEMORY_GROWTH=1
        # The page is the module's one host: no code for Node.js, workers or shells.
        -sENVIRONMENT=web
        # Optimise the link too: at -O0 emscripten adds run-time assertions to every call
        # between JavaScript and the module, which the per-frame bridge pays for. No -lembind:
        # nothing binds through it, and its runtime was 3 KB of the compressed module code.
        $<$<CONFIG:Release>:-${TAMBER_WASM_LINK_OPT}>
        ${_tamber_wasm_link_flags}
        "-sEXPORTED_FUNCTIONS=[${_funcs}]"
        "-sEXPORTED_RUNTIME_METHODS=[${_methods}]")

    # emcc runs wasm-opt once; run to a fixed point it takes another 1.8 KB off what is served.
    if(CMAKE_BUILD_TYPE STREQUAL "Release")
        find_program(TAMBER_WASM_OPT_TOOL NAMES wasm-opt REQUIRED)
        set(_tamber_wasm "$<TARGET_FILE_DIR:tamber_web>/tamber_web.wasm")
        add_custom_command(TARGET tamber_web POST_BUILD
            COMMAND "${TAMBER_WASM_OPT_TOOL}" "${_tamber_wasm}" --enable-exception-handling --enable-sign-ext
                --enable-mutable-globals -${TAMBER_WASM_LINK_OPT} --converge -o "${_tamber_wasm}"
            VERBATIM)
    endif()

    # platform/web/*.js are JS libraries the C++ side imports functions from.
    file(GLOB _tamber_js_libraries CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/platform/web/*.js")
    foreach(js IN LISTS _tamber_js_libraries)
        target_link_options(tamber_web PRIVATE "SHELL:--js-library \"${js}\"")
    endforeach()
    set_property(TARGET tamber_web APPEND PROPERTY LINK_DEPENDS ${_tamber_js_libraries})

    # The text assets ride inside the module at /assets, packed by scripts/pack_assets.py (the
    # JSON without its blanks); the sounds are synthesized by the page.
    file(GLOB_RECURSE _tamber_web_assets CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/*")
    set(_tamber_packed "${CMAKE_BINARY_DIR}/assets")
    set(_tamber_packed_stamp "${CMAKE_BINARY_DIR}/assets.stamp")
    add_custom_command(OUTPUT "${_tamber_packed_stamp}"
        COMMAND "${TAMBER_PYTHON3}" "${CMAKE_SOURCE_DIR}/scripts/pack_assets.py" "${CMAKE_SOURCE_DIR}/assets"
            "${_tamber_packed}" "${_tamber_packed_stamp}"
        DEPENDS "${CMAKE_SOURCE_DIR}/scripts/pack_assets.py" ${_tamber_web_assets}
        COMMENT "Packing the assets the module embeds"
        VERBATIM)
    add_custom_target(tamber_web_assets DEPENDS "${_tamber_packed_stamp}")
    add_dependencies(tamber_web tamber_web_assets)
    target_link_options(tamber_web PRIVATE "SHELL:--embed-file \"${_tamber_packed}@/assets\"")
    set_property(TARGET tamber_web APPEND PROPERTY LINK_DEPENDS "${_tamber_packed_stamp}")
endif()
