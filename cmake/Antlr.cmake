# Generates parsers with ANTLR 2. The generated code includes ANTLR's headers, but runs on the classes of
# ZSQL/Grammar/Runtime, so nothing links ANTLR's library.

find_program(ANTLR_PROGRAM NAMES runantlr antlr REQUIRED)
find_path(ANTLR_INCLUDE_DIR antlr/config.hpp REQUIRED)

# Generated headers are included by their bare names.
set(QUILLFERN_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${QUILLFERN_GENERATED_DIR})

# quillfern_grammar(<layer> CLASS <name> VOCABULARY <name> FIRST <file>... [IMPORTS <file>] [KEYWORDS])
# Joins the .g files of the folder Rules, those named after FIRST before the others, generates the class
# and compiles it into the layer. The target <name>_generated stands for the generated files. With KEYWORDS,
# they include <vocabulary>Keywords.inc, the vocabulary's keywords as `{"spelling", type},` lines for a
# table that the compiler makes.
function(quillfern_grammar layer)
    cmake_parse_arguments(PARSE_ARGV 1 arg "KEYWORDS" "CLASS;VOCABULARY;IMPORTS" "FIRST")
    list(TRANSFORM arg_FIRST PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/Rules/ OUTPUT_VARIABLE files)
    file(GLOB families CONFIGURE_DEPENDS Rules/*.g)
    list(APPEND files ${families})
    list(REMOVE_DUPLICATES files)

    set(outputs ${arg_CLASS}.cpp ${arg_CLASS}.hpp ${arg_VOCABULARY}TokenTypes.hpp
        ${arg_VOCABULARY}TokenTypes.txt)
    set(keywords "")
    if(arg_KEYWORDS)
        set(keywords ${arg_VOCABULARY}Keywords.inc)
        list(APPEND outputs ${keywords})
    endif()
    list(TRANSFORM outputs PREPEND ${QUILLFERN_GENERATED_DIR}/)
    set(script ${PROJECT_SOURCE_DIR}/cmake/RunAntlr.cmake)
    add_custom_command(OUTPUT ${outputs}
        COMMAND ${CMAKE_COMMAND} -DANTLR=${ANTLR_PROGRAM} -DJOINED=${arg_CLASS}.g "-DFILES=${files}"
            -DVOCABULARY=${arg_VOCABULARY} -DKEYWORDS=${keywords} -P ${script}
        DEPENDS ${files} ${script} ${arg_IMPORTS}
        WORKING_DIRECTORY ${QUILLFERN_GENERATED_DIR}
        COMMENT "Generating ${arg_CLASS}"
        VERBATIM)
    add_custom_target(${arg_CLASS}_generated DEPENDS ${outputs})

    set(source ${QUILLFERN_GENERATED_DIR}/${arg_CLASS}.cpp)
    set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS "-Wno-unused;-Wno-unused-parameter")
    target_sources(${layer} PRIVATE ${source})
    target_include_directories(${layer} PRIVATE ${QUILLFERN_GENERATED_DIR} ${ANTLR_INCLUDE_DIR})
    add_dependencies(${layer} ${arg_CLASS}_generated)
endfunction()

# Lets a target include ZSQL/Grammar/Lexer/ZSQL_Vocabulary.h, which names the token types.
function(quillfern_use_vocabulary target)
    target_include_directories(${target} PRIVATE ${QUILLFERN_GENERATED_DIR} ${ANTLR_INCLUDE_DIR})
    add_dependencies(${target} ZSQL_Parser_generated)
endfunction()
