# The check that tests leave no file behind, run by ctest around every test
# (tests/CMakeLists.txt): before, it empties the folders the tests get as
# TMPDIR and XDG_DATA_HOME and notes the build folder's top level and the
# source tree's untracked files; after, all three must be as they were.
#   cmake -DMODE=before|after -DBINARY_DIR=... -DSOURCE_DIR=... -P TestFiles.cmake
cmake_minimum_required(VERSION 3.25)
set(sandbox ${BINARY_DIR}/test-files)

function(top_level out)
  file(GLOB entries RELATIVE ${BINARY_DIR} ${BINARY_DIR}/*)
  list(REMOVE_ITEM entries test-files Testing)
  list(SORT entries)
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()

function(source_changes out)
  set(${out} "" PARENT_SCOPE)
  find_program(git git)
  if(git AND EXISTS ${SOURCE_DIR}/.git)
    # New files only: edits to tracked files during a run are a person's.
    execute_process(COMMAND ${git} -C ${SOURCE_DIR} ls-files --others --exclude-standard
                    OUTPUT_VARIABLE changes RESULT_VARIABLE failed ERROR_QUIET)
    if(NOT failed)
      set(${out} "${changes}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

top_level(top)
source_changes(changes)
if(MODE STREQUAL "before")
  file(REMOVE_RECURSE ${sandbox})
  file(MAKE_DIRECTORY ${sandbox}/tmp ${sandbox}/data ${sandbox}/notes)
  file(WRITE ${sandbox}/notes/top-level.txt "${top}")
  file(WRITE ${sandbox}/notes/source.txt "${changes}")
  return()
endif()

set(problems "")
file(GLOB_RECURSE left LIST_DIRECTORIES true ${sandbox}/tmp/* ${sandbox}/data/*)
foreach(path ${left})
  string(APPEND problems "left behind: ${path}\n")
endforeach()
file(READ ${sandbox}/notes/top-level.txt before)
foreach(entry ${top})
  if(NOT entry IN_LIST before)
    string(APPEND problems "left behind in the build folder: ${BINARY_DIR}/${entry}\n")
  endif()
endforeach()
file(READ ${sandbox}/notes/source.txt source_before)
if(NOT changes STREQUAL source_before)
  string(APPEND problems "new files in the source tree (untracked before:\n${source_before}after:\n${changes})\n")
endif()
if(problems)
  message(FATAL_ERROR "Tests must write only under their own temporary folder and remove it:\n${problems}")
endif()
