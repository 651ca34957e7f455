# Run by ctest (TEST_INCLUDE_FILES): one ctest entry per GoogleTest suite of a
# test program, so the cases of a suite share one process (one QApplication)
# while suites still run in parallel and a hang is caught per suite.
# Inputs: SHOP_SUITE_CMAKE, SHOP_SUITE_EXE, SHOP_SUITE_PREFIX, SHOP_SUITE_OUT, SHOP_SUITE_ENV,
# SHOP_SUITE_TIMEOUT. The list is made again whenever the program is newer.
if(NOT EXISTS "${SHOP_SUITE_EXE}")
  add_test("${SHOP_SUITE_PREFIX}_NOT_BUILT" "${SHOP_SUITE_EXE}")
  return()
endif()
if(NOT EXISTS "${SHOP_SUITE_OUT}" OR "${SHOP_SUITE_EXE}" IS_NEWER_THAN "${SHOP_SUITE_OUT}")
  execute_process(
    COMMAND "${SHOP_SUITE_CMAKE}" -E env QT_QPA_PLATFORM=offscreen "${SHOP_SUITE_EXE}" --gtest_list_tests
    OUTPUT_VARIABLE listing ERROR_VARIABLE listing_err RESULT_VARIABLE rc TIMEOUT 60)
  set(content "")
  if(NOT rc EQUAL 0)
    # A program that cannot even list its cases fails as one entry.
    string(APPEND content "add_test([=[${SHOP_SUITE_PREFIX}_LIST_FAILED]=] [=[${SHOP_SUITE_CMAKE}]=] -E false)\n")
  else()
    string(REPLACE "\n" ";" lines "${listing}")
    foreach(line IN LISTS lines)
      # Suite lines start in the first column and end with "." (a typed or
      # parameterised suite carries a "  # TypeParam = ..." comment).
      if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
        set(suite "${CMAKE_MATCH_1}")
        set(name "${SHOP_SUITE_PREFIX}.${suite}")
        string(APPEND content
          "add_test([=[${name}]=] [=[${SHOP_SUITE_EXE}]=] [=[--gtest_filter=${suite}.*]=])\n"
          "set_tests_properties([=[${name}]=] PROPERTIES TIMEOUT ${SHOP_SUITE_TIMEOUT} ENVIRONMENT [=[${SHOP_SUITE_ENV}]=])\n")
      endif()
    endforeach()
  endif()
  file(WRITE "${SHOP_SUITE_OUT}" "${content}")
endif()
include("${SHOP_SUITE_OUT}")
