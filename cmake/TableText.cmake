# Helpers for the scripts that turn plain-text tables into C++ headers at
# build time (run with cmake -P).

# The lines of FILE with blanks and "#" comments dropped and the rest stripped.
function(mossvale_table_lines file out_var)
  file(STRINGS "${file}" raw)
  set(kept "")
  foreach(line IN LISTS raw)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    list(APPEND kept "${line}")
  endforeach()
  set(${out_var} "${kept}" PARENT_SCOPE)
endfunction()

# The whitespace-separated numbers of one table line, as a list.
function(mossvale_table_numbers line out_var)
  string(REGEX REPLACE "[ \t]+" ";" nums "${line}")
  set(${out_var} "${nums}" PARENT_SCOPE)
endfunction()

# Writes TEXT to PATH only when it differs, so an unchanged table does not
# make everything that includes the header build again.
function(mossvale_write_if_changed path text)
  set(old "")
  if(EXISTS "${path}")
    file(READ "${path}" old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE "${path}" "${text}")
  endif()
endfunction()
