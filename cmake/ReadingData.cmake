# The reading mode's data beside the programs, for a build whose MSG_OPENCC_DATA_DIR is
# relative (the Windows one): the configurations t2s.json and s2tw.json and the
# dictionaries they name, copied from Debian's OpenCC data (MSG_OPENCC_DATA_SOURCE) into
# the folder MSG_OPENCC_DATA_DIR beside each program given, so that the programs of the
# build tree read as the unpacked zip does. scripts/package-windows.sh takes msgtool's.
set(msg_reading_files)
foreach(config t2s.json s2tw.json)
  set(path ${MSG_OPENCC_DATA_SOURCE}/${config})
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "${path} is missing: the reading mode needs Debian's libopencc-data")
  endif()
  file(READ ${path} json)
  list(APPEND msg_reading_files ${config})
  string(REGEX MATCHALL "\"file\"[ \t\r\n]*:[ \t\r\n]*\"[^\"]+\"" named "${json}")
  foreach(entry IN LISTS named)
    string(REGEX REPLACE ".*\"([^\"]+)\"$" "\\1" file "${entry}")
    list(APPEND msg_reading_files ${file})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES msg_reading_files)
list(TRANSFORM msg_reading_files PREPEND ${MSG_OPENCC_DATA_SOURCE}/ OUTPUT_VARIABLE msg_reading_sources)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${MSG_OPENCC_DATA_SOURCE}/t2s.json ${MSG_OPENCC_DATA_SOURCE}/s2tw.json)

# Copied whenever a program given is built: copy_if_different leaves files that are
# already there as they are.
function(msg_reading_data_beside)
  set(commands)
  foreach(program IN LISTS ARGN)
    if(NOT TARGET ${program})
      continue()
    endif()
    set(folder $<TARGET_FILE_DIR:${program}>/${MSG_OPENCC_DATA_DIR})
    list(APPEND commands
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${msg_reading_sources} ${folder})
  endforeach()
  add_custom_target(msg_reading_data ALL ${commands} VERBATIM)
  foreach(program IN LISTS ARGN)
    if(TARGET ${program})
      add_dependencies(${program} msg_reading_data)
    endif()
  endforeach()
endfunction()
