# The few kinds of target that the project is made of.

# Parsing the standard headers is most of the cost of compiling a short file, so it is done once.
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/Empty.cpp CONTENT "")
set(QUILLFERN_STANDARD_HEADERS
    <algorithm> <array> <atomic> <bit> <charconv> <chrono> <cmath> <cstring> <filesystem> <functional> <map>
    <memory> <mutex> <optional> <set> <span> <string> <unordered_map> <unordered_set> <variant> <vector>)
add_library(StandardHeaders OBJECT ${PROJECT_BINARY_DIR}/Empty.cpp)
target_precompile_headers(StandardHeaders PRIVATE ${QUILLFERN_STANDARD_HEADERS})

# Sets `sources` to the source files of the current folder and its subfolders.
macro(quillfern_find_sources)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.cpp)
endmacro()

# quillfern_layer(<name> [<library>...])
# Compiles the current folder into ZKernel. The libraries are those that its sources call directly.
function(quillfern_layer name)
    quillfern_find_sources()
    add_library(${name} OBJECT ${PROJECT_BINARY_DIR}/Empty.cpp ${sources})
    target_link_libraries(${name} PRIVATE ZShared ${ARGN})
    target_precompile_headers(${name} REUSE_FROM StandardHeaders)
    set_target_properties(${name} PROPERTIES OPTIMIZE_DEPENDENCIES ON)
    target_sources(ZKernel PRIVATE $<TARGET_OBJECTS:${name}>)
    target_link_libraries(ZKernel PRIVATE ${ARGN})
    set_property(GLOBAL APPEND PROPERTY QUILLFERN_LAYERS ${name})
    set_property(GLOBAL APPEND PROPERTY QUILLFERN_LAYER_LIBRARIES ${ARGN})
endfunction()

# quillfern_link_kernel_into(<program>)
# Links the objects of ZShared and of every layer into a program, in place of the two shared libraries, and
# makes the program position-dependent. Its tables of virtual functions then hold their final addresses in the
# file, where the loader would otherwise write every page of them at each start. A program that starts often and
# runs briefly gains most; the libraries stay what a host that embeds the kernel links. Builds for debugging and
# for the sanitizers link the libraries, which is quicker to link again.
function(quillfern_link_kernel_into program)
    if(NOT CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
        target_link_libraries(${program} PRIVATE ZKernel)
        return()
    endif()
    get_property(layers GLOBAL PROPERTY QUILLFERN_LAYERS)
    get_property(libraries GLOBAL PROPERTY QUILLFERN_LAYER_LIBRARIES)
    list(REMOVE_DUPLICATES libraries)
    target_sources(${program} PRIVATE $<TARGET_OBJECTS:ZSharedObjects>)
    foreach(layer IN LISTS layers)
        target_sources(${program} PRIVATE $<TARGET_OBJECTS:${layer}>)
    endforeach()
    target_include_directories(${program} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${program} PRIVATE ${libraries} $<TARGET_PROPERTY:ZSharedObjects,LINK_LIBRARIES>)
    target_compile_features(${program} PRIVATE cxx_std_20)
    target_compile_options(${program} PRIVATE -fno-pie)
    # The type descriptions refer to the standard library's own tables, which the loader still writes in: ordered
    # by name, they lie together on a few pages rather than one or two on each page of the tables.
    target_link_options(${program} PRIVATE -no-pie -Wl,--sort-section=name)
    # What the libraries load when first asked (SQLite's modules) is built with them.
    add_dependencies(${program} ZKernel)
endfunction()
