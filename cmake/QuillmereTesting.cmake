# These functions set how the tests run. Each ctest name starts with its suite (store., platform.,
# ui., packaging., e2e., fuzz.) and carries the suite as a label, so `ctest -R store` or `ctest -L
# ui` picks one; in the sanitizer build each also carries its sanitizer's label (asan, or tsan).
# Every test program makes its own temporary home (tests/support/TemporaryHome.h); ctest adds the
# offscreen platform and a folder for what a test keeps for a look after a failure.

if(QUILLMERE_SANITIZE)
  set(QUILLMERE_SANITIZER_LABEL asan)
  # Reports come with their stacks, and the leaks kept on purpose (tests/lsan.supp) are overlooked.
  set(QUILLMERE_SANITIZER_ENVIRONMENT UBSAN_OPTIONS=print_stacktrace=1
      LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp)
endif()

# A modal run that a failed check left open must not hang the suite.
set(QUILLMERE_QTEST_FUNCTION_TIMEOUT_MS 20000)
set(QUILLMERE_TEST_TIMEOUT_S 120)

# Some suites run once more under this decimal-comma locale, generated without root by the
# fixture test setup.de_DE_locale (defined in tests/).
set(QUILLMERE_DE_DE_LOCALE_DIR "${CMAKE_BINARY_DIR}/tests/locale")
set(QUILLMERE_DE_DE_ENVIRONMENT
    "LOCPATH=${QUILLMERE_DE_DE_LOCALE_DIR};LANG=de_DE.UTF-8;LC_ALL=de_DE.UTF-8;QM_EXPECT_DECIMAL_COMMA=1")

function(quillmere_test_environment_of test out)
  set(output "${CMAKE_BINARY_DIR}/test-output/${test}")
  file(MAKE_DIRECTORY "${output}")
  set(${out} QT_QPA_PLATFORM=offscreen QUILLMERE_TEST_OUTPUT=${output} ${QUILLMERE_SANITIZER_ENVIRONMENT} PARENT_SCOPE)
endfunction()

# The function quillmere_add_test(<suite> <name> <command>...) adds one ctest entry, <suite>.<name>.
function(quillmere_add_test suite name)
  set(test ${suite}.${name})
  add_test(NAME ${test} COMMAND ${ARGN})
  quillmere_test_environment_of(${test} env)
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "${env}")
  set_property(TEST ${test} PROPERTY LABELS ${suite} ${QUILLMERE_SANITIZER_LABEL})
endfunction()

# The function quillmere_add_qt_test(<suite> <name> <executable>) adds a Qt Test executable with
# a short per-function timeout.
function(quillmere_add_qt_test suite name executable)
  quillmere_add_test(${suite} ${name} ${executable})
  set_property(TEST ${suite}.${name} APPEND PROPERTY ENVIRONMENT
               "QTEST_FUNCTION_TIMEOUT=${QUILLMERE_QTEST_FUNCTION_TIMEOUT_MS}")
  set_property(TEST ${suite}.${name} PROPERTY TIMEOUT ${QUILLMERE_TEST_TIMEOUT_S})
endfunction()

# The function quillmere_add_qt_test_de_DE(<suite> <name> <executable>) adds the same once more
# as <suite>.<name>.de_DE, under the decimal-comma locale.
function(quillmere_add_qt_test_de_DE suite name executable)
  quillmere_add_qt_test(${suite} ${name}.de_DE ${executable})
  set_property(TEST ${suite}.${name}.de_DE APPEND PROPERTY ENVIRONMENT "${QUILLMERE_DE_DE_ENVIRONMENT}")
  set_property(TEST ${suite}.${name}.de_DE PROPERTY FIXTURES_REQUIRED de_DE_locale)
endfunction()

# With quillmere_add_gtest(<suite> <target>), each GoogleTest test becomes
# <suite>.<Suite>.<Test>, parameters named by the tables' own names rather than printed as
# bytes. These need neither a display nor an output folder.
function(quillmere_add_gtest suite target)
  include(GoogleTest)
  gtest_discover_tests(${target} TEST_PREFIX ${suite}. NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30
                       PROPERTIES LABELS ${suite})
  if(QUILLMERE_SANITIZER_LABEL)
    # The discovery gives each test one label at most: the second follows once ctest has
    # read the discovered names, which it keeps in <target>_TESTS.
    set(labels "${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake")
    file(WRITE "${labels}" "set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${suite};${QUILLMERE_SANITIZER_LABEL}\"
                    ENVIRONMENT \"${QUILLMERE_SANITIZER_ENVIRONMENT}\")\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${labels}")
  endif()
endfunction()
