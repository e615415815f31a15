// Reads a Windows DLL's export and import tables on the build machine and checks them against
// what the command line allows: the machine type, the exact set of exported names, the DLLs it may
// import from and, for chosen DLLs, the exact set of names imported. Prints both tables, then one
// line per failed check; the exit status is 0 only when every check passed.
//
//   pe_check FILE --machine i386|amd64 --export NAME... --allow DLL...
//            [--imports-of DLL NAMES_FILE]... [--requires DLL NAME]... [--forbid PREFIX]...
//
// --imports-of: the names imported from DLL are exactly those of the file (one a line);
// --requires: NAME is among the names imported from DLL; --forbid: no imported DLL's name begins
// with PREFIX.
//
// Every read is bounds-checked against the file: a truncated or malformed file fails the check
// instead of reading past the end.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Thrown by every bounds and format check; main prints it as a failed check, so a truncated or
// malformed file ends with exit status 1.
struct Malformed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Little-endian reads at file offsets, each refused past the end of the file.
class FileView {
 public:
  explicit FileView(Bytes bytes) : bytes_(std::move(bytes)) {}

  // Bytes are combined low byte first: 0x34 then 0x12 give 0x1234.
  std::uint32_t u16(std::uint64_t at) const {
    need(at, 2);
    return static_cast<std::uint32_t>(bytes_[at] | bytes_[at + 1] << 8);
  }
  std::uint32_t u32(std::uint64_t at) const {
    need(at, 4);
    // The whole four-byte range is checked first, then the two halves are combined with the high
    // half shifted by 16.
    return u16(at) | u16(at + 2) << 16;
  }
  // u32 bounds-checks each four-byte half, so no separate check is needed here.
  std::uint64_t u64(std::uint64_t at) const {
    return u32(at) | static_cast<std::uint64_t>(u32(at + 4)) << 32;
  }
  // Reads a NUL-terminated string one byte at a time; a string that runs to the end of the file
  // without a NUL throws instead of returning part of a name.
  std::string text(std::uint64_t at) const {
    std::string out;
    for (;; ++at) {
      need(at, 1);
      if (bytes_[at] == 0) return out;
      out.push_back(static_cast<char>(bytes_[at]));
    }
  }
  bool startsWith(std::uint64_t at, const char* magic, std::size_t length) const {
    need(at, length);
    return std::equal(magic, magic + length, bytes_.begin() + static_cast<std::ptrdiff_t>(at));
  }

 private:
  // at is compared with the size before length is compared with the room left, so at + length is
  // never computed and cannot overflow; a zero-length read exactly at the end passes.
  void need(std::uint64_t at, std::uint64_t length) const {
    if (at > bytes_.size() || length > bytes_.size() - at) throw Malformed("read past the end");
  }
  Bytes bytes_;
};

// One section header's placement, in memory and in the file; offsetOf uses it to turn an address
// into a file offset.
struct Section {
  std::uint32_t address;  // relative virtual address
  std::uint32_t size;     // in memory
  std::uint32_t rawOffset;
  std::uint32_t rawSize;
};

// Export names stay in file order with duplicates kept, so check can tell a repeated name from a
// unique one.
struct PeTables {
  std::uint32_t machine = 0;
  std::vector<std::string> exports;
  std::map<std::string, std::vector<std::string>> imports;  // DLL -> names ("#n" by ordinal)
  bool delayLoadImports = false;
};

// Indexes into the optional header's data directory array, as the PE format numbers them.
constexpr std::uint32_t DIRECTORY_EXPORT = 0;
constexpr std::uint32_t DIRECTORY_IMPORT = 1;
constexpr std::uint32_t DIRECTORY_DELAY_IMPORT = 13;

