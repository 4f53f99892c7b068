# Fuzz targets: one libFuzzer program per fuzz/*Fuzz.cpp, built by clang with ASan and UBSan
# (the fuzz preset). scripts/fuzz.sh runs them over the seed corpus in fuzz/corpus/<target>.

file(GLOB _tamber_fuzz_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/fuzz/*Fuzz.cpp")
add_custom_target(tamber_fuzz)
foreach(source IN LISTS _tamber_fuzz_sources)
    get_filename_component(name "${source}" NAME_WE)
    add_executable(${name} "${source}")
    target_link_libraries(${name} PRIVATE tamber_app)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    tamber_define_source_dir(${name})
    add_dependencies(tamber_fuzz ${name})
endforeach()
