# Turns the SQL files of a folder into a C++ source, so the program carries
# its schema and demo data and needs no source tree at run time.
#   cmake -DSQL_DIR=<folder> -DOUTPUT=<file.cpp> -DFUNCTION=<name> [-DGAPS=ON] -P EmbedSql.cmake
# Files are named NNNN_what.sql and taken in the order of their numbers,
# which must run 1, 2, 3, ... without a gap or a repeat; with GAPS they need
# only rise.

if(NOT SQL_DIR OR NOT OUTPUT OR NOT FUNCTION)
  message(FATAL_ERROR "EmbedSql.cmake needs SQL_DIR, OUTPUT and FUNCTION")
endif()

file(GLOB files RELATIVE ${SQL_DIR} ${SQL_DIR}/*.sql)
list(SORT files)

set(delimiter "qorsql")
set(entries "")
set(expected 1)
foreach(name IN LISTS files)
  if(NOT name MATCHES "^([0-9][0-9][0-9][0-9])_[A-Za-z0-9_]+\\.sql$")
    message(FATAL_ERROR "${SQL_DIR}/${name}: SQL files are named NNNN_name.sql")
  endif()
  math(EXPR number "1${CMAKE_MATCH_1} - 10000")
  if(GAPS AND number GREATER expected)
    set(expected ${number})
  endif()
  if(NOT number EQUAL expected)
    message(FATAL_ERROR "${SQL_DIR}/${name}: number ${number} where ${expected} was expected")
  endif()
  math(EXPR expected "${expected} + 1")
  file(READ ${SQL_DIR}/${name} text)
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${SQL_DIR}/${name} holds the raw-string delimiter")
  endif()
  string(APPEND entries "    SqlScript{${number}, \"${name}\", R\"${delimiter}(${text})${delimiter}\"},\n")
endforeach()

list(LENGTH files count)
set(content "// Generated from ${SQL_DIR} by EmbedSql.cmake; do not edit.\n")
string(APPEND content "#include <array>\n\n#include \"EmbeddedSql.h\"\n\n")
string(APPEND content "namespace qor::platform {\n\nnamespace {\n")
string(APPEND content "const std::array<SqlScript, ${count}> kScripts{\n${entries}};\n}  // namespace\n\n")
string(APPEND content "std::span<const SqlScript> ${FUNCTION}() { return kScripts; }\n\n")
string(APPEND content "}  // namespace qor::platform\n")

# Rewrite only on change, so an unchanged folder rebuilds nothing.
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
  if(old STREQUAL content)
    return()
  endif()
endif()
file(WRITE ${OUTPUT} "${content}")
