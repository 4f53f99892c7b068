# The view contract between the core and the page, declared once in app/web/ViewSchema.json.
# scripts/make_view.py writes the C++ side (app/web/ViewLayout.h, a build output under
# build/<preset>/generated) and checks that the committed web/src/core/View.ts and
# assets/scenes/Game.json (from scripts/make_game_scene.py) are what the schema gives: the build
# fails, saying which command to run, while one of them is stale.

find_program(TAMBER_PYTHON3 NAMES python3 REQUIRED)

set(TAMBER_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
set(_view_header "${TAMBER_GENERATED_DIR}/app/web/ViewLayout.h")
set(_scene_checked "${TAMBER_GENERATED_DIR}/Game.json.checked")
file(GLOB _view_assets CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/assets/templates/*.json" "${CMAKE_SOURCE_DIR}/assets/clips/*.json"
    "${CMAKE_SOURCE_DIR}/assets/sdk/*.json")

add_custom_command(OUTPUT "${_view_header}"
    COMMAND "${TAMBER_PYTHON3}" "${CMAKE_SOURCE_DIR}/scripts/make_view.py" --cpp "${_view_header}" --check-ts
    DEPENDS "${CMAKE_SOURCE_DIR}/scripts/make_view.py" "${CMAKE_SOURCE_DIR}/app/web/ViewSchema.json"
        "${CMAKE_SOURCE_DIR}/web/src/core/View.ts" "${CMAKE_SOURCE_DIR}/assets/scenes/Game.json" ${_view_assets}
    COMMENT "View layout from app/web/ViewSchema.json"
    VERBATIM)
add_custom_command(OUTPUT "${_scene_checked}"
    COMMAND "${TAMBER_PYTHON3}" "${CMAKE_SOURCE_DIR}/scripts/make_game_scene.py" --check
    COMMAND "${CMAKE_COMMAND}" -E touch "${_scene_checked}"
    DEPENDS "${CMAKE_SOURCE_DIR}/scripts/make_game_scene.py" "${CMAKE_SOURCE_DIR}/app/web/ViewSchema.json"
        "${CMAKE_SOURCE_DIR}/assets/scenes/Game.json"
    COMMENT "Checking assets/scenes/Game.json against scripts/make_game_scene.py"
    VERBATIM)
add_custom_target(tamber_view_contract DEPENDS "${_view_header}" "${_scene_checked}")

# Every target builds after the contract (an interface library passes the dependency on).
target_include_directories(tamber_options INTERFACE "${TAMBER_GENERATED_DIR}")
add_dependencies(tamber_options tamber_view_contract)
