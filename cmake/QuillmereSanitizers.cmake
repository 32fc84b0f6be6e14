# The sanitizer build (clang) puts everything under AddressSanitizer and
# UndefinedBehaviorSanitizer, and quillmere_use_tsan(<target>) builds the few built once more
# under ThreadSanitizer, which cannot share a program with ASan. Every test here carries the
# label asan or tsan.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "The sanitizer build needs clang: CXX=clang++ cmake -DQUILLMERE_SANITIZE=ON ...")
endif()

set(QUILLMERE_ASAN_OPTIONS -fsanitize=address,undefined -fno-sanitize-recover=undefined)
add_compile_options(${QUILLMERE_ASAN_OPTIONS} -fno-omit-frame-pointer)
add_link_options(${QUILLMERE_ASAN_OPTIONS})

# This builds the target under TSan instead of ASan and UBSan.
function(quillmere_use_tsan target)
  foreach(property COMPILE_OPTIONS LINK_OPTIONS)
    get_target_property(options ${target} ${property})
    list(REMOVE_ITEM options ${QUILLMERE_ASAN_OPTIONS})
    set_target_properties(${target} PROPERTIES ${property} "${options};-fsanitize=thread")
  endforeach()
endfunction()
