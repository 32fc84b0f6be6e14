# Headers are precompiled in the sanitizer build alone, where every file would otherwise parse
# Qt's or GoogleTest's headers again. The plain build compiles each file with its own includes
# only, so that an include a file lacks still shows there.

# The layer and the dialogs include these through it; their tests add QtTest.
set(QUILLMERE_QT_HEADERS <QtWidgets> <QtPrintSupport> <functional> <memory> <string> <vector>)
set(QUILLMERE_QT_TEST_HEADERS ${QUILLMERE_QT_HEADERS} <QtTest>)
# The GoogleTest programs include these.
set(QUILLMERE_GTEST_HEADERS <gtest/gtest.h> <algorithm> <filesystem> <fstream> <functional> <random> <sstream>
    <string> <vector>)

# The function quillmere_precompile(<target> <header>...) compiles headers once for the target's own files.
function(quillmere_precompile target)
  if(QUILLMERE_SANITIZE)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# The function quillmere_precompile_shared(<name> "<header>..." <library>...) makes an object
# library of no code of its own whose headers, compiled once, the programs of its folder that
# link the same libraries reuse. Each folder has one of its own, since Qt Test gives each program
# its folder's name as a define.
function(quillmere_precompile_shared name headers)
  if(QUILLMERE_SANITIZE)
    set(source "${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp")
    file(WRITE "${source}" "")
    add_library(${name} OBJECT "${source}")
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
    target_link_libraries(${name} PRIVATE ${ARGN})
    target_precompile_headers(${name} PRIVATE ${headers})
  endif()
endfunction()

# The function quillmere_precompile_as(<target> <from>) reuses the headers <from> compiled. Both
# targets must be built with the same compiler options (and sanitizer).
function(quillmere_precompile_as target from)
  if(QUILLMERE_SANITIZE)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()
