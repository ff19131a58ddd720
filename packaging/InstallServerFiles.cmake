# Run by `cmake --install` (component server): writes the systemd unit for the prefix being
# installed to and puts the example configuration in the system configuration folder.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(etc /etc)
else()
  set(etc ${CMAKE_INSTALL_PREFIX}/etc)
endif()
set(CMAKE_INSTALL_FULL_BINDIR ${CMAKE_INSTALL_PREFIX}/bin)
set(CMAKE_INSTALL_FULL_DOCDIR ${CMAKE_INSTALL_PREFIX}/share/doc/flarewisp-server)
set(FLAREWISP_SERVER_CONFIG ${etc}/flarewisp/server.conf)
# file(INSTALL) below prepends DESTDIR itself, as the generated install rules rely on.
configure_file(${FLAREWISP_PACKAGING_SOURCE}/flarewisp-server.service
               ${FLAREWISP_PACKAGING_BINARY}/unit/flarewisp-server.service @ONLY)
file(INSTALL ${FLAREWISP_PACKAGING_BINARY}/unit/flarewisp-server.service
     DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/system" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(INSTALL ${FLAREWISP_PACKAGING_SOURCE}/server.conf
     DESTINATION "${etc}/flarewisp" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
