# Writes a text file to ship, with CR LF line ends (for the Windows zip) or
# LF ones (LINE_END=LF): a Markdown file as it stands, or a manual page
# rendered to plain ASCII by groff. Runs as a script at build time; reads
# IN, writes OUT, and needs GROFF (the program's path) for a manual page.
#   cmake -DIN=<file> -DOUT=<file> [-DGROFF=<groff>] [-DLINE_END=LF] -P plain-text.cmake
if(IN MATCHES "\\.[1-9]$")
  # No hyphenation, no bold or underline by overstriking, no escapes.
  execute_process(COMMAND ${GROFF} -man -Tascii -rHY=0 -P-cbou ${IN}
                  OUTPUT_VARIABLE text RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
    message(FATAL_ERROR "groff could not render ${IN}: ${errors}")
  endif()
else()
  file(READ ${IN} text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
if(NOT LINE_END STREQUAL "LF")
  string(REPLACE "\n" "\r\n" text "${text}")
endif()
file(WRITE ${OUT} "${text}")
