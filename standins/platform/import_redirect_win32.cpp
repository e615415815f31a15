#include "platform/import_redirect.h"

#include <cstdint>
#include <cstring>

#include "outside/windows_api.h"
#include "platform/test_clock.h"
#include "platform/window_messages.h"

namespace standin::windows {

namespace {

// The module's own pauses; the C runtime linked into the module pauses through the same entry
// while it waits for another thread to finish initialising a lock (at load and in its number
// formatting), and such a pause is an ordinary pause of the calling thread here.
void WINAPI standinSleep(DWORD milliseconds) {
  clock::pause(milliseconds);
}

BOOL WINAPI standinPeekMessageA(MSG* /*msg*/, HWND /*window*/, UINT first, UINT last, UINT remove) {
  recordPeek(first, last, remove);
  return FALSE;  // no window message is ever pending here
}

bool sameName(const char* a, std::string_view b) {
  return std::strlen(a) == b.size() && _strnicmp(a, b.data(), b.size()) == 0;
}

// The import entry for `function` of `library`, or nullptr. The module was mapped by the system's
// own loader: its headers and import table are trusted here, unlike bytes received from outside.
void** importEntry(void* module, std::string_view library, std::string_view function) {
  auto* base = static_cast<std::uint8_t*>(module);
  if (base == nullptr) return nullptr;
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return nullptr;
  for (const auto* descriptor =
           reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       descriptor->Name != 0; ++descriptor) {
    if (!sameName(reinterpret_cast<const char*>(base + descriptor->Name), library) ||
        descriptor->OriginalFirstThunk == 0) {
      continue;
    }
    const auto* names =
        reinterpret_cast<const IMAGE_THUNK_DATA*>(base + descriptor->OriginalFirstThunk);
    auto** entries = reinterpret_cast<void**>(base + descriptor->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++entries) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::string_view(reinterpret_cast<const char*>(byName->Name)) == function) {
        return entries;
      }
    }
  }
  return nullptr;
}

}  // namespace

void* redirectImport(void* module, std::string_view library, std::string_view function,
                     void* target) {
  void** entry = importEntry(module, library, function);
  if (entry == nullptr) return nullptr;
  void* previous = *entry;
  if (previous == target) return previous;
  // The import table is read-only once the loader is done with it.
  DWORD protection = 0;
  if (VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &protection) == FALSE) return nullptr;
  *entry = target;
  VirtualProtect(entry, sizeof *entry, protection, &protection);
  return previous;
}

Redirected redirectPlatformCalls(void* module) {
  Redirected redirected;
  if (redirectImport(module, "KERNEL32.dll", "Sleep", reinterpret_cast<void*>(&standinSleep))) {
    ++redirected.sleep;
  }
  if (redirectImport(module, "USER32.dll", "PeekMessageA",
                     reinterpret_cast<void*>(&standinPeekMessageA))) {
    ++redirected.peek;
  }
  return redirected;
}

}  // namespace standin::windows
