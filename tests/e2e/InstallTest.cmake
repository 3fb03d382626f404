# Installs the build into a fresh prefix and runs the installed tool from a
# module's directory as a user with it on PATH would: the obvious link run,
# and the two-argument run with -C .
#   -DBUILD=<build directory> -DWORK=<scratch directory> -DEXAMPLE=<module source>
#   -DBINDIR, -DMANDIR, -DDOCDIR=<the install directories, relative>

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/module")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${WORK}/prefix"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
foreach(file "${BINDIR}/decodesrc" "${MANDIR}/man1/decodesrc.1" "${DOCDIR}/README.md")
  if(NOT EXISTS "${WORK}/prefix/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# The man page says where the README lies.
file(READ "${WORK}/prefix/${MANDIR}/man1/decodesrc.1" man)
string(REPLACE "\\fB" "" man "${man}")
if(NOT man MATCHES "/${DOCDIR}/README\\.md")
  message(FATAL_ERROR "the man page does not name ${DOCDIR}/README.md")
endif()

file(COPY "${EXAMPLE}" DESTINATION "${WORK}/module")
get_filename_component(source "${EXAMPLE}" NAME)
execute_process(COMMAND "${WORK}/prefix/${BINDIR}/decodesrc" --strict -C . "${source}" app.bin
                WORKING_DIRECTORY "${WORK}/module" RESULT_VARIABLE result OUTPUT_VARIABLE out)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the installed tool failed (${result}):\n${out}")
endif()
if(NOT out MATCHES "Create \\./app\\.bin\\.\\.\\.\nCreate \\./app\\.h\\.\\.\\.\n")
  message(FATAL_ERROR "unexpected progress lines:\n${out}")
endif()
file(SIZE "${WORK}/module/app.bin" size)
if(NOT size EQUAL 59 OR NOT EXISTS "${WORK}/module/app.h")
  message(FATAL_ERROR "the image (${size} bytes) or the header is wrong")
endif()
# The link run works in the current directory.
file(REMOVE "${WORK}/module/app.h")
execute_process(COMMAND "${WORK}/prefix/${BINDIR}/decodesrc" -o image.bin "${source}"
                WORKING_DIRECTORY "${WORK}/module" RESULT_VARIABLE result OUTPUT_VARIABLE out)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the installed tool's link run failed (${result}):\n${out}")
endif()
if(NOT out MATCHES "\nDecode ${source}\\.\\.\\.\nCreate image\\.bin\\.\\.\\.\nCreate app\\.h\\.\\.\\.\nDone\n")
  message(FATAL_ERROR "unexpected progress lines of the link run:\n${out}")
endif()
file(SIZE "${WORK}/module/image.bin" size)
if(NOT size EQUAL 59 OR NOT EXISTS "${WORK}/module/app.h")
  message(FATAL_ERROR "the link run's image (${size} bytes) or header is wrong")
endif()
file(GLOB left "${WORK}/prefix/${BINDIR}/*.h" "${WORK}/prefix/${BINDIR}/*.bin")
if(left)
  message(FATAL_ERROR "files were written beside the installed program: ${left}")
endif()
