# The libraries that msgtool links and Debian does not build for MinGW (libcsv,
# gettext's PO library, OpenCC with marisa-trie), cross-built once from Debian's source
# packages and cached outside the source tree; later configures reuse the cache at once.
# The script's last line lists the cache's folders.
execute_process(
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/build-windows-deps.sh
  OUTPUT_VARIABLE MSG_WINDOWS_DEPS_OUTPUT
  RESULT_VARIABLE MSG_WINDOWS_DEPS_RESULT)
if(NOT MSG_WINDOWS_DEPS_RESULT EQUAL 0)
  message(FATAL_ERROR "scripts/build-windows-deps.sh failed")
endif()
string(STRIP "${MSG_WINDOWS_DEPS_OUTPUT}" MSG_WINDOWS_DEPS_OUTPUT)
string(REGEX REPLACE ".*\n" "" MSG_WINDOWS_DEPS "${MSG_WINDOWS_DEPS_OUTPUT}")
list(APPEND CMAKE_FIND_ROOT_PATH ${MSG_WINDOWS_DEPS})
message(STATUS "Windows libraries: ${MSG_WINDOWS_DEPS}")

# CLI11 and nlohmann-json hold no compiled code: the build machine's headers serve,
# from a folder of their own (all of /usr/include would bring glibc's headers in).
set(MSG_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${MSG_HOST_HEADERS})
foreach(dir CLI nlohmann)
  if(NOT EXISTS ${MSG_HOST_HEADERS}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${MSG_HOST_HEADERS}/${dir} SYMBOLIC)
  endif()
endforeach()
foreach(package IN ITEMS "cli11;CLI11::CLI11" "nlohmann_json;nlohmann_json::nlohmann_json")
  list(GET package 0 name)
  list(GET package 1 target)
  file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/${name}-config.cmake
    "if(NOT TARGET ${target})\n"
    "  add_library(${target} INTERFACE IMPORTED)\n"
    "  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${MSG_HOST_HEADERS})\n"
    "endif()\n")
endforeach()
