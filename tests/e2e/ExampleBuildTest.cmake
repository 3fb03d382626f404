# Runs the example firmware build (examples/build) as a user would: make -j8,
# twice with a clean in between, and checks that every array stands in the
# image at the address its header declares; then a module with an error must
# fail the build through --strict.
#   -DMAKE=<GNU make> -DDECODESRC=<built decodesrc> -DEXAMPLE=<examples/build>
#   -DWORK=<scratch directory>

file(REMOVE_RECURSE "${WORK}")
file(COPY "${EXAMPLE}/" DESTINATION "${WORK}")

# The initial bytes of every array, as the module sources state them;
# "@name+N" is a pointer: the address of array name plus N, high byte first.
set(main_arrays g_abVersion=01030007 g_awTimerReload=fffdfffafff4)
set(tables_arrays g_abSine=80b0daf5fff5dab0804f250a000a254f g_abGamma=0001040b172a4364 g_pbSineMid=@g_abSine+8)
set(uart_arrays g_abHello=48656c6c6f0a00)
set(image_length 43)

function(build expected_result)
  execute_process(COMMAND "${MAKE}" -j8 "DECODESRC=${DECODESRC}" ${ARGN}
                  WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expected_result STREQUAL "success" AND NOT result EQUAL 0)
    message(FATAL_ERROR "the build failed (${result}):\n${out}\n${err}")
  elseif(expected_result STREQUAL "failure" AND result EQUAL 0)
    message(FATAL_ERROR "the build succeeded though a module has an error:\n${out}")
  endif()
endfunction()

# Reads every "name[...] _at_ 0xADDR;" of a header into <name>_address.
function(read_addresses module)
  file(STRINGS "${WORK}/obj/${module}.h" lines REGEX "_at_ 0x")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "([A-Za-z_0-9]+)\\[[^]]*\\] _at_ 0x([0-9A-F]+);")
      message(FATAL_ERROR "${module}.h: unexpected line '${line}'")
    endif()
    math(EXPR address "0x${CMAKE_MATCH_2}")
    set(${CMAKE_MATCH_1}_address ${address} PARENT_SCOPE)
  endforeach()
endfunction()

function(check_image)
  file(READ "${WORK}/obj/image.bin" image HEX)
  string(LENGTH "${image}" digits)
  math(EXPR length "${digits} / 2")
  if(NOT length EQUAL image_length)
    message(FATAL_ERROR "the image holds ${length} bytes, not ${image_length}")
  endif()
  foreach(module main tables uart)
    read_addresses(${module})
  endforeach()
  set(seen "")
  foreach(module main tables uart)
    foreach(entry IN LISTS ${module}_arrays)
      string(REPLACE "=" ";" entry "${entry}")
      list(GET entry 0 name)
      list(GET entry 1 bytes)
      if(NOT DEFINED ${name}_address)
        message(FATAL_ERROR "${module}.h does not place ${name}")
      endif()
      if(bytes MATCHES "^@(.+)\\+([0-9]+)$")
        math(EXPR pointer "${${CMAKE_MATCH_1}_address} + ${CMAKE_MATCH_2}" OUTPUT_FORMAT HEXADECIMAL)
        string(SUBSTRING "${pointer}" 2 -1 pointer)
        string(LENGTH "${pointer}" pointer_digits)
        math(EXPR pad "4 - ${pointer_digits}")
        string(REPEAT "0" ${pad} zeros)
        set(bytes "${zeros}${pointer}")
      endif()
      string(LENGTH "${bytes}" count)
      math(EXPR offset "${${name}_address} * 2")
      string(SUBSTRING "${image}" ${offset} ${count} found)
      if(NOT found STREQUAL bytes)
        message(FATAL_ERROR "${name} at ${${name}_address}: the image holds ${found}, not ${bytes}")
      endif()
      list(APPEND seen ${${name}_address})
    endforeach()
  endforeach()
  list(LENGTH seen placed)
  list(REMOVE_DUPLICATES seen)
  list(LENGTH seen distinct)
  if(NOT placed EQUAL distinct)
    message(FATAL_ERROR "two arrays share an address: ${seen}")
  endif()
endfunction()

build(success)
check_image()
build(success clean)
build(success)
check_image()

# A module whose record holds a value that is no operand.
file(WRITE "${WORK}/broken.src"
     "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStartAddress\n\tDW\t0FFFFH\n"
     "\tDB\t042H\n\tDW\tg_abBroken\n\tDB\t001H,zz\n\tEND\n")
build(success clean)
build(failure "MODULES=main tables uart broken")
if(EXISTS "${WORK}/obj/broken.h")
  message(FATAL_ERROR "the failed module left its header behind")
endif()
message(STATUS "example build: every header matches the image; a module with an error fails the build")
