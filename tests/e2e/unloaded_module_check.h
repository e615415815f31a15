#pragma once
// What a process shows of the module once the host has unloaded it and its receive thread has
// ended. On Windows the thread's own reference was the module's last, so the module has gone with
// the thread; elsewhere the module is linked to stay resident once loaded (-z nodelete) and shows
// nothing to check (unloaded_module_check_posix.cpp, _win32.cpp).

namespace dedado::test {

void expectModuleGoneWithItsThread(const char* modulePath);

}  // namespace dedado::test
