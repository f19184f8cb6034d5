# Compiler and linker settings that hold for every target.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
set(CMAKE_LINK_DEPENDS_NO_SHARED ON)

add_compile_options(-Wall -Wextra)

# Nobody replaces our functions from outside, so calls inside a library may be direct and inlined. Gold binds
# either all data or none, so there the variables and the tables of virtual functions stay open to interposition;
# elsewhere the tables bind to their library too, which spares the loader a search by name for each at start-up.
add_compile_options(-fno-semantic-interposition)
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    string(APPEND CMAKE_SHARED_LINKER_FLAGS " -Wl,-Bsymbolic-functions")
else()
    set(CMAKE_CXX_LINKER_LAUNCHER env NM=${CMAKE_NM} ${CMAKE_CURRENT_LIST_DIR}/LinkSharedLibrary.sh)
endif()

# An optimised build lays out the functions that the benchmark's steps spend their time in together, at the start
# of the code, in the order of cmake/HotFunctions.txt (see scripts/order-functions, which makes it from a profile).
# The road of a prepared lookup alone is more code than the first-level instruction cache holds, and where its
# functions lay otherwise moved with every change elsewhere, and with it how many of its lines pushed one another
# out. Each function is compiled into a section of its own so that the linker can place it; those that the list
# does not name keep their place. A `*` in a line of the list stands for any run of characters, as in the linker's
# script: at its end it leaves the parameters open. The block starts on a page of its own, so that which of the
# cache's sets each of its lines falls into does not hang on what lies before it either. See
# quillfern_order_functions() for the link, and for the check that every line of the list names a function.
#
# Packed at byte offsets, a few bytes more in one listed function moved every function after it within its page,
# and steps whose code had not changed came out several per cent slower. So each part of the list after the first
# starts at a place of its own within a page, on the first page that leaves a quarter of a page or more after the
# part before it. Its line names that place for the kernel's library, the support library and the shell, whose
# blocks hold different functions (`# join @ 672 3258 1886`, `-` where one holds none of the part's): where the
# part started when it was measured packed, so a page lies between the parts, and a part may grow by three quarters
# of a page or shrink by a quarter without moving anything after it. One that outgrows that moves what follows by
# whole pages, which keeps every line in the cache's set that it had. The first part starts the block. Within a
# part, a function that grows still moves those after it: a `# part, continued @ K S -` line after it, which
# scripts/keep-function-places writes, puts the rest of the part back at the places that they were measured at.
# After it comes the code that a start of the shell runs, from cmake/StartFunctions.txt (scripts/order-start-functions
# makes it): each piece runs once, but spread over the whole of the code, the start read seventy blocks of the
# program for it. A line of that list is a function, or an archive's member whose code is all in one section. The
# tables of virtual functions that the start reads, from cmake/StartTables.txt, come before the other tables alike.
#
# Such a build also calls a function of another library through its entry in the table of addresses that the
# loader fills, in one indirect call, instead of through a stub of its own that jumps there: the stubs were lines
# of code that the hot roads passed through besides their own, and loops that call the C library's copies and
# compares went through them at every turn.
#
# Nor does such a build pad its code so that functions, loops and the targets of jumps start on 16 bytes: a fifteenth
# of the hot block was padding, which spread the lookup's road over 24 more lines of code and a fifth more misses of
# the instruction cache, while the scans' tight loops ran no faster for their alignment.
if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    string(PREPEND CMAKE_CXX_FLAGS "-fno-plt ")
    add_compile_options(-ffunction-sections -falign-functions=1 -falign-jumps=1 -falign-loops=1 -falign-labels=1)
    # Reads the lines of a list beside this file that are not comments, as lines of the linker script: each
    # pair of a pattern and its replacement is applied in turn. Changing the list configures the build again.
    function(quillfern_linker_lines list out)
        set(path ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${list})
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
        set(lines)
        if(EXISTS ${path})
            file(STRINGS ${path} lines REGEX "^([^#]|# .* @ [-0-9 ]+$)")
        endif()
        set(replacements ${ARGN})
        while(replacements)
            list(POP_FRONT replacements pattern replacement)
            list(TRANSFORM lines REPLACE "${pattern}" "${replacement}")
        endwhile()
        list(JOIN lines "\n" joined)
        # A CMake list would split a line at its semicolon, so the replacements write a stand-in for it.
        string(REPLACE "@SEMICOLON@" ";" joined "${joined}")
        set(${out} "${joined}" PARENT_SCOPE)
    endfunction()
    quillfern_linker_lines(StartFunctions.txt start_sections
        "^([^:]+)$" "    *(.text.\\1)" "^([^ ].*)$" "    *\\1(.text)")
    quillfern_linker_lines(StartTables.txt start_table_sections
        "^([^ ]+) (.+)$" "    *\\2(\\1)" "^([^ ]+)$" "    *(\\1)")
    # A script for each kind of binary, with the places of its own column (see quillfern_order_functions()).
    set(column "([-0-9]+)")
    foreach(binary IN ITEMS ZKernel ZShared program)
        if(binary STREQUAL ZKernel)
            set(place "^# .* @ ${column} [-0-9]+ [-0-9]+$")
        elseif(binary STREQUAL ZShared)
            set(place "^# .* @ [-0-9]+ ${column} [-0-9]+$")
        else()
            set(place "^# .* @ [-0-9]+ [-0-9]+ ${column}$")
        endif()
        quillfern_linker_lines(HotFunctions.txt hot_sections
            "${place}" "@PLACE@\\1" "^@PLACE@-$" "    /* none of this part */"
            "^@PLACE@(.+)$" "    . = ALIGN(. + 1024 - \\1, 4096) + \\1@SEMICOLON@" "^([^ ].*)$" "    *(.text.\\1)")
        set(script ${PROJECT_BINARY_DIR}/HotFunctions-${binary}.ld)
        file(CONFIGURE OUTPUT ${script}
            CONTENT "SECTIONS\n{\n  .text.hot : ALIGN(4096)\n  {\n${hot_sections}\n  }\n  .text.start : ALIGN(4096)\n  {\n${start_sections}\n  }\n}\nINSERT BEFORE .text;\n\nSECTIONS\n{\n  .data.rel.ro.start :\n  {\n${start_table_sections}\n  }\n}\nINSERT BEFORE .data.rel.ro;\n")
        set(QUILLFERN_HOT_FUNCTIONS_SCRIPT_${binary} ${script})
    endforeach()
endif()

# Relocating the tables of virtual functions is most of the start-up, and these records are far fewer to read.
include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,--fatal-warnings,-z,pack-relative-relocs" LINKER_PACKS_RELOCATIONS)
if(LINKER_PACKS_RELOCATIONS AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    add_link_options(-Wl,-z,pack-relative-relocs)
endif()

# A function that is declared and never defined must fail the build, not its first caller.
string(APPEND CMAKE_SHARED_LINKER_FLAGS_RELEASE " -Wl,-z,defs")

# Debug builds are linked often, and gold is quicker than the default linker.
find_program(GOLD_PROGRAM ld.gold)
if(GOLD_PROGRAM AND CMAKE_BUILD_TYPE STREQUAL "Debug")
    add_link_options(-fuse-ld=gold)
endif()

# Relative paths let all checkouts on a machine share one cache.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 CCACHE_DEPEND=1
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CCACHE_PROGRAM})
endif()
