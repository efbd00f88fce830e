# SPDX-License-Identifier: Apache-2.0
# Writes OUTPUT, a C++ file that defines web_page[] as the bytes of INPUT
# and a null byte: cmake -DINPUT=web_page.html -DOUTPUT=web_page.cpp -P.
# Every byte is written as a \x escape, so that no byte of the page can end
# the string or need a character set of the compiler's.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" length)
set(lines "    \"\"\n")
set(offset 0)
while(offset LESS length)
  string(SUBSTRING "${hex}" ${offset} 64 chunk)
  string(REGEX REPLACE "(..)" "\\\\x\\1" chunk "${chunk}")
  string(APPEND lines "    \"${chunk}\"\n")
  math(EXPR offset "${offset} + 64")
endwhile()
get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
     "/* Made from ${name} by embed_page.cmake when escprint-printer is built. */\n"
     "#include \"network_printer/web_page.h\"\n\n"
     "extern const char web_page[] =\n${lines};\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
