# Installs the headers, the exported target vexo::math3d with a package
# config and version file (find_package(vexo 0.1 CONFIG)), and vexo.pc for
# pkg-config. The library is header-only, so everything goes to
# architecture-independent places. The version comes from project().
#
# The headers go to <prefix>/include/vexo/, not into the shared include root,
# where a name as plain as math3d.hpp could meet another package's. The
# target and vexo.pc put two folders on a consumer's include path:
#   <prefix>/include/vexo  so #include "math3d.hpp" works as it does from a
#                          source tree (add_subdirectory, FetchContent, a copy)
#   <prefix>/include       so #include <vexo/math3d.hpp> works in any prefix;
#                          for /usr and /usr/local the compiler searches it
#                          anyway, and a prefix of vexo's own holds only vexo/
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VEXO_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/vexo)
target_include_directories(vexo_math3d INTERFACE
  $<INSTALL_INTERFACE:${VEXO_INCLUDE_DIR}>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

install(TARGETS vexo_math3d EXPORT vexoTargets)
install(FILES include/math3d.hpp include/math3d_io.hpp
  DESTINATION ${VEXO_INCLUDE_DIR})

set(VEXO_CMAKE_DIR ${CMAKE_INSTALL_DATADIR}/cmake/vexo)
install(EXPORT vexoTargets NAMESPACE vexo:: DESTINATION ${VEXO_CMAKE_DIR})
configure_package_config_file(cmake/vexoConfig.cmake.in
  ${PROJECT_BINARY_DIR}/vexoConfig.cmake
  INSTALL_DESTINATION ${VEXO_CMAKE_DIR})
# 0.x releases are compatible only within one minor version.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vexoConfigVersion.cmake
  COMPATIBILITY SameMinorVersion ARCH_INDEPENDENT)
install(FILES ${PROJECT_BINARY_DIR}/vexoConfig.cmake
  ${PROJECT_BINARY_DIR}/vexoConfigVersion.cmake
  DESTINATION ${VEXO_CMAKE_DIR})

configure_file(cmake/vexo.pc.in ${PROJECT_BINARY_DIR}/vexo.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vexo.pc
  DESTINATION ${CMAKE_INSTALL_DATADIR}/pkgconfig)

# The debugger views (GDB, LLDB, Visual Studio): <prefix>/share/vexo/debug.
install(FILES debug/vexo_format.py debug/vexo_gdb.py debug/vexo_lldb.py debug/vexo.natvis
  DESTINATION ${CMAKE_INSTALL_DATADIR}/vexo/debug)
