# The Windows module's settings and the import libraries of the host's two closed libraries.
#
# Neither the file names of the host runtime and OpenBSI libraries nor their calling conventions
# (nor VpiMain's) are fixed by anything this build can see: they are settings, to be matched to the
# integrator's installation and SDK. A wrong file or import name fails when the host loads the
# module; a wrong calling convention does not fail at all until the stack is wrong.

set(DEDADO_HOST_RUNTIME_DLL "VURIDE.dll" CACHE STRING "File name of the host runtime library")
set(DEDADO_OPENBSI_DLL "BSI32.dll" CACHE STRING "File name of the OpenBSI client library")

set(_conventions cdecl stdcall)
set(DEDADO_HOST_RUNTIME_CALLS "cdecl" CACHE STRING
    "Calling convention of the host runtime's calls (err is cdecl whatever this says)")
set(DEDADO_OPENBSI_CALLS "cdecl" CACHE STRING "Calling convention of OpenBSI's calls")
set(DEDADO_VPI_MAIN_CALL "cdecl" CACHE STRING "Calling convention of the exported VpiMain")
set(DEDADO_STDCALL_IMPORT_NAMES "decorated" CACHE STRING
    "Import names of stdcall calls: decorated (Name@N) or undecorated (Name, dlltool -k)")
set_property(CACHE DEDADO_HOST_RUNTIME_CALLS PROPERTY STRINGS ${_conventions})
set_property(CACHE DEDADO_OPENBSI_CALLS PROPERTY STRINGS ${_conventions})
set_property(CACHE DEDADO_VPI_MAIN_CALL PROPERTY STRINGS ${_conventions})
set_property(CACHE DEDADO_STDCALL_IMPORT_NAMES PROPERTY STRINGS decorated undecorated)
foreach(_setting DEDADO_HOST_RUNTIME_CALLS DEDADO_OPENBSI_CALLS DEDADO_VPI_MAIN_CALL)
  if(NOT ${_setting} IN_LIST _conventions)
    message(FATAL_ERROR "${_setting} is \"${${_setting}}\": it must be cdecl or stdcall")
  endif()
endforeach()
if(NOT DEDADO_STDCALL_IMPORT_NAMES MATCHES "^(decorated|undecorated)$")
  message(FATAL_ERROR
    "DEDADO_STDCALL_IMPORT_NAMES is \"${DEDADO_STDCALL_IMPORT_NAMES}\": it must be decorated or undecorated")
endif()

# Only 32-bit Windows has more than one calling convention; 64-bit Windows has one, and the
# settings change nothing there.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(DEDADO_WIN32_CONVENTIONS TRUE)
else()
  set(DEDADO_WIN32_CONVENTIONS FALSE)
endif()

if(NOT CMAKE_DLLTOOL)
  find_program(CMAKE_DLLTOOL NAMES ${DEDADO_MINGW_TRIPLE}-dlltool dlltool REQUIRED)
endif()

# dedado_import_library(<name> DEF <file> DLL <file name> CALLS <convention>): the import library
# lib<name>.a for the DLL, from a .def file of ours whose names carry their stdcall suffixes
# (Name@N). The target <name>_import builds it; DEDADO_<name>_LIBRARY holds its path and
# DEDADO_<name>_IMPORTS the path of a list of the import names the module's DLL is to carry.
function(dedado_import_library name)
  cmake_parse_arguments(ARG "" "DEF;DLL;CALLS" "" ${ARGN})
  file(READ ${ARG_DEF} text)
  set(kill_at)
  if(ARG_CALLS STREQUAL "cdecl" OR NOT DEDADO_WIN32_CONVENTIONS)
    # cdecl calls are imported by their plain names, as is every call on 64-bit Windows.
    string(REGEX REPLACE "@[0-9]+" "" text "${text}")
  elseif(DEDADO_STDCALL_IMPORT_NAMES STREQUAL "undecorated")
    # The module still calls _Name@N; the import names lose the suffix.
    set(kill_at --kill-at)
  endif()
  set(def ${CMAKE_CURRENT_BINARY_DIR}/${name}.def)
  set(library ${CMAKE_CURRENT_BINARY_DIR}/lib${name}.a)
  file(CONFIGURE OUTPUT ${def} CONTENT "${text}" @ONLY)

  # The names as the DLL's import table will show them: one a line.
  string(REGEX REPLACE ";[^\n]*" "" names "${text}")
  string(REGEX REPLACE "EXPORTS" "" names "${names}")
  if(kill_at)
    string(REGEX REPLACE "@[0-9]+" "" names "${names}")
  endif()
  string(REGEX MATCHALL "[^ \t\n]+" names "${names}")
  list(JOIN names "\n" names)
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}.imports CONTENT "${names}\n" @ONLY)

  add_custom_command(
    OUTPUT ${library}
    COMMAND ${CMAKE_DLLTOOL} --input-def ${def} --dllname ${ARG_DLL} --output-lib ${library}
            ${kill_at}
    DEPENDS ${def}
    COMMENT "Import library for ${ARG_DLL} (${ARG_CALLS})"
    VERBATIM)
  add_custom_target(${name}_import DEPENDS ${library})
  set(DEDADO_${name}_LIBRARY ${library} PARENT_SCOPE)
  set(DEDADO_${name}_IMPORTS ${CMAKE_CURRENT_BINARY_DIR}/${name}.imports CACHE INTERNAL "")
endfunction()
