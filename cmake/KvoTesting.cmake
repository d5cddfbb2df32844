# One way to register every test: kvo_add_test(NAME <name> SOURCES <files...> [LIBS <targets...>] [QT])
# GoogleTest suites link gtest_main; QT suites are QtTest programs with their own main. Each test runs
# under the offscreen Qt platform and finds the built deliverables through KVO_BIN_DIR.
find_package(GTest REQUIRED)

set(KVO_TEST_BIN_DIR ${CMAKE_BINARY_DIR}/tests)

# Every test runs through tests/keep-output.sh, so that a failing run keeps its output (and the walks
# their pictures) in test-runs/<test>/<time>-<pid> of the build folder, which the next run leaves alone.
# kvo_test_command(<variable> <test name> <command...>) gives the command line to register.
set(KVO_TEST_RUNS_DIR ${CMAKE_BINARY_DIR}/test-runs)
function(kvo_test_command out name)
    set(${out} /bin/bash ${CMAKE_SOURCE_DIR}/tests/keep-output.sh ${KVO_TEST_RUNS_DIR} ${name} 77 ${ARGN}
        PARENT_SCOPE)
endfunction()

function(kvo_add_test)
    cmake_parse_arguments(T "QT" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KVO_TEST_BIN_DIR})
    if(T_QT)
        target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
    else()
        target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main GTest::gmock ${T_LIBS})
    endif()
    if(TARGET kvo_testsupport)
        target_link_libraries(${T_NAME} PRIVATE kvo_testsupport)
    endif()
    kvo_test_command(command ${T_NAME} $<TARGET_FILE:${T_NAME}>)
    add_test(NAME ${T_NAME} COMMAND ${command})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES
        TIMEOUT ${T_TIMEOUT}
        LABELS "${T_LABELS}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KVO_BIN_DIR=${KVO_BIN_DIR};KVO_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
    if(KVO_SANITIZER_ENV)
        set_property(TEST ${T_NAME} APPEND PROPERTY ENVIRONMENT ${KVO_SANITIZER_ENV})
    endif()
endfunction()
