# Runs the example firmware build (examples/build) as a user would and checks
# what a linker guarantees: make -j8 twice with a clean in between gives the
# same image, every array stands at the address its header declares, a build
# after a build runs no recipe, an edit that keeps every size runs the link
# once and recompiles no object, a module that grows moves only the floating
# modules behind it and recompiles exactly the objects whose headers changed,
# and an overlap or an error fails the build, leaves the old outputs and names
# the module's file and line.
#   -DMAKE=<GNU make> -DDECODESRC=<built decodesrc> -DEXAMPLE=<examples/build>
#   -DWORK=<scratch directory>

file(REMOVE_RECURSE "${WORK}")
file(COPY "${EXAMPLE}/" DESTINATION "${WORK}")

# The build calls decodesrc through a wrapper that counts its calls.
set(link_count_file "${WORK}/link-calls")
file(WRITE "${WORK}/counting-decodesrc"
     "#!/bin/sh\necho link >> '${link_count_file}'\nexec '${DECODESRC}' \"$@\"\n")
file(CHMOD "${WORK}/counting-decodesrc" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(WRITE "${link_count_file}" "")
function(link_calls var)
  file(STRINGS "${link_count_file}" calls)
  list(LENGTH calls count)
  set(${var} ${count} PARENT_SCOPE)
endfunction()

# The initial bytes of every array, as the module sources state them;
# "@name+N" is a pointer: the address of array name plus N, high byte first.
set(main_arrays g_abVersion=01030007 g_awTimerReload=fffdfffafff4)
set(tables_arrays g_abSine=80b0daf5fff5dab0804f250a000a254f g_abGamma=0001040b172a4364 g_pbSineMid=@g_abSine+8)
set(uart_arrays g_abHello=48656c6c6f0a00)
set(calib_arrays g_abCalib=5a0010a5)
set(modules main tables uart calib)
# The folder of each module's source below obj/ (and of its header there).
set(main_dir app)
set(tables_dir lib)
set(uart_dir app)
set(calib_dir lib)
set(image_length 32516)  # calib ends at 0x7F04

# The build's output names the error as editors read it.
function(expect_error_at file line column number)
  string(REPLACE "." "\\." pattern "${file}:${line}:${column}: error: [^\n]* \\[${number}\\]")
  if(NOT build_output MATCHES "(^|\n)${pattern}")
    message(FATAL_ERROR "no '${file}:${line}:${column}: error: ... [${number}]' in the build's output:\n${build_output}")
  endif()
endfunction()

function(build expected_result)
  execute_process(COMMAND "${MAKE}" -j8 "DECODESRC=${WORK}/counting-decodesrc" ${ARGN}
                  WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(build_output "${out}${err}" PARENT_SCOPE)
  if(expected_result STREQUAL "success" AND NOT result EQUAL 0)
    message(FATAL_ERROR "the build failed (${result}):\n${out}\n${err}")
  elseif(expected_result STREQUAL "failure" AND result EQUAL 0)
    message(FATAL_ERROR "the build succeeded though a module has an error:\n${out}")
  endif()
endfunction()

# Reads every "name[...] _at_ 0xADDR;" (or "name _at_ 0xADDR;") of a header
# into <name>_address.
function(read_addresses module)
  file(STRINGS "${WORK}/obj/${${module}_dir}/${module}.h" lines REGEX "_at_ 0x")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "([A-Za-z_0-9]+)(\\[[^]]*\\])* _at_ 0x([0-9A-F]+);")
      message(FATAL_ERROR "${module}.h: unexpected line '${line}'")
    endif()
    math(EXPR address "0x${CMAKE_MATCH_3}")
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
  foreach(module IN LISTS modules)
    read_addresses(${module})
  endforeach()
  set(seen "")
  foreach(module IN LISTS modules)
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

# Reads the image into <var> (hex) and the time stamps of the headers into
# <var>_<module>.
function(snapshot var)
  file(READ "${WORK}/obj/image.bin" image HEX)
  set(${var} "${image}" PARENT_SCOPE)
  foreach(module IN LISTS modules)
    file(TIMESTAMP "${WORK}/obj/${${module}_dir}/${module}.h" time "%s" UTC)
    set(${var}_${module} "${time}" PARENT_SCOPE)
  endforeach()
endfunction()

function(expect_header_kept before module)
  file(TIMESTAMP "${WORK}/obj/${${module}_dir}/${module}.h" time "%s" UTC)
  if(NOT time STREQUAL ${before}_${module})
    message(FATAL_ERROR "${module}.h was written again")
  endif()
endfunction()

# A build that had nothing to do: make printed none of the recipes' lines.
function(expect_no_recipe)
  string(REGEX REPLACE "[^ \n:]*make(\\[[0-9]+\\])?: [^\n]*\n" "" rest "${build_output}")
  if(NOT rest STREQUAL "")
    message(FATAL_ERROR "the build ran recipes though nothing changed:\n${build_output}")
  endif()
endfunction()

function(expect_link_calls expected)
  link_calls(count)
  if(NOT count EQUAL expected)
    message(FATAL_ERROR "the build ran the link ${count} times in all, not ${expected}")
  endif()
endfunction()

# The time stamps of the objects into <var>_<module>.
function(snapshot_objects var)
  foreach(module IN LISTS modules)
    file(TIMESTAMP "${WORK}/obj/${${module}_dir}/${module}.o" time "%s" UTC)
    set(${var}_${module} "${time}" PARENT_SCOPE)
  endforeach()
endfunction()

# Exactly the objects named were compiled again since the snapshot.
function(expect_objects_rebuilt before)
  set(rebuilt "")
  foreach(module IN LISTS modules)
    file(TIMESTAMP "${WORK}/obj/${${module}_dir}/${module}.o" time "%s" UTC)
    if(NOT time STREQUAL ${before}_${module})
      list(APPEND rebuilt ${module})
    endif()
  endforeach()
  if(NOT "${rebuilt}" STREQUAL "${ARGN}")
    message(FATAL_ERROR "the objects compiled again are '${rebuilt}', not '${ARGN}'")
  endif()
endfunction()

include("${CMAKE_CURRENT_LIST_DIR}/EditSteps.cmake")

build(success)
check_image()
snapshot(first)
build(success clean)
build(success)
check_image()
snapshot(second)
if(NOT first STREQUAL second)
  message(FATAL_ERROR "two clean builds gave two images")
endif()
expect_link_calls(2)
build(success)
expect_no_recipe()
expect_link_calls(2)

# An edit of one value that keeps every size: one link, which rewrites the
# image and no header, so no object is compiled again; then nothing to do.
snapshot_objects(objects_before_edit)
wait_a_second()
replace_in("${WORK}/lib/tables.SRC" "017H,02AH,043H,064H" "017H,02AH,043H,065H")
set(tables_arrays g_abSine=80b0daf5fff5dab0804f250a000a254f g_abGamma=0001040b172a4365 g_pbSineMid=@g_abSine+8)
build(success)
check_image()
expect_link_calls(3)
foreach(module IN LISTS modules)
  expect_header_kept(second ${module})
endforeach()
expect_objects_rebuilt(objects_before_edit)
snapshot(edited)
if(edited STREQUAL second)
  message(FATAL_ERROR "the edit did not reach the image")
endif()
build(success)
expect_no_recipe()
expect_link_calls(3)

# g_abGamma grows by a byte: uart, which floats behind tables, moves; main
# before it and calib at its fixed address stay. main's code includes every
# header (it defines __MAIN__), so it is compiled again with tables and uart.
wait_a_second()
replace_in("${WORK}/lib/tables.SRC" "\tDB\t048H\n\tDW\tg_abGamma\n\tDB\t000H,001H,004H,00BH,017H,02AH,043H,065H"
           "\tDB\t049H\n\tDW\tg_abGamma\n\tDB\t000H,001H,004H,00BH,017H,02AH,043H,065H,07FH")
set(tables_arrays g_abSine=80b0daf5fff5dab0804f250a000a254f g_abGamma=0001040b172a43657f g_pbSineMid=@g_abSine+8)
read_addresses(uart)
set(uart_before ${g_abHello_address})
snapshot_objects(objects_before_growth)
build(success)
check_image()
read_addresses(uart)
expect_header_kept(edited main)
expect_header_kept(edited calib)
expect_objects_rebuilt(objects_before_growth main tables uart)
expect_link_calls(4)
math(EXPR uart_expected "${uart_before} + 1")
if(NOT g_abHello_address EQUAL uart_expected)
  message(FATAL_ERROR "uart lies at ${g_abHello_address}, not ${uart_expected}")
endif()
snapshot(grown)

# A second fixed module over calib: Error 022 fails the build and every old
# output stays.
wait_a_second()
file(WRITE "${WORK}/firmware/lib/clash.c" "#include \"lib/clash.h\"\n")
file(WRITE "${WORK}/firmware/lib/broken.c" "#include \"lib/broken.h\"\n")
file(WRITE "${WORK}/lib/clash.SRC"
     "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStartAddress\n\tDW\t07F02H\n"
     "\tDB\t042H\n\tDW\tg_abClash\n\tDB\t001H,002H\n\tEND\n")
build(failure "MODULES=app/main lib/tables app/uart lib/calib lib/clash")
expect_error_at(obj/lib/clash.SRC 6 5 022)  # the later array's name
snapshot(after_clash)
if(NOT after_clash STREQUAL grown)
  message(FATAL_ERROR "the failed link changed the image")
endif()
foreach(module IN LISTS modules)
  expect_header_kept(grown ${module})
endforeach()
if(EXISTS "${WORK}/obj/lib/clash.h")
  message(FATAL_ERROR "the failed link wrote a header")
endif()

# A module whose record holds a value that is no operand.
file(WRITE "${WORK}/lib/broken.SRC"
     "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStartAddress\n\tDW\t0FFFFH\n"
     "\tDB\t042H\n\tDW\tg_abBroken\n\tDB\t001H,12h\n\tEND\n")
build(success clean)
build(failure "MODULES=app/main lib/tables app/uart lib/calib lib/broken")
expect_error_at(obj/lib/broken.SRC 7 10 009)  # "12h"
if(EXISTS "${WORK}/obj/lib/broken.h" OR EXISTS "${WORK}/obj/image.bin")
  message(FATAL_ERROR "the failed link left outputs behind")
endif()
message(STATUS "example build: reproducible, settles after one make, recompiles only what a changed header "
               "touches, every header matches the image, errors fail the build")
