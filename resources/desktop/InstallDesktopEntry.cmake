# Run by `cmake --install` after the program and the icons are in place:
# writes the menu entry for the prefix being installed to, and registers it
# as the handler of pelloquin: links there. Set by the install code before
# this: PELLOQUIN_DESKTOP_TEMPLATE (the entry with @PELLOQUIN_EXEC@) and
# PELLOQUIN_DESKTOP_STAGING (a build folder to write the filled entry in).

# The program as the entry's Exec key quotes it: in double quotes when the
# path holds a character the key reserves, with ", `, $ and \ escaped inside,
# then every backslash doubled as the key's string value needs, and % doubled
# since it introduces a field code.
set(exec "${CMAKE_INSTALL_PREFIX}/bin/pelloquin")
if(exec MATCHES "[] \t\n\"'\\\\><~|&;$*?#()`[]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "%" "%%" PELLOQUIN_EXEC "${exec}")
configure_file("${PELLOQUIN_DESKTOP_TEMPLATE}" "${PELLOQUIN_DESKTOP_STAGING}/pelloquin.desktop" @ONLY)

set(applications "${CMAKE_INSTALL_PREFIX}/share/applications")
file(INSTALL DESTINATION "${applications}" TYPE FILE FILES "${PELLOQUIN_DESKTOP_STAGING}/pelloquin.desktop")

# Under DESTDIR the files are staged for a package, whose own triggers update
# the caches on the target system; the caches here would name staged paths.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
# Link handlers are found through the folder's mimeinfo.cache.
find_program(PELLOQUIN_UPDATE_DESKTOP_DATABASE update-desktop-database)
if(PELLOQUIN_UPDATE_DESKTOP_DATABASE)
  execute_process(COMMAND "${PELLOQUIN_UPDATE_DESKTOP_DATABASE}" -q "${applications}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(WARNING "update-desktop-database failed on ${applications}: pelloquin: links may not reach Pelloquin")
  endif()
else()
  message(WARNING "update-desktop-database (desktop-file-utils) is missing: pelloquin: links reach Pelloquin only "
                  "once it runs on ${applications}")
endif()
# A theme folder with an icon cache is read through it alone: a stale cache
# would hide the new icon.
set(hicolor "${CMAKE_INSTALL_PREFIX}/share/icons/hicolor")
if(EXISTS "${hicolor}/icon-theme.cache")
  find_program(PELLOQUIN_UPDATE_ICON_CACHE gtk-update-icon-cache)
  if(PELLOQUIN_UPDATE_ICON_CACHE)
    execute_process(COMMAND "${PELLOQUIN_UPDATE_ICON_CACHE}" -q -t -f "${hicolor}")
  endif()
endif()
