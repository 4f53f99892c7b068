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
# Runtime helpers the front end uses on the module object.
set(TAMBER_WEB_EXPORTED_RUNTIME_METHODS ccall cwrap HEAP8 HEAPU8 HEAP16 HEAPU16 HEAP32 HEAPU32 HEAPF32 HEAPF64
    UTF8ToString stringToUTF8 lengthBytesUTF8)
# Test pages replace embedded assets through the file system before the core boots.
list(APPEND TAMBER_WEB_EXPORTED_RUNTIME_METHODS FS)

# Built for size (-Oz, the compile and the link's wasm-opt): the module is most of the page's
# bytes, and only so does a first visit stay within 400 KiB (web/budget.json). It costs the core's
# step: at 24 jugglers in Chromium 0.42 ms per frame at -O3, 0.54 ms with -O3 kept for the
# frame's own code and the link, 0.69 ms at -Oz throughout (make web-bench). The frame's code
# at -O3 under an -Oz link measured no faster than -Oz, so nothing is singled out.
string(REGEX REPLACE "-O[0-3sz]" "-Oz" CMAKE_CXX_FLAGS_RELEASE "${CMAKE_CXX_FLAGS_RELEASE}")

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
        # Optimise the link too: at -O0 emscripten adds run-time assertions to every call
        # between JavaScript and the module, which the per-frame bridge pays for. No -lembind:
        # nothing binds through it, and its runtime was 3 KB of the compressed module code.
        $<$<CONFIG:Release>:-Oz>
        "-sEXPORTED_FUNCTIONS=[${_funcs}]"
        "-sEXPORTED_RUNTIME_METHODS=[${_methods}]")

    # platform/web/*.js are JS libraries the C++ side imports functions from.
    file(GLOB _tamber_js_libraries CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/platform/web/*.js")
    foreach(js IN LISTS _tamber_js_libraries)
        target_link_options(tamber_web PRIVATE "SHELL:--js-library \"${js}\"")
    endforeach()
    set_property(TARGET tamber_web APPEND PROPERTY LINK_DEPENDS ${_tamber_js_libraries})

    # The text assets ride inside the module at /assets; the sounds are fetched by the front end.
    file(GLOB_RECURSE _tamber_web_assets CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/*")
    list(FILTER _tamber_web_assets EXCLUDE REGEX "\\.(wav|md)$")
    target_link_options(tamber_web PRIVATE "SHELL:--embed-file \"${CMAKE_SOURCE_DIR}/assets@/assets\""
        "SHELL:--exclude-file \"*.wav\"" "SHELL:--exclude-file \"*.md\"")
    set_property(TARGET tamber_web APPEND PROPERTY LINK_DEPENDS ${_tamber_web_assets})
endif()
