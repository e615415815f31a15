#pragma once
// The calling conventions of the calls across the module's boundary. On 32-bit Windows the host
// runtime's, OpenBSI's and VpiMain's conventions are fixed by the host and its libraries, not by
// this code, and nothing at run time tells a wrong one from the right one: the build states each
// (DEDADO_HOST_RUNTIME_STDCALL, DEDADO_OPENBSI_STDCALL, DEDADO_VPI_MAIN_STDCALL, set from the
// CMake settings), and the default is the C compiler's cdecl. Everywhere else a platform has one
// convention and these are empty.

#if defined(_WIN32) && defined(DEDADO_HOST_RUNTIME_STDCALL)
#define DEDADO_HOST_RUNTIME_CALL __stdcall
#else
#define DEDADO_HOST_RUNTIME_CALL
#endif

#if defined(_WIN32) && defined(DEDADO_OPENBSI_STDCALL)
#define DEDADO_OPENBSI_CALL __stdcall
#else
#define DEDADO_OPENBSI_CALL
#endif

#if defined(_WIN32) && defined(DEDADO_VPI_MAIN_STDCALL)
#define DEDADO_VPI_MAIN_CALL __stdcall
#else
#define DEDADO_VPI_MAIN_CALL
#endif
