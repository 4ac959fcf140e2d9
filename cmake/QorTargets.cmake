# Helpers shared by every folder.
#
# Logic libraries hold plain C++ and never link Qt: a Qt include there does not
# compile, since Qt's include paths reach only form libraries.

set(QOR_WARNINGS -Wall -Wextra)
# CI builds with warnings as errors (QOR_WERROR=ON from .ci/run); a user's
# newer compiler with new warnings still builds.
option(QOR_WERROR "Treat warnings in our code as errors" OFF)
if(QOR_WERROR)
  list(APPEND QOR_WARNINGS -Werror)
endif()

function(qor_apply_common target)
  target_compile_options(${target} PRIVATE ${QOR_WARNINGS})
  if(QOR_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# A test process that talks TLS to a server process unwinds every allocation
# in full under the sanitizers (the test support's __asan_default_options);
# the processes it starts do not.
set(QOR_RPC_TEST_ENV "QOR_TEST_FULL_STACKS=set:1")

# qor_logic_library(NAME SOURCES ... [LIBS ...] [PRIVATE_LIBS ...])
function(qor_logic_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  qor_apply_common(${name})
  set_property(TARGET ${name} PROPERTY QOR_LOGIC ON)
  # Refuse a Qt dependency on a logic library at configure time.
  foreach(lib IN LISTS ARG_LIBS ARG_PRIVATE_LIBS)
    if(lib MATCHES "^Qt6::")
      message(FATAL_ERROR "logic library ${name} must not link ${lib}")
    endif()
  endforeach()
endfunction()

# qor_forms_library(NAME SOURCES ... [LIBS ...] [PRIVATE_LIBS ...]): Qt widgets allowed.
function(qor_forms_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  find_package(Qt6 REQUIRED COMPONENTS Widgets PrintSupport)
  add_library(${name} SHARED ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} Qt6::Widgets PRIVATE ${ARG_PRIVATE_LIBS})
  qor_apply_common(${name})
endfunction()

# qor_test(NAME SOURCES ... LIBS ... [QT] [RPC]): one GoogleTest binary registered with CTest.
# RPC: its tests talk to a server process over TLS in their own process.
function(qor_test name)
  if(NOT QOR_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "QT;RPC" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE QOR_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
                                             QOR_BIN_DIR="${QOR_BIN_DIR}")
  set_target_properties(${name} PROPERTIES BUILD_RPATH "${QOR_BIN_DIR}")
  qor_apply_common(${name})
  set(props ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(ARG_RPC)
    list(APPEND props ENVIRONMENT_MODIFICATION "${QOR_RPC_TEST_ENV}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${props})
endfunction()

# qor_bench(NAME SOURCES ... LIBS ...): a Google Benchmark program in build/bench.
function(qor_bench name)
  if(NOT QOR_BUILD_BENCH)
    return()
  endif()
  find_package(benchmark REQUIRED)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
                                           BUILD_RPATH "${QOR_BIN_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  # BenchRatios.h: a benchmark's ratio to its baseline, printed after the table.
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/bench/common)
  qor_apply_common(${name})
endfunction()

# qor_remote_road(NAME): the tests of NAME once more, through a QORAppServer
# process on 127.0.0.1 in place of the embedded server (QOR_TEST_SERVER=remote;
# the demo theatre's fixture starts the process), under the label "remote".
function(qor_remote_road name)
  if(NOT TARGET ${name})
    return()
  endif()
  gtest_discover_tests(${name} TEST_PREFIX "remote." DISCOVERY_MODE PRE_TEST
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                                  ENVIRONMENT_MODIFICATION "QOR_TEST_SERVER=set:remote" LABELS remote)
  add_dependencies(${name} QORAppServer)
endfunction()
