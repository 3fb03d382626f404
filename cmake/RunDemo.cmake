# Runs decodesrc on the bundled example module, the way a firmware build
# does: the tool copied beside the module source, one call per module.
#   -DEXE=<built decodesrc> -DEXAMPLE=<module source> -DDIR=<demo directory>
#   -DEMULATOR=<optional runner, such as wine>
get_filename_component(exe_name "${EXE}" NAME)
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")
file(COPY "${EXE}" DESTINATION "${DIR}")
file(COPY "${EXAMPLE}" DESTINATION "${DIR}")
get_filename_component(source_name "${EXAMPLE}" NAME)
get_filename_component(base_name "${EXAMPLE}" NAME_WE)

execute_process(
  COMMAND ${EMULATOR} "${DIR}/${exe_name}" "${source_name}" "${base_name}.bin"
  WORKING_DIRECTORY "${DIR}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "decodesrc exited with status ${status}")
endif()

file(SIZE "${DIR}/${base_name}.bin" image_size)
file(READ "${DIR}/${base_name}.bin" image_hex HEX)
string(REGEX REPLACE "(..)" "\\1 " image_hex "${image_hex}")
message("")
message("Image  ${DIR}/${base_name}.bin (${image_size} bytes):")
message("  ${image_hex}")
message("Header ${DIR}/${base_name}.h:")
execute_process(COMMAND ${CMAKE_COMMAND} -E cat "${DIR}/${base_name}.h")
