# velkora_add_test(NAME name SOURCES a.cpp ... LIBS lib ...)
# One Qt Test program per unit. Each run gets its own HOME and XDG folders
# (tests/run-isolated.sh), so no test touches a user's settings or data.
function(velkora_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  # The list and print libraries call the suite's message boxes without naming
  # which library answers them; a test names the recording one early on its
  # line, where Debian's default --as-needed would drop it.
  if(pquormsg_recording IN_LIST T_LIBS)
    target_link_options(${T_NAME} PRIVATE LINKER:--no-as-needed)
  endif()
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  add_test(NAME ${T_NAME}
           COMMAND ${PROJECT_SOURCE_DIR}/tests/run-isolated.sh $<TARGET_FILE:${T_NAME}>)
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT 600)
endfunction()

# Adds every direct sub-folder that has a CMakeLists.txt, so that parallel
# work on sibling folders never edits the same list file.
function(velkora_add_subdirs)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
