# What `cmake --install` gives: the libraries, the program, the public headers and the package for
# find_package(Quillfern). The folder zresources installs itself.
include(CMakePackageConfigHelpers)

file(RELATIVE_PATH libraries_from_programs ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set_target_properties(ZKernel PROPERTIES INSTALL_RPATH $ORIGIN BUILD_WITH_INSTALL_RPATH ON)
# A shell that has the kernel's objects linked in links none of our libraries, and a path to search would only
# send the loader looking there for each system library first; it finds what it loads itself by full path.
get_target_property(shell_links_objects quillfern-sql QUILLFERN_LINKS_KERNEL_OBJECTS)
if(shell_links_objects)
    set_target_properties(quillfern-sql PROPERTIES SKIP_BUILD_RPATH ON INSTALL_RPATH "")
else()
    set_target_properties(quillfern-sql PROPERTIES INSTALL_RPATH $ORIGIN/${libraries_from_programs})
    # A path that installing rewrites is padded with empty entries, and the loader takes an empty entry for the
    # current folder: it would look for every library there first, and load one that was put there. Where the
    # build tree has the installed layout, it uses the installed path as it stands.
    file(RELATIVE_PATH libraries_from_built_programs ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
        ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
    if(libraries_from_built_programs STREQUAL libraries_from_programs)
        set_target_properties(quillfern-sql PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
    endif()
endif()
install(TARGETS ZShared ZKernel quillfern-sql EXPORT Quillfern)

install(DIRECTORY ZShared DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Quillfern
    FILES_MATCHING PATTERN "*.h" PATTERN "*.def")
install(DIRECTORY ORK/publ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Quillfern/ORK)

# The libraries we call are private to ours, so the exported targets are the whole package.
set(package_folder ${CMAKE_INSTALL_LIBDIR}/cmake/Quillfern)
install(EXPORT Quillfern NAMESPACE Quillfern:: FILE QuillfernConfig.cmake DESTINATION ${package_folder})
write_basic_package_version_file(QuillfernConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QuillfernConfigVersion.cmake DESTINATION ${package_folder})
