# The browser build (emscripten): the libraries come from the cache tools/web-deps fills, built
# from Debian's source packages, and the header-only ones through links in that cache.
set(TOLM_WEB_DEPS "${PROJECT_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH "Where tools/web-deps built the web libraries")
set(TOLM_WEB_OUTPUT "${PROJECT_SOURCE_DIR}/build/web" CACHE PATH "Folder of the page, script, wasm and packaged assets")
option(TOLM_WEB_TEST_HOOK "Expose the game's state to the page's scripts (for the browser test)" ON)
if(NOT EXISTS "${TOLM_WEB_DEPS}/lib/libSDL2.a")
    message(FATAL_ERROR "no web libraries in ${TOLM_WEB_DEPS}: run tools/web-deps (make web does)")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${TOLM_WEB_DEPS}")
list(APPEND CMAKE_PREFIX_PATH "${TOLM_WEB_DEPS}")
# emscripten has a stub SDL2 package of its own that downloads a port: ours comes first.
set(SDL2_DIR "${TOLM_WEB_DEPS}/lib/cmake/SDL2" CACHE PATH "" FORCE)
set(SDL2_mixer_DIR "${TOLM_WEB_DEPS}/lib/cmake/SDL2_mixer" CACHE PATH "" FORCE)
find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_mixer REQUIRED CONFIG)
if(NOT TARGET SDL2_mixer::SDL2_mixer)
    add_library(SDL2_mixer::SDL2_mixer INTERFACE IMPORTED)
    set_target_properties(SDL2_mixer::SDL2_mixer PROPERTIES INTERFACE_LINK_LIBRARIES SDL2_mixer::SDL2_mixer-static)
endif()

# Exceptions are caught in the web build as on the desktop (parsers and the screen manager).
set(TOLM_WEB_COMPILE_OPTIONS -fexceptions)

function(tolm_web_header_library name)
    add_library(${name} INTERFACE IMPORTED)
    set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${TOLM_WEB_DEPS}/include"
                                             INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${TOLM_WEB_DEPS}/include")
endfunction()
tolm_web_header_library(nlohmann_json::nlohmann_json)
tolm_web_header_library(CLI11::CLI11)
tolm_web_header_library(PkgConfig::STB)
tolm_web_header_library(spdlog::spdlog)
# Debian's spdlog and fmt are compiled libraries; here both are used as headers only.
set_property(TARGET spdlog::spdlog PROPERTY INTERFACE_COMPILE_DEFINITIONS SPDLOG_FMT_EXTERNAL FMT_HEADER_ONLY)
tolm_web_header_library(Tolm::md)
set_property(TARGET Tolm::md PROPERTY INTERFACE_LINK_LIBRARIES "${TOLM_WEB_DEPS}/lib/libmd.a")
set(TWEENY_INCLUDE_DIR "${TOLM_WEB_DEPS}/include")

# The page: build/web/index.html with its script, its wasm and the packaged files (the assets
# and the two fonts, at the paths the desktop reads them from).
function(tolm_web_page target)
    set(font_dir /usr/share/fonts/truetype/dejavu)
    foreach(font DejaVuSans.ttf DejaVuSans-Bold.ttf)
        if(NOT EXISTS ${font_dir}/${font})
            message(FATAL_ERROR "${font_dir}/${font} is missing: install fonts-dejavu-core")
        endif()
    endforeach()
    set(runtime_methods ccall,UTF8ToString)
    if(TOLM_WEB_TEST_HOOK)
        set(runtime_methods ${runtime_methods},FS)
    endif()
    # The page is ours and copied as it is: Debian's emcc fails minifying a generated one.
    set_target_properties(${target} PROPERTIES OUTPUT_NAME index SUFFIX ".js"
                                               RUNTIME_OUTPUT_DIRECTORY ${TOLM_WEB_OUTPUT})
    add_custom_command(TARGET ${target} POST_BUILD
                       COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/index.html ${TOLM_WEB_OUTPUT}/index.html)
    target_link_options(${target} PRIVATE
        "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets@/assets"
        "SHELL:--preload-file ${font_dir}/DejaVuSans.ttf@${font_dir}/DejaVuSans.ttf"
        "SHELL:--preload-file ${font_dir}/DejaVuSans-Bold.ttf@${font_dir}/DejaVuSans-Bold.ttf"
        -sALLOW_MEMORY_GROWTH=1
        -sFETCH=1
        -sENVIRONMENT=web
        -sEXPORTED_RUNTIME_METHODS=${runtime_methods}
        # SDL's audio calls these runtime helpers; a response file keeps the '$' away from make.
        @${PROJECT_SOURCE_DIR}/web/emcc-link.rsp)
endfunction()
