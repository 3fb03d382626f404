# The four properties a build recipe of the link must have, checked on one
# scenario for the make example (examples/build) and for a decodesrc_link()
# consumer of the installed package under Ninja and under Unix Makefiles:
#   1. a second build runs nothing;
#   2. after an edit that changes no output byte, one build runs the link
#      and the next runs nothing;
#   3. a deleted output (image, map, HEX, a header, two at once under -j8)
#      is made again by the next build, and what includes it is compiled
#      again;
#   4. a value edit rewrites the image and keeps every header's time stamp,
#      so that nothing is compiled again.
# "Runs nothing": the tool does not run (a wrapper logs every call) and no
# object is compiled (the stand-in compiler logs every object, or its time
# stamp stays); a quick check that an output exists may run.
#   -DFLAVOUR=make|ninja|makefiles -DWORK=<scratch directory>
#   make:      -DMAKE=<GNU make> -DDECODESRC=<built decodesrc> -DEXAMPLE=<examples/build>
#   otherwise: -DBUILD=<build directory> -DCONSUMER=<tests/package/consumer> -DNINJA=<ninja> -DMAKE=<make>

cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
include("${CMAKE_CURRENT_LIST_DIR}/EditSteps.cmake")

function(run_checked)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${FLAVOUR}: failed (${result}): ${ARGN}\n${out}\n${err}")
  endif()
endfunction()

