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
endfunction()
