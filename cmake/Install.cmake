# What `cmake --install` gives: the libraries, the program, the public headers and the package for
# find_package(Quillfern). The folder zresources installs itself.
include(CMakePackageConfigHelpers)

file(RELATIVE_PATH libraries_from_programs ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set_target_properties(ZKernel PROPERTIES INSTALL_RPATH $ORIGIN)
set_target_properties(quillfern-sql PROPERTIES INSTALL_RPATH $ORIGIN/${libraries_from_programs})
install(TARGETS ZShared ZKernel quillfern-sql EXPORT Quillfern)

install(DIRECTORY ZShared DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Quillfern
    FILES_MATCHING PATTERN "*.h" PATTERN "*.def")
install(DIRECTORY ORK/publ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Quillfern/ORK)

# The libraries we call are private to ours, so the exported targets are the whole package.
set(package_folder ${CMAKE_INSTALL_LIBDIR}/cmake/Quillfern)
install(EXPORT Quillfern NAMESPACE Quillfern:: FILE QuillfernConfig.cmake DESTINATION ${package_folder})
write_basic_package_version_file(QuillfernConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QuillfernConfigVersion.cmake DESTINATION ${package_folder})
