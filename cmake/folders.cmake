# Which folders the code of each folder may include, besides its own. A
# folder's library sees only an include root of links to its own folder and
# to these (and to what they may include in turn), so an include the wrong
# way ("shell/..." from panels/, "ui/..." from view/) finds no such file and
# fails to build. tests/layers proves it. The arrows are ARCHITECTURE.md's
# picture; a new arrow is a line here and a line there.
set(ZV_SEES_simulation "")
set(ZV_SEES_project simulation)
set(ZV_SEES_batch project)
set(ZV_SEES_platform "")
set(ZV_SEES_resources "")
set(ZV_SEES_view platform simulation)
set(ZV_SEES_controls platform)
set(ZV_SEES_ui controls view)
set(ZV_SEES_panels ui project batch)
set(ZV_SEES_shell panels)

# The folder and every folder it may reach, into OUT.
function(zv_folders_seen folder out)
  set(seen ${folder})
  set(todo ${ZV_SEES_${folder}})
  while(todo)
    list(POP_FRONT todo next)
    if(NOT next IN_LIST seen)
      list(APPEND seen ${next})
      list(APPEND todo ${ZV_SEES_${next}})
    endif()
  endwhile()
  list(SORT seen)
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Gives TARGET, a library of FOLDER, the folder's include root: PUBLIC, so
# what its users see of it is what it sees itself.
function(zv_folder_includes target folder)
  if(NOT DEFINED ZV_SEES_${folder})
    message(FATAL_ERROR "cmake/folders.cmake: no ZV_SEES_${folder}")
  endif()
  set(root ${CMAKE_BINARY_DIR}/include_roots/${folder})
  zv_folders_seen(${folder} seen)
  file(MAKE_DIRECTORY ${root})
  # A link left from an older table goes.
  file(GLOB old RELATIVE ${root} ${root}/*)
  foreach(name IN LISTS old)
    if(NOT name IN_LIST seen)
      file(REMOVE ${root}/${name})
    endif()
  endforeach()
  foreach(name IN LISTS seen)
    if(NOT IS_SYMLINK ${root}/${name})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${name} ${root}/${name} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
