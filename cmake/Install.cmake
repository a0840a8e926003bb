# Installation: both programs in bin/, the gallery's shader pairs and the default textures under
# share/tesmorel/ (the programs look there for what they do not find relative to the working
# directory), the pre-commit hook beside them, and a manual page for each program.
include(GNUInstallDirs)

set(TESMOREL_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/tesmorel)

install(TARGETS tesmorel tesmorel-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The image decoder helper, which both programs look for beside themselves.
install(TARGETS tesmorel-decode RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The model import helper, found the same way.
install(TARGETS tesmorel-import RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The data folder as the programs find it: relative to their own folder when the install layout is
# relative, so that a copy installed under any prefix finds its own data.
if(IS_ABSOLUTE "${CMAKE_INSTALL_DATADIR}")
  set(TESMOREL_DATA_FROM_PROGRAMS "${CMAKE_INSTALL_DATADIR}/tesmorel")
else()
  file(RELATIVE_PATH TESMOREL_DATA_FROM_PROGRAMS
    "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${TESMOREL_INSTALL_DATADIR}")
endif()

# The gallery's own pairs, as its list names them, and none of whatever else lies in shaders/.
set(TESMOREL_GALLERY_LIST ${PROJECT_SOURCE_DIR}/tests/gallery/pairs.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TESMOREL_GALLERY_LIST})
file(STRINGS ${TESMOREL_GALLERY_LIST} TESMOREL_GALLERY_LINES REGEX "^[A-Za-z0-9_]")
set(TESMOREL_GALLERY_SHADERS)
foreach(line IN LISTS TESMOREL_GALLERY_LINES)
  string(REGEX MATCH "^[^ \t]+" pair "${line}")
  list(APPEND TESMOREL_GALLERY_SHADERS
    ${PROJECT_SOURCE_DIR}/shaders/${pair}.vs ${PROJECT_SOURCE_DIR}/shaders/${pair}.fs)
endforeach()
install(FILES ${TESMOREL_GALLERY_SHADERS} DESTINATION ${TESMOREL_INSTALL_DATADIR}/shaders)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/textures/
  DESTINATION ${TESMOREL_INSTALL_DATADIR}/textures
  FILES_MATCHING PATTERN "*.png" PATTERN "*.jpg")

# The git hook that checks staged shader pairs, to be linked as .git/hooks/pre-commit.
install(PROGRAMS ${PROJECT_SOURCE_DIR}/script/pre-commit DESTINATION ${TESMOREL_INSTALL_DATADIR}/hooks)

install(FILES ${PROJECT_SOURCE_DIR}/man/tesmorel.1 ${PROJECT_SOURCE_DIR}/man/tesmorel-render.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
