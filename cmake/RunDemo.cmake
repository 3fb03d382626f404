# Shows the main job: a link run of the example firmware's four modules, as
# a firmware build runs it after the compiler has written their assembly
# sources into its object directory. Prints the map, the used bytes of the
# image and one header.
#   -DEXE=<built decodesrc> -DEXAMPLES=<examples/build> -DDIR=<demo directory>
#   -DEMULATOR=<optional runner, such as wine>
set(modules app/main lib/tables app/uart lib/calib)
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}/obj")
set(sources)
foreach(module ${modules})
  get_filename_component(folder "${module}" DIRECTORY)
  file(COPY "${EXAMPLES}/${module}.SRC" DESTINATION "${DIR}/obj/${folder}")
  list(APPEND sources ${module}.SRC)
endforeach()

# The command as a shell runs it, its arguments one blank apart.
string(JOIN " " shown ${sources})
message("decodesrc -C obj -o image.bin --map image.map ${shown}")
execute_process(
  COMMAND ${EMULATOR} "${EXE}" -C obj -o image.bin --map image.map ${sources}
  WORKING_DIRECTORY "${DIR}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "decodesrc exited with status ${status}")
endif()

# The bytes of a range of the image, as hex pairs after its address.
function(show_bytes label from count)
  file(READ "${DIR}/obj/image.bin" bytes OFFSET ${from} LIMIT ${count} HEX)
  string(REGEX REPLACE "(..)" "\\1 " bytes "${bytes}")
  message("  ${label}: ${bytes}")
endfunction()

message("")
message("Map ${DIR}/obj/image.map:")
execute_process(COMMAND ${CMAKE_COMMAND} -E cat "${DIR}/obj/image.map")
file(SIZE "${DIR}/obj/image.bin" image_size)
message("")
message("Image ${DIR}/obj/image.bin (${image_size} bytes, 0xFF where the map says free):")
show_bytes(0x0000 0 43)
show_bytes(0x7F00 32512 4)
message("")
message("Header ${DIR}/obj/lib/tables.h, for the C files that use its tables:")
execute_process(COMMAND ${CMAKE_COMMAND} -E cat "${DIR}/obj/lib/tables.h")
