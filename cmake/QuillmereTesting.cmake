# Every test gets a data directory of its own, so that no test ever touches the
# user's real roster, and runs without a display.
function(quillmere_test_environment_of test out)
  set(home "${CMAKE_BINARY_DIR}/test-home/${test}")
  file(MAKE_DIRECTORY "${home}")
  set(${out} "XDG_DATA_HOME=${home};QT_QPA_PLATFORM=offscreen" PARENT_SCOPE)
endfunction()

# A plain test: one executable, one ctest entry.
function(quillmere_add_test test)
  add_test(NAME ${test} COMMAND ${ARGN})
  quillmere_test_environment_of(${test} env)
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "${env}")
endfunction()

# A GoogleTest executable: each of its tests becomes a ctest entry.
function(quillmere_add_gtest target)
  include(GoogleTest)
  quillmere_test_environment_of(${target} env)
  gtest_discover_tests(${target} PROPERTIES ENVIRONMENT "${env}" DISCOVERY_TIMEOUT 30)
endfunction()
