# Stands in for a C compiler: the object holds its inputs, and every compile
# is logged, so that a test can count them.
#   -DOBJECT=<object> -DINPUTS=<file>|<file>... -DLOG=<log file> -DNAME=<module>
string(REPLACE "|" ";" inputs "${INPUTS}")
set(text "")
foreach(input IN LISTS inputs)
  file(READ "${input}" part)
  string(APPEND text "${part}")
endforeach()
file(WRITE "${OBJECT}" "${text}")
file(APPEND "${LOG}" "${NAME}\n")
