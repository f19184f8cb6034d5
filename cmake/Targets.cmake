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

# quillfern_order_functions(<target>)
# Links the target's functions in the order of cmake/HotFunctions.txt, where the build orders them at all. The
# two libraries each have a script of their own, and a program that links in their objects has a third: each
# places the list's parts where that binary had them.
function(quillfern_order_functions target)
    set(script ${QUILLFERN_HOT_FUNCTIONS_SCRIPT_program})
    if(DEFINED QUILLFERN_HOT_FUNCTIONS_SCRIPT_${target})
        set(script ${QUILLFERN_HOT_FUNCTIONS_SCRIPT_${target}})
    endif()
    if(script)
        target_link_options(${target} PRIVATE -Wl,-T,${script})
        set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
    endif()
    # A line that names no function any more, after a rename or a new parameter that the line spells out, would
    # leave its function among the cold code without a word from the linker. So a build for development fails
    # then, once both libraries are linked (the kernel's library links after the support library).
    find_program(QUILLFERN_PYTHON python3)
    if(script AND target STREQUAL "ZKernel" AND QUILLFERN_TESTS AND QUILLFERN_PYTHON)
        add_custom_command(TARGET ZKernel POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E env NM=${CMAKE_NM} ${QUILLFERN_PYTHON}
                ${PROJECT_SOURCE_DIR}/scripts/check-hot-functions $<TARGET_FILE:ZKernel> $<TARGET_FILE:ZShared>
            VERBATIM)
    endif()
endfunction()

# quillfern_link_kernel_into(<program>)
# Links the objects of ZShared and of every layer into a program, in place of the two shared libraries, and
# makes the program position-dependent. Its tables of virtual functions then hold their final addresses in the
# file, where the loader would otherwise write every page of them at each start. A program that starts often and
# runs briefly gains most; the libraries stay what a host that embeds the kernel links. Builds for debugging and
# for the sanitizers link the libraries, which is quicker to link again.
#
# Where ICU's static archives are installed, the program also takes in ICU and the standard C++ library: the
# loader would otherwise bind each of the C++ library's references to itself by name at every start, which is
# most of what is left of a short run. ICU's collation library is then linked in too, and host/LinkedLibraries.cpp
# hands its functions to ZShared, so that a process never holds two copies of ICU. With them come the archives of
# expat and zlib, where installed, and the compiler's support library: each shared library is a file that the loader
# opens, maps and relocates at every start, and the compiler's also asks the processor for its features there.
function(quillfern_link_kernel_into program)
    if(NOT CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
        target_link_libraries(${program} PRIVATE ZKernel)
        return()
    endif()
    set_target_properties(${program} PROPERTIES QUILLFERN_LINKS_KERNEL_OBJECTS ON)
    quillfern_order_functions(${program})
    get_property(layers GLOBAL PROPERTY QUILLFERN_LAYERS)
    get_property(libraries GLOBAL PROPERTY QUILLFERN_LAYER_LIBRARIES)
    get_target_property(shared_libraries ZSharedObjects LINK_LIBRARIES)
    list(APPEND libraries ${shared_libraries})
    list(REMOVE_DUPLICATES libraries)
    target_sources(${program} PRIVATE $<TARGET_OBJECTS:ZSharedObjects>)
    foreach(layer IN LISTS layers)
        target_sources(${program} PRIVATE $<TARGET_OBJECTS:${layer}>)
    endforeach()
    target_include_directories(${program} PRIVATE ${PROJECT_SOURCE_DIR})
    if(ICU_UC_ARCHIVE AND ICU_I18N_ARCHIVE AND ICU_DATA_ARCHIVE)
        list(REMOVE_ITEM libraries ICU::uc ICU::i18n)
        if(EXPATW_ARCHIVE AND ZLIB_ARCHIVE)
            list(TRANSFORM libraries REPLACE "^${EXPATW_LIBRARY}$" "${EXPATW_ARCHIVE}")
            list(TRANSFORM libraries REPLACE "^ZLIB::ZLIB$" "${ZLIB_ARCHIVE}")
        endif()
        target_sources(${program} PRIVATE ${PROJECT_SOURCE_DIR}/host/LinkedLibraries.cpp)
        target_include_directories(${program} PRIVATE $<TARGET_PROPERTY:ICU::uc,INTERFACE_INCLUDE_DIRECTORIES>)
        target_link_libraries(${program} PRIVATE ${libraries} ${ICU_I18N_ARCHIVE} ${ICU_UC_ARCHIVE}
            ${ICU_DATA_ARCHIVE} ${CMAKE_DL_LIBS} Threads::Threads)
        target_link_options(${program} PRIVATE -static-libstdc++ -static-libgcc)
    else()
        target_link_libraries(${program} PRIVATE ${libraries})
    endif()
    target_compile_features(${program} PRIVATE cxx_std_20)
    target_compile_options(${program} PRIVATE -fno-pie)
    # The type descriptions refer to the standard library's own tables, which the loader still writes in when that
    # library is shared: ordered by name, they lie together on a few pages rather than one or two on each page of
    # the tables.
    target_link_options(${program} PRIVATE -no-pie -Wl,--sort-section=name)
    # What the libraries load when first asked (SQLite's modules) is built with them.
    add_dependencies(${program} ZKernel)
endfunction()
