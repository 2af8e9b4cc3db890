# Install rules: the programs, the ASPI manager, the manual Help opens, and what makes the
# desktop and the shell know the programs (entry, icons, file types, AppStream, man pages,
# completion).
include(GNUInstallDirs)

set(VOLUMINAR_HELP_DIR ${CMAKE_INSTALL_DATADIR}/voluminar/help)
set(VOLUMINAR_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/voluminar)
set(VOLUMINAR_DATA ${CMAKE_SOURCE_DIR}/data)

if(TARGET voluminar)
  install(TARGETS voluminar RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The app finds the installed manual relative to its own folder, whatever the prefix.
  file(RELATIVE_PATH help_from_bindir ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
       ${CMAKE_INSTALL_PREFIX}/${VOLUMINAR_HELP_DIR})
  set_source_files_properties(${CMAKE_SOURCE_DIR}/src/ui/help_manual.cpp TARGET_DIRECTORY voluminar_ui
                              PROPERTIES COMPILE_DEFINITIONS VOLUMINAR_HELP_FROM_BINDIR="${help_from_bindir}")
  # In a build tree the manual beside the program is the sources' own, edits show at once.
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/docs/manual ${CMAKE_BINARY_DIR}/src/ui/manual SYMBOLIC)
endif()
if(TARGET voluminar-cli)
  install(TARGETS voluminar-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET voluminar-aspi)
  # Loaded by path (--aspi), never linked: a private folder, no SONAME to keep.
  install(TARGETS voluminar-aspi LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/voluminar
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()

install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/manual/ DESTINATION ${VOLUMINAR_HELP_DIR})
install(FILES ${VOLUMINAR_DATA}/voluminar.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VOLUMINAR_DATA}/io.voluminar.Voluminar.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${VOLUMINAR_DATA}/voluminar-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME voluminar.xml)
install(FILES ${VOLUMINAR_DATA}/icons/voluminar.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${VOLUMINAR_DATA}/icons/${size}/voluminar.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${VOLUMINAR_DATA}/copyright DESTINATION ${VOLUMINAR_DOC_DIR})

# Man pages and the changelog go in gzipped (-n: no name or time inside, the same bytes on
# every build). voluminar-cli(1) comes from the CLI's own --help of every command.
set(man_dir ${CMAKE_BINARY_DIR}/man)
set(generated_docs)
function(voluminar_gzip source target)
  add_custom_command(OUTPUT ${target}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
                     COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" ${source} ${target}
                     DEPENDS ${source} VERBATIM)
endfunction()
voluminar_gzip(${VOLUMINAR_DATA}/changelog ${man_dir}/changelog.gz)
list(APPEND generated_docs ${man_dir}/changelog.gz)
install(FILES ${man_dir}/changelog.gz DESTINATION ${VOLUMINAR_DOC_DIR})
if(TARGET voluminar)
  voluminar_gzip(${CMAKE_SOURCE_DIR}/man/voluminar.1 ${man_dir}/voluminar.1.gz)
  list(APPEND generated_docs ${man_dir}/voluminar.1.gz)
  install(FILES ${man_dir}/voluminar.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
if(TARGET voluminar-cli)
  find_program(HELP2MAN help2man)
  if(HELP2MAN)
    add_custom_command(OUTPUT ${man_dir}/voluminar-cli.1
                       COMMAND ${CMAKE_SOURCE_DIR}/scripts/cli-manpage.sh $<TARGET_FILE:voluminar-cli>
                               ${man_dir}/voluminar-cli.1
                       DEPENDS voluminar-cli ${CMAKE_SOURCE_DIR}/scripts/cli-manpage.sh VERBATIM)
    voluminar_gzip(${man_dir}/voluminar-cli.1 ${man_dir}/voluminar-cli.1.gz)
    list(APPEND generated_docs ${man_dir}/voluminar-cli.1.gz)
    install(FILES ${man_dir}/voluminar-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    message(STATUS "help2man not found: voluminar-cli(1) is not made (scripts/install-deps.sh package)")
  endif()
  # Completion from the same --help texts, so it knows every command and option there is.
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/completion/voluminar-cli
                     COMMAND ${CMAKE_SOURCE_DIR}/scripts/cli-completion.sh $<TARGET_FILE:voluminar-cli>
                             ${CMAKE_BINARY_DIR}/completion/voluminar-cli
                     DEPENDS voluminar-cli ${CMAKE_SOURCE_DIR}/scripts/cli-completion.sh VERBATIM)
  list(APPEND generated_docs ${CMAKE_BINARY_DIR}/completion/voluminar-cli)
  install(FILES ${CMAKE_BINARY_DIR}/completion/voluminar-cli
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endif()
add_custom_target(voluminar_docs ALL DEPENDS ${generated_docs})
