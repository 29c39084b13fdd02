# project_add_test(name SOURCES ... LIBS ... [LABELS ...])
# Builds a GoogleTest program, registers its tests with ctest and runs them on the offscreen platform.
function(project_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE simtrader_compile_settings GTest::gtest GTest::gmock ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_compile_definitions(${name} PRIVATE
        SIMTRADER_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        SIMTRADER_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures"
        SIMTRADER_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
    include(GoogleTest)
    gtest_discover_tests(${name}
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${ARG_LABELS}"
        DISCOVERY_TIMEOUT 60)
endfunction()
