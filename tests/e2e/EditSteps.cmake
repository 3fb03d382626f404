# The steps of the build tests that edit a source between builds: a wait, so
# that the edit is newer than every output by the clocks make and Ninja
# read, and an edit that must find its text.

function(wait_a_second)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 1.1)
endfunction()

function(replace_in file from to)
  file(READ "${file}" text)
  string(REPLACE "${from}" "${to}" edited "${text}")
  if(edited STREQUAL text)
    message(FATAL_ERROR "${file} holds no '${from}'")
  endif()
  file(WRITE "${file}" "${edited}")
endfunction()