// All parsing happens in the constructor, so a PeFile that exists has complete tables and any
// inconsistency throws Malformed out of the constructor.
class PeFile {
 public:
  explicit PeFile(const FileView& file) : file_(file) {
    if (!file_.startsWith(0, "MZ", 2)) throw Malformed("no MZ header");
    // Offset 0x3C of the DOS header holds the file offset of the PE signature.
    const std::uint32_t pe = file_.u32(0x3C);
    if (!file_.startsWith(pe, "PE\0\0", 4)) throw Malformed("no PE signature");
    // The COFF header follows the four-byte signature: machine at +0, section count at +2,
    // optional header size at +16, and the optional header itself at +20.
    const std::uint64_t coff = pe + 4;
    tables_.machine = file_.u16(coff);
    const std::uint32_t sectionCount = file_.u16(coff + 2);
    const std::uint32_t optionalSize = file_.u16(coff + 16);
    optional_ = coff + 20;
    const std::uint32_t magic = file_.u16(optional_);
    // The magic selects the layout: 0x20B is the 64-bit form (PE32+) with 8-byte thunks, 0x10B the
    // 32-bit form with 4-byte thunks.
    if (magic != 0x10B && magic != 0x20B) throw Malformed("unknown optional header");
    wide_ = magic == 0x20B;
    // The directory count sits 92 bytes into a 32-bit optional header and 108 bytes into a 64-bit
    // one, whose wider fields push it 16 bytes further; the 8-byte directory entries follow it.
    const std::uint64_t countAt = optional_ + (wide_ ? 108 : 92);
    directoryCount_ = file_.u32(countAt);
    directories_ = countAt + 4;
    for (std::uint32_t i = 0; i < sectionCount; ++i) {
      // The section table starts after the optional header's declared size rather than after a
      // fixed size; each entry is 40 bytes.
      const std::uint64_t at = optional_ + optionalSize + i * 40ULL;
      // From each section header: virtual address at +12, virtual size at +8, raw data offset at
      // +20 and raw size at +16, in the order of Section's fields.
      sections_.push_back(
          {file_.u32(at + 12), file_.u32(at + 8), file_.u32(at + 20), file_.u32(at + 16)});
    }
    // Exports and imports are located through the section table, so they are read only after it is
    // complete.
    readExports();
    readImports();
    // Only whether a delay-import directory exists is recorded; its entries are never read.
    tables_.delayLoadImports = directoryAddress(DIRECTORY_DELAY_IMPORT) != 0;
  }

  const PeTables& tables() const { return tables_; }

 private:
  // Each directory entry is 8 bytes with the address first; an index past the declared count reads
  // as absent (0) instead of touching bytes beyond the array.
  std::uint32_t directoryAddress(std::uint32_t index) const {
    return index < directoryCount_ ? file_.u32(directories_ + index * 8ULL) : 0;
  }

  // The file offset of a relative virtual address: it must lie in a section's data on disk.
  std::uint64_t offsetOf(std::uint64_t address) const {
    for (const Section& section : sections_) {
      // The first section whose bytes on disk cover the address wins: a section at 0x1000 with
      // rawOffset 0x400 maps 0x1010 to 0x410. An address only in a section's zero-filled tail has
      // no bytes in the file and throws.
      if (address >= section.address && address - section.address < section.rawSize &&
          address - section.address < std::max(section.size, section.rawSize)) {
        return section.rawOffset + (address - section.address);
      }
    }
    throw Malformed("an address outside every section");
  }

  // Each name costs two translations: one to reach its slot in the name pointer table, one to
  // reach the string that slot points to.
  void readExports() {
    const std::uint32_t directory = directoryAddress(DIRECTORY_EXPORT);
    if (directory == 0) return;
    const std::uint64_t at = offsetOf(directory);
    // Export directory fields: function count at +20, name count at +24, name pointer table
    // address at +32.
    const std::uint32_t functionCount = file_.u32(at + 20);
    const std::uint32_t nameCount = file_.u32(at + 24);
    const std::uint32_t names = file_.u32(at + 32);
    for (std::uint32_t i = 0; i < nameCount; ++i) {
      tables_.exports.push_back(file_.text(offsetOf(file_.u32(offsetOf(names + 4ULL * i)))));
    }
    // An entry without a name is still an export, by ordinal.
    for (std::uint32_t i = nameCount; i < functionCount; ++i) {
      // Every unnamed entry adds the same placeholder, so two of them also trip the repeated-name
      // check in check; when names outnumber functions, none is added.
      tables_.exports.push_back("(by ordinal only)");
    }
  }

