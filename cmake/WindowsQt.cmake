# Qt for Windows, which Debian does not package: cross-built once from Debian's own
# qt6-base source by scripts/build-windows-qt.sh and cached outside the source tree
# (the first configure on a machine waits for that build; later ones reuse it at once).
# Qt's host tools (moc, rcc, uic) are the build machine's.
execute_process(
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/build-windows-qt.sh
  OUTPUT_VARIABLE MSG_WINDOWS_QT_OUTPUT
  RESULT_VARIABLE MSG_WINDOWS_QT_RESULT)
if(NOT MSG_WINDOWS_QT_RESULT EQUAL 0)
  message(FATAL_ERROR "scripts/build-windows-qt.sh failed")
endif()
string(STRIP "${MSG_WINDOWS_QT_OUTPUT}" MSG_WINDOWS_QT_OUTPUT)
string(REGEX REPLACE ".*\n" "" MSG_WINDOWS_QT "${MSG_WINDOWS_QT_OUTPUT}")
list(APPEND CMAKE_FIND_ROOT_PATH ${MSG_WINDOWS_QT})
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/cmake)
message(STATUS "Windows Qt: ${MSG_WINDOWS_QT}")

# Qt's simplified Chinese translation, from the build machine's translations package
# (the same version as the Qt built above).
set(MSG_QT_TRANSLATION /usr/share/qt6/translations/qtbase_zh_CN.qm)
if(NOT EXISTS ${MSG_QT_TRANSLATION})
  message(FATAL_ERROR "${MSG_QT_TRANSLATION} is missing (qt6-translations-l10n)")
endif()
set(MSG_WINDOWS_TRANSLATIONS ${CMAKE_BINARY_DIR}/translations)
file(COPY ${MSG_QT_TRANSLATION} DESTINATION ${MSG_WINDOWS_TRANSLATIONS})

# Programs in the build tree run under wine with Qt's DLLs from the cache (WINEPATH)
# and read Qt's folders from a qt.conf beside them: the plugins are Qt's, the
# translations the copy above. Under wine the build machine's root is drive Z:.
set(MSG_WINDOWS_QT_ENVIRONMENT "WINEPATH=Z:${MSG_WINDOWS_QT}/bin")
function(msg_windows_qt_conf dir)
  file(WRITE ${dir}/qt.conf
    "[Paths]\nPrefix=Z:${MSG_WINDOWS_QT}\nTranslations=Z:${MSG_WINDOWS_TRANSLATIONS}\n")
endfunction()

# The GUI programs link the C and C++ runtimes as DLLs, the same ones Qt's DLLs use
# (shipped beside them), instead of the static runtime of the other programs: one
# runtime in the process.
string(REPLACE "-static" "" MSG_WINDOWS_GUI_LINKER_FLAGS "${CMAKE_EXE_LINKER_FLAGS}")
