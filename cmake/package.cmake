# The Debian package a lab installs with its package manager: the two
# programs, their pictures and the README (with the pictures it shows) as
# documentation. The libraries it needs are read from the programs
# themselves by dpkg-shlibdeps, for the processor built for:
#   cmake --build build --target package   ->  build/tovra_<version>_<arch>.deb
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
file(STRINGS ${PROJECT_SOURCE_DIR}/README.md TOVRA_README_PICTURES REGEX "docs/[a-z-]+\\.png")
string(REGEX MATCHALL "docs/[a-z-]+\\.png" TOVRA_README_PICTURES "${TOVRA_README_PICTURES}")
list(REMOVE_DUPLICATES TOVRA_README_PICTURES)
list(TRANSFORM TOVRA_README_PICTURES PREPEND ${PROJECT_SOURCE_DIR}/)
install(FILES ${TOVRA_README_PICTURES} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(TOVRA_DEB_ARCH amd64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  set(TOVRA_DEB_ARCH arm64)
else()
  set(TOVRA_DEB_ARCH ${CMAKE_SYSTEM_PROCESSOR})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tovra)
set(CPACK_PACKAGE_VENDOR "TOVRA")
set(CPACK_PACKAGE_CONTACT "TOVRA <tovra@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "los filosofos comensales sobre un nucleo multitarea propio, para clases de sistemas operativos")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Cinco filosofos piensan, tienen hambre y comen, cada uno una tarea de un pequeno\n nucleo multitarea expropiativo: tovra_semaforos (semaforos) y tovra_buzones\n (buzones), en una ventana o en el terminal.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TOVRA_DEB_ARCH})
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# F12's picture of the text display is drawn in the console font it ships.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS console-data)
include(CPack)
