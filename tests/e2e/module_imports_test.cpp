// What the built Linux module takes from the C and C++ runtimes: after start-up the driver must
// allocate nothing and use no stdio stream, so no allocator, no operator new or delete, no exit
// handler registration and no stream function may appear among its dynamic imports. The list of
// imports is read from the module's ELF symbol table, and every import must be one the driver is
// known to need.

#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

template <typename Header, typename Section, typename Symbol>
std::vector<std::string> undefinedSymbols(const Bytes& file) {
  std::vector<std::string> names;
  if (file.size() < sizeof(Header)) return names;
  Header header;
  std::memcpy(&header, file.data(), sizeof header);
  const auto sectionAt = [&](std::size_t index) {
    Section section{};
    const std::size_t at = header.e_shoff + index * header.e_shentsize;
    if (at + sizeof section <= file.size()) std::memcpy(&section, file.data() + at, sizeof section);
    return section;
  };
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    const Section symbols = sectionAt(i);
    if (symbols.sh_type != SHT_DYNSYM) continue;
    const Section strings = sectionAt(symbols.sh_link);
    for (std::size_t at = symbols.sh_offset + sizeof(Symbol);
         at + sizeof(Symbol) <= symbols.sh_offset + symbols.sh_size &&
         at + sizeof(Symbol) <= file.size();
         at += sizeof(Symbol)) {
      Symbol symbol;
      std::memcpy(&symbol, file.data() + at, sizeof symbol);
      if (symbol.st_shndx != SHN_UNDEF || symbol.st_name == 0) continue;
      const std::size_t name = strings.sh_offset + symbol.st_name;
      if (name >= file.size()) continue;
      names.emplace_back(
          reinterpret_cast<const char*>(file.data() + name),
          strnlen(reinterpret_cast<const char*>(file.data() + name), file.size() - name));
    }
  }
  return names;
}

std::vector<std::string> moduleImports(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const Bytes file{std::istreambuf_iterator<char>(in), {}};
  if (file.size() < EI_NIDENT || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0) return {};
  if (file[EI_CLASS] == ELFCLASS64)
    return undefinedSymbols<Elf64_Ehdr, Elf64_Shdr, Elf64_Sym>(file);
  return undefinedSymbols<Elf32_Ehdr, Elf32_Shdr, Elf32_Sym>(file);
}

bool startsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// The calls across the boundary (the host runtime, OpenBSI, the platform pause and message
// drain), and what the driver takes from the system: memory and string functions that allocate
// nothing, formatting into its own buffers, mktime (the C library reads the time-zone rules once,
// inside it), the receive thread's creation, and the file and serial line calls of the platform.
const std::set<std::string> ALLOWED = {
    // host runtime and OpenBSI
    "err", "Qel5MkClient", "Qel5WaitMsg", "Qel5RmClient", "Qel5SetPlcCommStatus",
    "Qel5GetGateIdByAddressStr", "Qel5GetGateName", "Qel5GetGateDef", "Qel5Cook", "Qel5PutGateVal",
    "BSIRegisterMEX", "BSIUNRegisterMEX", "BSINetFileVer", "BSINetNodeByName", "BSISendData",
    "BSIReceiveData", "BSIRouteAlarms", "BSIRouteRBE", "BSIAlmThrottle", "BSIGetBuffStats",
    "BSIForceTimeSync", "Sleep", "PeekMessageA",
    // memory and strings
    "memchr", "memcmp", "memcpy", "memmove", "memset", "strchr", "strcmp", "strlen", "strncmp",
    "strnlen", "strstr", "strrchr",
    // formatting into the driver's own buffers, and local time
    "snprintf", "vsnprintf", "__snprintf_chk", "__vsnprintf_chk", "mktime",
    // the receive thread
    "pthread_create", "pthread_attr_init", "pthread_attr_destroy", "pthread_attr_setstacksize",
    "pthread_attr_setdetachstate",
    // files and the serial line, through the system's own calls
    "open", "open64", "close", "read", "write", "fsync", "fstat", "fstat64", "__fxstat",
    "__fxstat64", "fcntl", "fcntl64", "rename", "unlink", "getpid", "__errno_location", "ioctl",
    "flock", "tcgetattr", "tcsetattr", "tcflush", "cfsetispeed", "cfsetospeed", "cfgetispeed",
    "cfgetospeed",
    // the C++ runtime's fixed parts: type information of the driver's interfaces, the stack
    // protector (the driver is built without exceptions: no unwinding)
    "_ZTVN10__cxxabiv117__class_type_infoE", "_ZTVN10__cxxabiv120__si_class_type_infoE",
    "__cxa_pure_virtual", "__stack_chk_fail",
    // weak references of the C runtime's start and end files
    "__cxa_finalize", "__gmon_start__", "_ITM_deregisterTMCloneTable", "_ITM_registerTMCloneTable"};

// Never: what allocates, registers exit handlers or keeps a stdio stream.
bool forbidden(const std::string& name) {
  static const std::set<std::string> named = {"malloc",
                                              "calloc",
                                              "realloc",
                                              "free",
                                              "aligned_alloc",
                                              "posix_memalign",
                                              "memalign",
                                              "valloc",
                                              "strdup",
                                              "strndup",
                                              "__cxa_atexit",
                                              "atexit",
                                              "__cxa_allocate_exception",
                                              "__cxa_guard_acquire",
                                              "fopen",
                                              "fopen64",
                                              "fdopen",
                                              "freopen",
                                              "fclose",
                                              "fread",
                                              "fwrite",
                                              "fgetc",
                                              "fgets",
                                              "fputc",
                                              "fputs",
                                              "fprintf",
                                              "printf",
                                              "fflush",
                                              "ferror",
                                              "fileno",
                                              "setvbuf",
                                              "getline",
                                              "opendir"};
  // operator new and delete, in every form
  return named.contains(name) || startsWith(name, "_Znw") || startsWith(name, "_Zna") ||
         startsWith(name, "_Zdl") || startsWith(name, "_Zda");
}

TEST(ModuleImports, NothingThatAllocatesOrKeepsAStreamOnlyWhatTheDriverNeeds) {
  const auto imports = moduleImports(DEDADO_MODULE_PATH);
  ASSERT_FALSE(imports.empty()) << "no dynamic symbol table read from " << DEDADO_MODULE_PATH;
  std::vector<std::string> refused;
  std::vector<std::string> unknown;
  for (const auto& name : imports) {
    // The sanitizers' own runtime, in instrumented builds.
    if (startsWith(name, "__asan_") || startsWith(name, "__ubsan_") ||
        startsWith(name, "__tsan_") || startsWith(name, "__sanitizer_") ||
        startsWith(name, "__sancov_")) {
      continue;
    }
    if (forbidden(name)) {
      refused.push_back(name);
    } else if (!ALLOWED.contains(name)) {
      unknown.push_back(name);
    }
  }
  EXPECT_TRUE(refused.empty()) << "allocating or stdio imports: "
                               << ::testing::PrintToString(refused);
  EXPECT_TRUE(unknown.empty()) << "imports nobody reviewed (allow them here once they are known "
                                  "to allocate nothing): "
                               << ::testing::PrintToString(unknown);
  // The reading itself works: the boundary calls are there.
  EXPECT_NE(std::find(imports.begin(), imports.end(), "BSISendData"), imports.end());
}

}  // namespace
