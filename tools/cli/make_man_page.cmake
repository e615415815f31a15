# Writes the dedado(1) manual page from the command's own help: `dedado --help`, then each
# subcommand's `--help`, so that the page says what the command says and cannot drift from it.
#   cmake -DCOMMAND=path/to/dedado -DOUTPUT=dedado.1 -DVERSION=7.0 -P make_man_page.cmake

set(subcommands "info" "run" "make-plant" "msd dump" "msd diff" "msd check" "config explain"
                "plant check")

# roff: a backslash is written \e; a line that begins with "." or "'" would be a request.
function(roff_text text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(help_of arguments out)
  separate_arguments(words UNIX_COMMAND "${arguments}")
  execute_process(COMMAND "${COMMAND}" ${words} --help
                  OUTPUT_VARIABLE text RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dedado ${arguments} --help failed (${result})")
  endif()
  roff_text("${text}" text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

help_of("" top)
string(TIMESTAMP today "%Y-%m-%d" UTC)
set(page ".TH DEDADO 1 \"${today}\" \"dedado ${VERSION}\" \"User Commands\"
.SH NAME
dedado \\- run the dedado driver module against a simulated Network 3000 plant, and inspect its files
.SH SYNOPSIS
.B dedado
.I SUBCOMMAND
[\\fIOPTIONS\\fR]
.SH DESCRIPTION
.nf
${top}
.fi
")
foreach(subcommand IN LISTS subcommands)
  help_of("${subcommand}" text)
  string(APPEND page ".SH \"DEDADO ${subcommand}\"\n.nf\n${text}\n.fi\n")
endforeach()
string(APPEND page ".SH FILES
.TP
.B dedADO.int
the driver's configuration, written by a run in its working directory
.TP
.B QelMSD.dat
the driver's MSD database, read at start-up and saved after an MSD poll
.SH SEE ALSO
The README of the dedado project.
")
file(WRITE "${OUTPUT}" "${page}")
