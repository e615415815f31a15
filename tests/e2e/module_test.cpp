// The built module, loaded the way a host loads it.

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <elf.h>
#endif

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "host/module_loader.h"
#include "support/instance_block.h"
#include "support/standins.h"

namespace dedado {
namespace {

#if !defined(_WIN32)  // the Windows DLL's exports are read from its PE tables (tests/pe)
// The names of the symbols the module defines in its dynamic symbol table.
std::set<std::string> definedDynamicSymbols(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<char> image{std::istreambuf_iterator<char>(file), {}};
  std::set<std::string> names;
  if (image.size() < sizeof(Elf64_Ehdr)) return names;
  const auto* elf = reinterpret_cast<const Elf64_Ehdr*>(image.data());
  if (elf->e_ident[EI_CLASS] != ELFCLASS64 ||
      elf->e_shoff + elf->e_shnum * sizeof(Elf64_Shdr) > image.size()) {
    return names;
  }
  const auto* sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + elf->e_shoff);
  for (int i = 0; i < elf->e_shnum; ++i) {
    if (sections[i].sh_type != SHT_DYNSYM) continue;
    const auto& strings = sections[sections[i].sh_link];
    const auto* symbols = reinterpret_cast<const Elf64_Sym*>(image.data() + sections[i].sh_offset);
    const std::size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
    for (std::size_t s = 1; s < count; ++s) {
      const auto binding = ELF64_ST_BIND(symbols[s].st_info);
      if (symbols[s].st_shndx == SHN_UNDEF || binding == STB_LOCAL) continue;
      names.insert(image.data() + strings.sh_offset + symbols[s].st_name);
    }
  }
  return names;
}

TEST(ModuleExports, VpiMainAlone) {
  EXPECT_EQ(definedDynamicSymbols(DEDADO_MODULE_PATH), std::set<std::string>{"VpiMain"});
}

#endif

class LoadedModule : public test::StandinTest {
 protected:
  tools::Module module_{DEDADO_MODULE_PATH};
};

TEST_F(LoadedModule, AnswersInfoLikeTheHostExpects) {
  ASSERT_TRUE(module_.loaded()) << module_.error();
  DriverInfo info{};
  VpiRequest request{nullptr, VPI_INFO, 0, 0, &info};
  EXPECT_EQ(module_.call(request), VPI_DONE);
  EXPECT_EQ(info.stateSize, 395600);
  EXPECT_STREQ(info.title, "Bristol Babcock, DPC 3330/5");
}

// glibc exports an err(3) that prints and exits the process. The module's log lines must reach
// the host runtime's err: if they bound to glibc's, this test's process would end here.
TEST_F(LoadedModule, LogLinesReachTheHostsLog) {
  ASSERT_TRUE(module_.loaded()) << module_.error();
  bsi()->setUnregisterResult(-1);
  test::InstanceBlock block;
  VpiRequest request{block.raw(), VPI_STOP, 0, 0, nullptr};

  EXPECT_EQ(module_.call(request), VPI_DONE);
  ASSERT_EQ(standin::host::log().size(), 1u);
  EXPECT_EQ(standin::host::log()[0].level, 32);
  EXPECT_EQ(standin::host::log()[0].text, "DedADO: UNRegisterMex failed");
}

}  // namespace
}  // namespace dedado