  // Import descriptors are 20 bytes each and end at an all-zero one; each DLL's thunk array holds
  // 4- or 8-byte entries and ends at a zero entry.
  void readImports() {
    const std::uint32_t directory = directoryAddress(DIRECTORY_IMPORT);
    if (directory == 0) return;
    for (std::uint64_t at = offsetOf(directory);; at += 20) {
      const std::uint32_t lookup = file_.u32(at);
      const std::uint32_t name = file_.u32(at + 12);
      const std::uint32_t bound = file_.u32(at + 16);
      // The terminator is recognised by these three fields being zero; a file without one ends in
      // Malformed once the walk leaves the sections or the file.
      if (lookup == 0 && name == 0 && bound == 0) return;
      // operator[] creates the DLL's list on first sight, so two descriptors naming the same DLL
      // append to one list.
      std::vector<std::string>& entries = tables_.imports[file_.text(offsetOf(name))];
      const std::uint64_t width = wide_ ? 8 : 4;
      const std::uint64_t ordinalFlag = wide_ ? 1ULL << 63 : 1ULL << 31;
      // The lookup table is used when present; when its address is 0 the walk falls back to the
      // table at +16.
      for (std::uint64_t thunk = offsetOf(lookup != 0 ? lookup : bound);; thunk += width) {
        const std::uint64_t entry = wide_ ? file_.u64(thunk) : file_.u32(thunk);
        if (entry == 0) break;
        // The top bit marks an import by ordinal, reported as "#" and the low 16 bits: 0x80000007
        // in a 32-bit file becomes "#7".
        if (entry & ordinalFlag) {
          entries.push_back("#" + std::to_string(entry & 0xFFFF));
        } else {
          // Otherwise the entry addresses a hint/name record; +2 skips the two-byte hint to reach
          // the name.
          entries.push_back(file_.text(offsetOf((entry & 0x7FFFFFFF) + 2)));
        }
      }
    }
  }

  // Only a reference is kept: the FileView passed in must outlive this object.
  const FileView& file_;
  PeTables tables_;
  std::uint64_t optional_ = 0;
  std::uint64_t directories_ = 0;
  std::uint32_t directoryCount_ = 0;
  bool wide_ = false;
  std::vector<Section> sections_;
};

// Only DLL names are compared without regard to case, by lowering both sides; export and imported
// function names keep their case.
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Filled from the command line; the DLL-keyed members are stored lower case so they compare
// directly with lower(dll) in check.
struct Expectations {
  std::string file;
  std::uint32_t machine = 0;
  std::set<std::string> exports;
  std::set<std::string> allowedDlls;                          // lower case
  std::map<std::string, std::set<std::string>> importsOf;     // lower-case DLL -> names
  std::vector<std::string> forbiddenPrefixes;                 // lower case
  std::vector<std::pair<std::string, std::string>> required;  // lower-case DLL, name
};

// Blank lines are dropped and repeated lines collapse, since the file is compared as a set.
std::set<std::string> namesFromFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::set<std::string> names;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) names.insert(line);
  }
  return names;
}

// Each word that is not an option belongs to the latest "--" option, so "--export A B --allow
// kernel32.dll" gives exports {A, B}; a word before any option, or after an unknown one, throws.
// --requires and --imports-of take two words each, the second consumed with ++i.
Expectations parseArguments(int argc, char** argv) {
  if (argc < 2) throw std::runtime_error("usage: pe_check FILE --machine ... --export ...");
  Expectations expect;
  expect.file = argv[1];
  std::string option;
  for (int i = 2; i < argc; ++i) {
    const std::string word = argv[i];
    if (word.rfind("--", 0) == 0) {
      option = word;
    } else if (option == "--machine") {
      if (word == "i386")
        expect.machine = 0x14C;
      else if (word == "amd64")
        expect.machine = 0x8664;
      else
        throw std::runtime_error("unknown machine " + word);
    } else if (option == "--export") {
      expect.exports.insert(word);
    } else if (option == "--allow") {
      expect.allowedDlls.insert(lower(word));
    } else if (option == "--forbid") {
      expect.forbiddenPrefixes.push_back(lower(word));
    } else if (option == "--requires" && i + 1 < argc) {
      expect.required.emplace_back(lower(word), argv[++i]);
    } else if (option == "--imports-of" && i + 1 < argc) {
      expect.importsOf[lower(word)] = namesFromFile(argv[++i]);
    } else {
      throw std::runtime_error("unexpected argument " + word);
    }
  }
  // 0 is neither machine value, so it stands for "not given".
  if (expect.machine == 0) throw std::runtime_error("--machine is required");
  return expect;
}

