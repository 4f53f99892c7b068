# Settings shared by every target: include root, warnings, sanitizers.
add_library(tamber_options INTERFACE)
target_include_directories(tamber_options INTERFACE "${CMAKE_SOURCE_DIR}")
target_compile_features(tamber_options INTERFACE cxx_std_20)

# The one warning set every file of every build is held to (tests and benchmarks included).
# The sanitizer build that `make test` runs makes them errors (TAMBER_WERROR), so code that
# warns cannot land.
set(TAMBER_WARNINGS -Wall -Wextra -Wpedantic -Wconversion -Wshadow)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # Clang's -Wconversion also warns on every int index into a container; GCC's, for C++, does not.
    list(APPEND TAMBER_WARNINGS -Wno-sign-conversion)
endif()
target_compile_options(tamber_options INTERFACE ${TAMBER_WARNINGS})
if(TAMBER_WERROR)
    target_compile_options(tamber_options INTERFACE -Werror)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # GCC 12 at -O2 reports an overlapping memcpy inside libstdc++ for every `"text" + string`
    # (GCC bug 105651, fixed in GCC 13); the code it points at is correct.
    target_compile_options(tamber_options INTERFACE -Wno-restrict)
endif()

if(EMSCRIPTEN)
    # engine/Coroutine.h maps to <experimental/coroutine> under libc++ 14; clang warns on every use.
    target_compile_options(tamber_options INTERFACE -Wno-deprecated-experimental-coroutine)
    if(TAMBER_WASM_EXCEPTIONS)
        # WebAssembly's own exception handling: -fexceptions would route every call that may
        # throw through a JavaScript wrapper, which doubled the cost of a game frame.
        target_compile_options(tamber_options INTERFACE -fwasm-exceptions)
        target_link_options(tamber_options INTERFACE -fwasm-exceptions)
    endif()
endif()

if(TAMBER_SANITIZE)
    if(EMSCRIPTEN)
        message(FATAL_ERROR "TAMBER_SANITIZE is for native builds")
    endif()
    set(_tamber_san -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_compile_options(tamber_options INTERFACE ${_tamber_san} -O1 -g)
    target_link_options(tamber_options INTERFACE ${_tamber_san})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # GCC's flow analysis under ASan reports uninitialized reads inside <regex> and <functional>.
        target_compile_options(tamber_options INTERFACE -Wno-maybe-uninitialized)
    endif()
endif()

if(TAMBER_FUZZ)
    if(EMSCRIPTEN OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "TAMBER_FUZZ needs a native clang build (the fuzz preset)")
    endif()
    # Coverage feedback for libFuzzer in every library; the targets link the fuzzer's main.
    target_compile_options(tamber_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
