# Joins the grammar files FILES into JOINED and runs ANTLR on it. A warning is an error.
#
# Lines of a file that begin with #include move to the generated header, so that each family of rules
# names the headers it needs.

# Where KEYWORDS names a file, writes VOCABULARY's keywords there, from the list of token types that ANTLR
# wrote, as lines of a constant table, so that the lexer's table of them is made by the compiler instead of at
# a process's first statement.
function(write_keywords)
    if(NOT KEYWORDS)
        return()
    endif()
    file(STRINGS ${VOCABULARY}TokenTypes.txt literals REGEX "^[A-Za-z_0-9]+=\"[^\"]+\"=[0-9]+$")
    set(lines "")
    foreach(literal IN LISTS literals)
        string(REGEX REPLACE "^[^=]+=(\"[^\"]+\")=([0-9]+)$" "{\\1, \\2},\n" line "${literal}")
        string(APPEND lines "${line}")
    endforeach()
    file(WRITE ${KEYWORDS} "${lines}")
endfunction()

set(grammar "")
set(includes "")
set(starts "")
set(line 2)
foreach(file IN LISTS FILES)
    file(READ ${file} text)
    file(STRINGS ${file} found REGEX "^#include ")
    list(APPEND includes ${found})
    string(REGEX REPLACE "(^|\n)#include [^\n]*" "\\1" text "${text}")
    string(APPEND grammar "${text}")

    list(APPEND starts "${line}|${file}")
    string(REGEX REPLACE "[^\n]+" "" line_ends "${text}")
    string(LENGTH "${line_ends}" line_count)
    math(EXPR line "${line} + ${line_count}")
endforeach()

cmake_path(GET JOINED STEM class)
list(REMOVE_DUPLICATES includes)
list(JOIN includes "\n" includes)
file(CONFIGURE OUTPUT ${class}Includes.hpp CONTENT "${includes}\n")
file(WRITE ${JOINED} "header \"post_include_hpp\" { #include \"${class}Includes.hpp\" }\n${grammar}")

execute_process(COMMAND ${ANTLR} ${JOINED} RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE report)
if(NOT failed AND NOT report MATCHES "warning|error")
    # A parser of tokens leaves its rules on a syntax error by a jump to where the parse began, which
    # ParserBase makes, instead of unwinding their frames one by one.
    file(READ ${class}.cpp code)
    string(REPLACE "throw syntax::NoViableAltException(LT(1), getFilename());" "FailNoViableAlt();" code
        "${code}")
    file(WRITE ${class}.cpp "${code}")
    write_keywords()
    return()
endif()

# ANTLR counts the lines of the joined file; report those of the file that they came from.
string(REGEX MATCHALL "${JOINED}:[0-9]+:" places "${report}")
foreach(place IN LISTS places)
    string(REGEX REPLACE ".*:([0-9]+):" "\\1" joined_line "${place}")
    foreach(start IN LISTS starts)
        string(REGEX MATCH "^([0-9]+)\\|(.*)" start "${start}")
        if(CMAKE_MATCH_1 LESS_EQUAL joined_line)
            math(EXPR own_line "${joined_line} - ${CMAKE_MATCH_1} + 1")
            set(own_place "${CMAKE_MATCH_2}:${own_line}: error:")
        endif()
    endforeach()
    string(REPLACE "${place}" "${own_place}" report "${report}")
endforeach()
file(REMOVE ${class}.cpp)
message(NOTICE "${report}")
message(FATAL_ERROR "ANTLR did not accept ${JOINED}")
