# Helpers that give every library of the project the same shape.

set(TND_PCH_HEADERS <algorithm> <array> <cstdint> <cstring> <functional> <map> <memory> <string> <string_view>
    <unordered_map> <utility> <vector>)

# tnd_library(NAME SHARED|STATIC SOURCES ... PUBLIC_DEPS ... PRIVATE_DEPS ...)
# A platform library: its headers are included as "name/Header.h" from platform/.
function(tnd_library name kind)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
    add_library(${name} ${kind} ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/platform>)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    target_precompile_headers(${name} PRIVATE ${TND_PCH_HEADERS})
endfunction()

# Test sources join one executable per area, so that a cold build links few binaries.
function(tnd_test_executable name)
    add_executable(${name} ${CMAKE_SOURCE_DIR}/tests/support/IsolatedSettings.cpp)
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_precompile_headers(${name} PRIVATE ${TND_PCH_HEADERS} <gtest/gtest.h>)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "TND_TEST_CONFIG_ROOT=${CMAKE_BINARY_DIR}/test-config")
endfunction()