# A wrapper in place of the tool that logs each call and runs the real one.
function(write_wrapper wrapper real log)
  file(WRITE "${wrapper}" "#!/bin/sh\necho link >> '${log}'\nexec '${real}' \"$@\"\n")
  file(CHMOD "${wrapper}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()

set(link_log "${WORK}/link-calls.log")
if(FLAVOUR STREQUAL "make")
  set(tree "${WORK}/example")
  file(COPY "${EXAMPLE}/" DESTINATION "${tree}")
  set(sources "${tree}")
  set(obj "${tree}/obj")
  set(modules app/main lib/tables app/uart lib/calib)
  # app/main's code defines __MAIN__ and includes every header.
  set(includes_every_header app/main)
  write_wrapper("${WORK}/decodesrc" "${DECODESRC}" "${link_log}")
  set(value_edit "017H,02AH,043H,064H|017H,02AH,043H,065H")
  set(edited_source lib/tables)
  function(build)
    run_checked("${MAKE}" -j8 -C "${tree}" "DECODESRC=${WORK}/decodesrc")
  endfunction()
else()
  set(prefix "${WORK}/prefix")
  run_checked("${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${prefix}")
  # The imported executable's location is the wrapper.
  file(RENAME "${prefix}/bin/decodesrc" "${prefix}/bin/decodesrc.real")
  write_wrapper("${prefix}/bin/decodesrc" "${prefix}/bin/decodesrc.real" "${link_log}")
  set(sources "${WORK}/source")
  file(COPY "${CONSUMER}/" DESTINATION "${sources}")
  set(tree "${WORK}/build")
  set(obj "${tree}/obj")
  set(modules app/main lib/tables lib/calib)
  set(includes_every_header "")
  set(value_edit "001H,003H,000H,002H|001H,003H,000H,003H")
  set(edited_source app/main)
  if(FLAVOUR STREQUAL "ninja")
    set(generator Ninja)
    set(make_program "${NINJA}")
  else()
    set(generator "Unix Makefiles")
    set(make_program "${MAKE}")
  endif()
  run_checked("${CMAKE_COMMAND}" -S "${sources}" -B "${tree}" -G "${generator}" "-DCMAKE_MAKE_PROGRAM=${make_program}"
              "-DCMAKE_PREFIX_PATH=${prefix}")
  function(build)
    run_checked("${CMAKE_COMMAND}" --build "${tree}" -j8)
  endfunction()
endif()
file(WRITE "${link_log}" "")
set(outputs image.bin image.map image.hex ${modules})

# The path of an output: a module's name stands for its header.
function(output_path var output)
  if(output MATCHES "\\.")
    set(${var} "${obj}/${output}" PARENT_SCOPE)
  else()
    set(${var} "${obj}/${output}.h" PARENT_SCOPE)
  endif()
endfunction()

# Into <var>_<output>: each output's time stamp and bytes; <var>_o_<module>:
# each object's; <var>_links: the calls of the tool; <var>_compiled: the
# objects compiled (the stand-in compiler's log, where it keeps one).
function(snapshot var)
  foreach(output IN LISTS outputs)
    output_path(path ${output})
    if(NOT EXISTS "${path}")
      message(FATAL_ERROR "${FLAVOUR}: ${path} is missing")
    endif()
    file(TIMESTAMP "${path}" time "%s" UTC)
    file(SHA256 "${path}" hash)
    set(${var}_${output} "${time} ${hash}" PARENT_SCOPE)
    set(${var}_bytes_${output} "${hash}" PARENT_SCOPE)
  endforeach()
  foreach(module IN LISTS modules)
    if(FLAVOUR STREQUAL "make")
      set(object "${obj}/${module}.o")
    else()
      set(object "${tree}/${module}.o")
    endif()
    file(TIMESTAMP "${object}" time "%s" UTC)
    set(${var}_o_${module} "${time}" PARENT_SCOPE)
  endforeach()
  # The programmer's step of the consumer takes the image as it is now.
  if(NOT FLAVOUR STREQUAL "make")
    file(SHA256 "${tree}/flash.bin" flash)
    file(SHA256 "${obj}/image.bin" image)
    if(NOT flash STREQUAL image)
      message(FATAL_ERROR "${FLAVOUR}: the step that DEPENDS on the image holds another image")
    endif()
  endif()
  file(STRINGS "${link_log}" links)
  list(LENGTH links count)
  set(${var}_links ${count} PARENT_SCOPE)
  if(EXISTS "${tree}/compiled.log")
    file(STRINGS "${tree}/compiled.log" compiled)
    list(LENGTH compiled count)
    set(${var}_compiled ${count} PARENT_SCOPE)
  endif()
endfunction()

# Between the snapshots: the tool ran `links` times, exactly the objects of
# `compiled` were compiled again, the outputs of `changed` got new bytes and
# every other output kept its bytes and its time stamp, but those of
# `remade` (made again after a deletion), which kept their bytes.
function(expect step before after links compiled changed remade)
  math(EXPR ran "${${after}_links} - ${${before}_links}")
  if(NOT ran IN_LIST links)
    message(FATAL_ERROR "${FLAVOUR}, ${step}: the tool ran ${ran} times, not ${links}")
  endif()
  set(rebuilt "")
  foreach(module IN LISTS modules)
    if(NOT "${${before}_o_${module}}" STREQUAL "${${after}_o_${module}}")
      list(APPEND rebuilt ${module})
    endif()
  endforeach()
  if(NOT "${rebuilt}" STREQUAL "${compiled}")
    message(FATAL_ERROR "${FLAVOUR}, ${step}: compiled again '${rebuilt}', not '${compiled}'")
  endif()
  if(DEFINED ${after}_compiled)
    list(LENGTH compiled expected)
    math(EXPR logged "${${after}_compiled} - ${${before}_compiled}")
    if(NOT logged EQUAL expected)
      message(FATAL_ERROR "${FLAVOUR}, ${step}: the compiler ran ${logged} times, not ${expected}")
    endif()
  endif()
  foreach(output IN LISTS outputs)
    if(output IN_LIST changed)
      if("${${before}_bytes_${output}}" STREQUAL "${${after}_bytes_${output}}")
        message(FATAL_ERROR "${FLAVOUR}, ${step}: ${output} kept its bytes")
      endif()
    elseif(output IN_LIST remade)
      if(NOT "${${before}_bytes_${output}}" STREQUAL "${${after}_bytes_${output}}")
        message(FATAL_ERROR "${FLAVOUR}, ${step}: ${output} came back with other bytes")
      endif()
    elseif(NOT "${${before}_${output}}" STREQUAL "${${after}_${output}}")
      message(FATAL_ERROR "${FLAVOUR}, ${step}: ${output} was written again")
    endif()
  endforeach()
endfunction()

# Deletes outputs and checks that the next build makes them again, compiles
# exactly what includes a deleted header, and that the build after it runs
# nothing. Under make -j8 the recovery of two outputs at once may run the
# link twice (the second run finds every output holding its bytes already
# and writes nothing).
macro(delete_and_rebuild step before)
  set(deleted_headers "")
  foreach(output ${ARGN})
    output_path(path ${output})
    file(REMOVE "${path}")
    if(output IN_LIST modules)
      list(APPEND deleted_headers ${output})
    endif()
  endforeach()
  # What includes a deleted header, in the order of the modules.
  set(includers "")
  foreach(module IN LISTS modules)
    if(module IN_LIST deleted_headers OR (deleted_headers AND module IN_LIST includes_every_header))
      list(APPEND includers ${module})
    endif()
  endforeach()
  set(deleted "${ARGN}")
  list(LENGTH deleted deleted_count)
  if(FLAVOUR STREQUAL "make" AND deleted_count GREATER 1)
    set(allowed_links 1 2)
  else()
    set(allowed_links 1)
  endif()
  wait_a_second()
  build()
  snapshot(remade)
  expect("${step}" ${before} remade "${allowed_links}" "${includers}" "" "${deleted}")
  wait_a_second()
  build()
  snapshot(again)
  expect("${step}, then a build" remade again 0 "" "" "")
endmacro()

# 1. A clean build, then a build that runs nothing.
build()
snapshot(clean)
if(NOT clean_links EQUAL 1)
  message(FATAL_ERROR "${FLAVOUR}: the clean build ran the tool ${clean_links} times")
endif()
wait_a_second()
build()
snapshot(second)
expect("a second build" clean second 0 "" "" "")

# 2. A comment: the link runs once and writes nothing; then nothing runs.
wait_a_second()
file(APPEND "${sources}/${edited_source}.SRC" "; a comment that changes no output byte\n")
build()
snapshot(commented)
expect("a comment" second commented 1 "" "" "")
wait_a_second()
build()
snapshot(settled)
expect("a build after the comment" commented settled 0 "" "" "")

# 3. Deleted outputs come back, and what includes a deleted header is
# compiled again. The modules lie in two folders, as upper-case .SRC files.
delete_and_rebuild("the image deleted" settled image.bin)
delete_and_rebuild("a header deleted" again lib/tables)
delete_and_rebuild("the image and a header deleted at once" again image.bin app/main)
delete_and_rebuild("the map and the HEX deleted" again image.map image.hex)

# 4. A value edit: the image, its HEX and the map keep their sizes, the
# image and HEX change; no header is written and nothing is compiled.
wait_a_second()
string(REPLACE "|" ";" value_edit "${value_edit}")
list(GET value_edit 0 from)
list(GET value_edit 1 to)
replace_in("${sources}/${edited_source}.SRC" "${from}" "${to}")
build()
snapshot(valued)
expect("a value edit" again valued 1 "" "image.bin;image.hex" "")
wait_a_second()
build()
snapshot(done)
expect("a build after the value edit" valued done 0 "" "" "")
message(STATUS "${FLAVOUR}: settles, recovers every deleted output and recompiles only what a change reaches")
