# Install-time step: writes the menu entry for the prefix being installed to.
# ZV_DESKTOP_IN (the template) and ZV_DESKTOP_STAGE (a folder in the build
# tree) are set by the install rules before this runs.
set(zv_tryexec zorvant)
set(zv_icon zorvant)
if(NOT CMAKE_INSTALL_PREFIX MATCHES "^/usr(/local)?/?$")
  set(zv_tryexec "${CMAKE_INSTALL_PREFIX}/bin/zorvant")
  set(zv_icon "${CMAKE_INSTALL_PREFIX}/share/icons/hicolor/256x256/apps/zorvant.png")
endif()
set(zv_exec "${zv_tryexec}")
string(REPLACE "%" "%%" zv_exec "${zv_exec}")
if(zv_exec MATCHES "[] \"`$\\[]")
  # A path with blanks or quoting characters goes in double quotes, each
  # quoting character behind a backslash. The value's own escapes are undone
  # before the quotes are read, so every backslash is written twice.
  string(REPLACE "\\" "\\\\\\\\" zv_exec "${zv_exec}")
  string(REGEX REPLACE "([\"`$])" "\\\\\\\\\\1" zv_exec "${zv_exec}")
  set(zv_exec "\"${zv_exec}\"")
endif()
# Plain string values escape a backslash as two.
string(REPLACE "\\" "\\\\" zv_tryexec "${zv_tryexec}")
string(REPLACE "\\" "\\\\" zv_icon "${zv_icon}")
# One staging folder per destination, so that two installs at once do not
# write over each other's entry.
string(MD5 zv_stage "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
set(zv_entry "${ZV_DESKTOP_STAGE}/${zv_stage}/zorvant.desktop")
configure_file("${ZV_DESKTOP_IN}" "${zv_entry}" @ONLY)
file(INSTALL "${zv_entry}" DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications")
