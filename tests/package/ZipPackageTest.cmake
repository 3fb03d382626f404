# The Windows zip carries the CMake package: unpacked anywhere, a project
# configured against it with this (build machine's) cmake finds
# decodesrc::decodesrc at the decodesrc.exe beside it. Nothing is built.
#   -DZIP=<decodesrc-...-Windows.zip> -DWORK=<scratch directory>

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/unpacked")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${ZIP}" WORKING_DIRECTORY "${WORK}/unpacked"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot unpack ${ZIP}")
endif()
get_filename_component(package "${ZIP}" NAME_WLE)
set(root "${WORK}/unpacked/${package}")
foreach(file decodesrc.exe cmake/decodesrcConfig.cmake cmake/decodesrcConfigVersion.cmake)
  if(NOT EXISTS "${root}/${file}")
    message(FATAL_ERROR "the zip holds no ${package}/${file}")
  endif()
endforeach()

# CMake looks in <prefix>/cmake/ on Windows only; here the package's folder
# is named directly.
file(WRITE "${WORK}/consumer/CMakeLists.txt"
     "cmake_minimum_required(VERSION 3.25)\n"
     "project(consumer NONE)\n"
     "find_package(decodesrc 1.3 CONFIG REQUIRED)\n"
     "get_target_property(location decodesrc::decodesrc IMPORTED_LOCATION)\n"
     "message(STATUS \"decodesrc::decodesrc is \${location}\")\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${WORK}/consumer" -B "${WORK}/consumer/build"
                        "-Ddecodesrc_DIR=${root}/cmake"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the consumer did not configure:\n${out}\n${err}")
endif()
if(NOT out MATCHES "decodesrc::decodesrc is ([^\n]*)\n")
  message(FATAL_ERROR "no location:\n${out}")
endif()
file(REAL_PATH "${CMAKE_MATCH_1}" found)
file(REAL_PATH "${root}/decodesrc.exe" expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "decodesrc::decodesrc is ${found}, not ${expected}")
endif()
message(STATUS "the zip's package names ${expected}")