// Names come out space-separated in set order: {b, a} gives "a b", and an empty set gives an empty
// string.
std::string joined(const std::set<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : " ") + name;
  return out;
}

int check(const Expectations& expect) {
  std::ifstream in(expect.file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + expect.file);
  const FileView file{Bytes(std::istreambuf_iterator<char>(in), {})};
  // The tables are copied out before the temporary PeFile is destroyed.
  const PeTables tables = PeFile(file).tables();

  std::printf("%s: machine 0x%X\n", expect.file.c_str(), tables.machine);
  // The set drops repeated names, which the size comparison below turns into a failure.
  const std::set<std::string> exports(tables.exports.begin(), tables.exports.end());
  std::printf("  exports: %s\n", joined(exports).c_str());
  for (const auto& [dll, names] : tables.imports) {
    std::printf("  imports from %s: %s\n", dll.c_str(),
                joined(std::set<std::string>(names.begin(), names.end())).c_str());
  }

  // Failures accumulate instead of stopping at the first, so one run lists every broken check.
  std::vector<std::string> failures;
  if (tables.machine != expect.machine) failures.push_back("the machine type differs");
  if (tables.exports.size() != exports.size()) failures.push_back("an export name repeats");
  if (exports != expect.exports) {
    failures.push_back("exports " + joined(exports) + ", not exactly " + joined(expect.exports));
  }
  // Any delay-import directory fails, whatever the allow list says.
  if (tables.delayLoadImports) failures.push_back("it has delay-loaded imports");
  for (const auto& [dll, names] : tables.imports) {
    const std::string name = lower(dll);
    // One DLL can fail twice: once for missing from the allow list and once for each forbidden
    // prefix it matches.
    if (!expect.allowedDlls.contains(name)) failures.push_back("imports from " + dll);
    for (const std::string& prefix : expect.forbiddenPrefixes) {
      if (name.rfind(prefix, 0) == 0) failures.push_back(dll + " is a runtime DLL");
    }
  }
  // Names from every DLL entry whose lowered name equals dll are merged, so KERNEL32.dll and
  // kernel32.dll count as one DLL.
  const auto importedFrom = [&](const std::string& dll) {
    std::set<std::string> found;
    for (const auto& [name, names] : tables.imports) {
      if (lower(name) == dll) found.insert(names.begin(), names.end());
    }
    return found;
  };
  for (const auto& [dll, name] : expect.required) {
    if (!importedFrom(dll).contains(name))
      failures.push_back(name + " is not imported from " + dll);
  }
  // Exact equality: a name imported but not listed fails just as one listed but not imported does.
  for (const auto& [dll, expected] : expect.importsOf) {
    const std::set<std::string> found = importedFrom(dll);
    if (found != expected) {
      failures.push_back("imports from " + dll + " are " + joined(found) + ", not " +
                         joined(expected));
    }
  }
  for (const std::string& failure : failures) std::printf("FAILED: %s\n", failure.c_str());
  if (failures.empty()) std::printf("  every check passed\n");
  return failures.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // Usage errors, unreadable files and Malformed all land in the handler with exit status 1, the
    // same status as a failed check.
    return check(parseArguments(argc, argv));
  } catch (const std::exception& error) {
    std::printf("FAILED: %s\n", error.what());
    return 1;
  }
}
