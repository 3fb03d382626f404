# Stands in for a C compiler: the object holds its inputs, and every compile
# is logged beside it, so that a test can count them.
#   -DOBJECT=<object> -DINPUTS=<file>|<file>...
string(REPLACE "|" ";" inputs "${INPUTS}")
set(text "")
foreach(input IN LISTS inputs)
  file(READ "${input}" part)
  string(APPEND text "${part}")
endforeach()
file(WRITE "${OBJECT}" "${text}")
get_filename_component(directory "${OBJECT}" DIRECTORY)
get_filename_component(name "${OBJECT}" NAME_WE)
file(APPEND "${directory}/compiled.log" "${name}\n")
