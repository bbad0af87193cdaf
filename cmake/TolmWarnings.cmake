# One place for the flags every target of ours gets.
function(tolm_target_defaults target)
    target_compile_features(${target} PUBLIC cxx_std_20)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-missing-field-initializers
                                              -ffp-contract=off)
    # g++ 12 reports string concatenation in its own headers as overlapping copies at -O2.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
    if(EMSCRIPTEN)
        # Its library has only <experimental/coroutine>, which clang marks deprecated.
        target_compile_options(${target} PRIVATE -Wno-deprecated-experimental-coroutine ${TOLM_WEB_COMPILE_OPTIONS})
        target_link_options(${target} PUBLIC ${TOLM_WEB_COMPILE_OPTIONS})
    endif()
    if(TOLM_FUZZ)
        # Coverage for libFuzzer in every library, the sanitizers that turn a bad read into a
        # finding; warnings are the g++ builds' business.
        target_compile_options(${target} PUBLIC -fsanitize=fuzzer-no-link,address,undefined
                                                -fno-sanitize-recover=undefined -fno-omit-frame-pointer
                                                -Wno-error)
        target_link_options(${target} PUBLIC -fsanitize=address,undefined)
    endif()
    if(TOLM_SANITIZE)
        target_compile_options(${target} PUBLIC -fsanitize=address,undefined -fno-omit-frame-pointer
                                                -fno-sanitize-recover=undefined)
        target_link_options(${target} PUBLIC -fsanitize=address,undefined)
    endif()
endfunction()
