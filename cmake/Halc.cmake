# Build helpers shared by every folder.
#
# halc_library(NAME DIR <dir> [EXCLUDE regex] [OWN_UNIT regex] [DEPS ...] [PRIVATE_DEPS ...])
#   One static library per folder; its sources are every .cpp/.c below DIR
#   (re-globbed at build time, so adding a file needs no CMake edit).
#   Sources matching OWN_UNIT stay out of the unity batches (files compiled
#   for another instruction set, or sibling codecs sharing internal names).
#   Libraries are linked whole (WHOLE_ARCHIVE) so that classes which only
#   register themselves from static initialisers are never dropped.
function(halc_library name)
  cmake_parse_arguments(A "" "DIR;EXCLUDE;OWN_UNIT" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp ${A_DIR}/*.c)
  if(A_EXCLUDE AND srcs)
    list(FILTER srcs EXCLUDE REGEX "${A_EXCLUDE}")
  endif()
  if(A_OWN_UNIT AND srcs)
    set(own ${srcs})
    list(FILTER own INCLUDE REGEX "${A_OWN_UNIT}")
    if(own)
      set_source_files_properties(${own} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endif()
  if(NOT srcs)
    # A folder without code yet still makes a (empty) static library, so that
    # every project library links the same way.
    set(srcs ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${srcs} "// ${name} has no code yet.\n")
  endif()
  add_library(${name} STATIC ${srcs})
  set_property(GLOBAL APPEND PROPERTY HALC_LIBRARIES ${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  halc_link_scope(${name} PUBLIC ${A_DEPS})
  target_link_libraries(${name} PRIVATE ${A_PRIVATE_DEPS})
endfunction()

# Links project libraries whole, everything else plainly.
function(halc_link_scope target scope)
  get_property(ours GLOBAL PROPERTY HALC_LIBRARIES)
  foreach(d ${ARGN})
    if(d IN_LIST ours)
      target_link_libraries(${target} ${scope} "$<LINK_LIBRARY:WHOLE_ARCHIVE,${d}>")
    else()
      target_link_libraries(${target} ${scope} ${d})
    endif()
  endforeach()
endfunction()

# Links executables against libraries whole (see halc_library).
function(halc_link target)
  halc_link_scope(${target} PRIVATE ${ARGN})
endfunction()

# ctest runs each test binary as one process; a developer who wants a ctest
# entry per case (ctest -R Suite.Case) configures with HALC_CTEST_PER_CASE=ON.
option(HALC_CTEST_PER_CASE "Register every GoogleTest case with ctest, one process each" OFF)

# The compile options of every test executable's own files (and of the
# precompiled test headers, which must be built with the same ones).
function(halc_test_options target)
  # Under the sanitizers the test code itself is built unoptimised: its
  # macro-heavy bodies compile in less than half the time, and the code under
  # test (the libraries) keeps its -O1.
  # So is it in the release build, where CI runs every test binary once more:
  # the libraries keep the program's -O3 (the build as it plays) and the test
  # bodies compile in about half the time.
  if(HALC_SANITIZE OR HALC_SANITIZE_THREAD)
    target_compile_options(${target} PRIVATE -O0)
  else()
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-O0>)
  endif()
  # GCC 12 at -O3, or across a unity batch, reports byte-vector inserts and
  # patches in test fixtures as out of bounds (false alarms after inlining);
  # the libraries keep the checks.
  if(CMAKE_UNITY_BUILD)
    set(inlined_widely 1)
  else()
    set(inlined_widely $<CONFIG:Release>)
  endif()
  target_compile_options(${target} PRIVATE
    $<$<AND:$<CXX_COMPILER_ID:GNU>,${inlined_widely}>:-Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread>)
  # A fixture in a file's anonymous namespace is "from another file" once the
  # file is part of a unity batch; each test file keeps its own names.
  if(CMAKE_UNITY_BUILD)
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  # _REENTRANT, which the SDL users get from its flags, for all: the system
  # headers test it, and a precompiled header serves only files that agree
  # with it on every macro it tests (it changes nothing else under glibc).
  target_compile_definitions(${target} PRIVATE _REENTRANT
    HALC_SOURCE_DIR="${PROJECT_SOURCE_DIR}" HALC_BINARY_DIR="${PROJECT_BINARY_DIR}")
endfunction()

# tests/support/TestHeaders.h precompiled by a target of its own, which every
# test executable's files read (-DHALC_TEST_PCH=OFF: each file parses them).
# Off by default behind a compiler launcher: ccache does not cache a file that
# reads a precompiled header unless told to be sloppy about it.
if(CMAKE_CXX_COMPILER_LAUNCHER)
  set(halc_test_pch_default OFF)
else()
  set(halc_test_pch_default ON)
endif()
option(HALC_TEST_PCH "Precompile the test files' system headers once" ${halc_test_pch_default})
function(halc_test_headers)
  if(TARGET halc_test_headers)
    return()
  endif()
  add_library(halc_test_headers OBJECT ${PROJECT_SOURCE_DIR}/tests/support/TestHeaders.cpp)
  set_target_properties(halc_test_headers PROPERTIES UNITY_BUILD OFF)
  target_link_libraries(halc_test_headers PRIVATE GTest::gtest GTest::gmock)
  halc_test_options(halc_test_headers)
  target_precompile_headers(halc_test_headers PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/TestHeaders.h)
endfunction()

# halc_test(NAME DIR <dir under tests/> [EXCLUDE regex] [SHARDS N] [LONG] [LABELS ...] DEPS ...):
# one GoogleTest executable test_NAME from every .cpp below tests/<dir>,
# registered with ctest (with SHARDS, as N processes test_NAME_0.. that share
# its cases out, so that a long executable does not hold up the end of a
# parallel run; LONG, for one whose cases share a long run and stay in one
# process: started first, as the shards are). Each label L also gets a target tests_L that builds every
# executable carrying it, so a sanitizer run builds only what it runs.
function(halc_test name)
  cmake_parse_arguments(A "LONG" "DIR;EXCLUDE;SHARDS" "DEPS;LABELS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${A_DIR}/*.cpp)
  if(A_EXCLUDE AND srcs)
    list(FILTER srcs EXCLUDE REGEX "${A_EXCLUDE}")
  endif()
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${name} ${srcs} ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  halc_link(test_${name} ${A_DEPS})
  target_link_libraries(test_${name} PRIVATE GTest::gtest GTest::gmock)
  halc_test_options(test_${name})
  # GoogleTest and the standard headers, parsed once for all test executables
  # (about three seconds of every test file's compilation otherwise).
  if(HALC_TEST_PCH)
    halc_test_headers()
    target_precompile_headers(test_${name} REUSE_FROM halc_test_headers)
  endif()
  # Temporary files and the program's default flash folder go to folders the
  # check around the run (tests/CMakeLists.txt) finds empty again at its end.
  set(props TIMEOUT 600 FIXTURES_REQUIRED halc_test_files
    ENVIRONMENT "TMPDIR=${PROJECT_BINARY_DIR}/test-files/tmp"
    # A second variable through its own property: gtest_discover_tests flattens lists.
    ENVIRONMENT_MODIFICATION "XDG_DATA_HOME=set:${PROJECT_BINARY_DIR}/test-files/data")
  if(A_LABELS)
    list(APPEND props LABELS "${A_LABELS}")
    foreach(label ${A_LABELS})
      if(NOT TARGET tests_${label})
        add_custom_target(tests_${label})
      endif()
      add_dependencies(tests_${label} test_${name})
    endforeach()
  endif()
  if(HALC_CTEST_PER_CASE)
    gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${PROJECT_BINARY_DIR} PROPERTIES ${props})
  else()
    # The whole binary in one process: state one test leaves behind fails the
    # run, and the sanitised start-up is paid once, not once per case.
    list(TRANSFORM props REPLACE "^600$" "1800")
    if(A_SHARDS AND A_SHARDS GREATER 1)
      math(EXPR last "${A_SHARDS} - 1")
      foreach(i RANGE ${last})
        add_test(NAME test_${name}_${i}
          COMMAND ${CMAKE_COMMAND} -E env GTEST_TOTAL_SHARDS=${A_SHARDS} GTEST_SHARD_INDEX=${i}
                  $<TARGET_FILE:test_${name}> --gtest_brief=1
          WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
        # Started first by a fresh ctest (no timings yet): these are the long ones.
        set_tests_properties(test_${name}_${i} PROPERTIES ${props} COST 1000)
      endforeach()
    else()
      add_test(NAME test_${name} COMMAND test_${name} --gtest_brief=1
        WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
      if(A_LONG)
        list(APPEND props COST 1000)
      endif()
      set_tests_properties(test_${name} PROPERTIES ${props})
    endif()
  endif()
endfunction()

# bench/BenchHeaders.h precompiled by a target of its own, which every
# benchmark executable's files read (-DHALC_BENCH_PCH=ON). Off by default: at
# -O3, GCC 12 reports std::string concatenations inlined after the
# precompiled standard headers as memcpy calls beyond any object (a false
# alarm, which -Werror makes a broken build), and which files it hits changes
# as files change; it saves about a minute of CPU time in a full build.
option(HALC_BENCH_PCH "Precompile the benchmark files' system headers once" OFF)

# The compile options of every benchmark executable's files (and of the
# precompiled benchmark headers, which must be built with the same ones):
# _REENTRANT, which the SDL users get from its flags, for all, as in the tests.
function(halc_bench_options target)
  target_compile_definitions(${target} PRIVATE _REENTRANT)
endfunction()

function(halc_bench_headers)
  if(TARGET halc_bench_headers)
    return()
  endif()
  add_library(halc_bench_headers OBJECT ${PROJECT_SOURCE_DIR}/bench/BenchHeaders.cpp)
  set_target_properties(halc_bench_headers PROPERTIES UNITY_BUILD OFF)
  target_link_libraries(halc_bench_headers PRIVATE benchmark::benchmark)
  halc_bench_options(halc_bench_headers)
  target_precompile_headers(halc_bench_headers PRIVATE ${PROJECT_SOURCE_DIR}/bench/BenchHeaders.h)
endfunction()

# halc_bench(AREA DEPS ...): bench_AREA from every .cpp below bench/AREA.
function(halc_bench area)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${area}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(bench_${area} ${srcs})
  # Benchmark files each set up a scene of their own under the same few names,
  # and only the release build compiles them: file by file.
  set_target_properties(bench_${area} PROPERTIES UNITY_BUILD OFF)
  halc_link(bench_${area} ${A_DEPS})
  target_link_libraries(bench_${area} PRIVATE benchmark::benchmark benchmark::benchmark_main)
  halc_bench_options(bench_${area})
  # Google Benchmark and the standard headers, parsed once for all benchmark
  # executables; the files' own code keeps the release optimisation.
  if(HALC_BENCH_PCH)
    halc_bench_headers()
    target_precompile_headers(bench_${area} REUSE_FROM halc_bench_headers)
  endif()
endfunction()
