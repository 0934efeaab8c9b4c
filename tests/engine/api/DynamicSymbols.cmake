# dynamic_symbols(LIBRARY WHICH OUT): the names of LIBRARY's dynamic symbols that nm lists with
# WHICH (--defined-only or --undefined-only), without their version.
find_program(NM nm REQUIRED)
function(dynamic_symbols Library Which Out)
  execute_process(COMMAND ${NM} -D ${Which} ${Library} OUTPUT_VARIABLE Table RESULT_VARIABLE Failed)
  if(Failed)
    message(FATAL_ERROR "nm failed on ${Library}")
  endif()
  string(REGEX MATCHALL "[^\n]+" Rows "${Table}")
  set(Names)
  foreach(Row IN LISTS Rows)
    string(REGEX REPLACE "^.* " "" Name "${Row}")
    string(REGEX REPLACE "@.*$" "" Name "${Name}")
    list(APPEND Names ${Name})
  endforeach()
  set(${Out} ${Names} PARENT_SCOPE)
endfunction()

# compare_names(FOUND WANTED EXTRA MISSING): the names of list FOUND not in WANTED, and those of
# WANTED not in FOUND.
function(compare_names _Found _Wanted _Extra _Missing)
  set(E ${${_Found}})
  list(REMOVE_ITEM E ${${_Wanted}})
  set(M ${${_Wanted}})
  list(REMOVE_ITEM M ${${_Found}})
  set(${_Extra} ${E} PARENT_SCOPE)
  set(${_Missing} ${M} PARENT_SCOPE)
endfunction()
