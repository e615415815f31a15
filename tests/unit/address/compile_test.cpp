// Address compile through the command table, as the host asks for it (command 3), against the
// OpenBSI stand-in (RTU names) and the host stand-in (plain gates of the bit forms).

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "entry/command_table.h"
#include "state/tables.h"
#include "support/instance_block.h"
#include "support/standins.h"

namespace dedado {
namespace {

constexpr std::int32_t KEY_AS_PASSED = 0x5A5A5A;
constexpr std::uint8_t CLIENT_ID = 5;
constexpr std::uint8_t DRIVER_NO = 2;
constexpr std::uint16_t RTU1 = 7;
constexpr std::uint16_t RTU22 = 0x0123;
constexpr std::int32_t NODE_MISS = -3;
constexpr std::int32_t PLAIN_GATE = 40;  // the host's gate addressed RTU1:A.B.C

const std::string NOT_FOUND = "DedADO: Can not find RTU name : ";
const std::string GATE_LIMIT = "DedADO: Warning - Gates limitation (32768)";

struct Compiled {
  std::int32_t result;
  AddressData data;
};

class AddressCompile : public test::StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    resetTables(block_.state());
    block_->clientId = CLIENT_ID;
    block_->driverNo = DRIVER_NO;
    bsi()->addNode("RTU1", RTU1);
    bsi()->addNode("RTU22", RTU22);
    bsi()->setNodeMissResult(NODE_MISS);
    standin::host::defineGate({.id = PLAIN_GATE, .name = "PLAIN", .address = "RTU1:A.B.C"});
    standin::host::defineGate({.id = 43, .name = "FOURPART", .address = "RTU1:A.B.C.D"});
    store(block_->gates[100].rtuAddress, 9);  // bound by an earlier compile
  }

  Compiled compile(const char* address, std::uint16_t gateId, std::int32_t gateType) {
    AddressData data{};
    data.address = address;
    data.gateId = gateId;
    data.gateType = gateType;
    data.rtuAddress = data.kind = data.aux = data.valueBits = -99;
    data.key = KEY_AS_PASSED;
    VpiRequest request{block_.raw(), VPI_ADDRESS, 0, 0, &data};
    return {dispatchCommand(&request), data};
  }

  std::vector<std::size_t> gatesBoundTo(std::uint16_t rtuAddress) {
    std::vector<std::size_t> ids;
    for (std::size_t id = 0; id < GATE_TABLE_SIZE; ++id) {
      if (block_->gates[id].rtuAddress == rtuAddress) ids.push_back(id);
    }
    return ids;
  }

  // The RTU table's first slot: address and stored name, or nullopt when it is free.
  std::optional<std::pair<std::uint16_t, std::string>> firstRtu() {
    const RtuSlot& slot = block_->rtus[0];
    if (slot.rtuAddress == RTU_FREE) return std::nullopt;
    return std::pair{slot.rtuAddress, std::string(slot.name, RTU_NAME_SIZE)};
  }

  test::InstanceBlock block_;
};

// Every form the compiler accepts, with what the host keeps for it.
TEST_F(AddressCompile, AcceptsEveryKind) {
  static const std::string longest = "RTU1:ABCDEFGHIJ.KLMNOPQ.RSTU";
  ASSERT_EQ(longest.size(), 28u);
  struct Case {
    const char* address;
    std::uint16_t gateId;
    std::int32_t gateType;
    std::int32_t kind;
    std::int32_t rtuAddress;
    std::int32_t key;
    std::int32_t valueBits;
    std::vector<std::string> lookups;  // names asked of OpenBSI
  };
  const Case cases[] = {
      {"rtu1:ai.value.x", 17, GATE_ANALOG, KIND_SIGNAL, RTU1, 17, 32, {"RTU1"}},
      {"RTU1:DI.PUMP.RUN", 18, GATE_LOGICAL, KIND_SIGNAL, RTU1, 18, 16, {"RTU1"}},
      {"RTU22:A.B.C", 19, GATE_LOGICAL, KIND_SIGNAL, RTU22, 19, 16, {"RTU22"}},
      {"RTU1:A.B.C", 32767, GATE_LOGICAL, KIND_SIGNAL, RTU1, 32767, 16, {"RTU1"}},
      {longest.c_str(), 20, GATE_ANALOG, KIND_SIGNAL, RTU1, 20, 32, {"RTU1"}},
      {"!MRTU1:A.B.C", 50, GATE_LOGICAL, KIND_BIT_M, RTU1, PLAIN_GATE, 16, {"RTU1"}},
      {"!aRTU1:A.B.C", 51, GATE_LOGICAL, KIND_BIT_A, RTU1, PLAIN_GATE, 16, {"RTU1"}},
      {"!CRTU1:A.B.C", 52, GATE_LOGICAL, KIND_BIT_C, RTU1, PLAIN_GATE, 16, {"RTU1"}},
      {"!qRTU1:A.B.C", 53, GATE_LOGICAL, KIND_BIT_Q, RTU1, PLAIN_GATE, 16, {"RTU1"}},
      {"!!RTU1", 60, 99, KIND_POLL, RTU1, KEY_AS_PASSED, 16, {"RTU1"}},
      {"!!rtu22 and any text", 61, GATE_ANALOG, KIND_POLL, RTU22, KEY_AS_PASSED, 16, {"RTU22"}},
      {"!T", 62, GATE_ANALOG, KIND_TIMESYNC, 0, KEY_AS_PASSED, 16, {}},
      {"!t whatever follows", 63, 99, KIND_TIMESYNC, 0, KEY_AS_PASSED, 16, {}},
      {"!B00100 5", 64, GATE_ANALOG, KIND_BLOCK, 9, 100 + 5 * 65536, 16, {}},
      {"!B  100 5", 65, 99, KIND_BLOCK, 9, 100 + 5 * 65536, 16, {}},
      {"!b100   35", 66, GATE_LOGICAL, KIND_BLOCK, 9, 100 + 35 * 65536, 16, {}},
      // Gate 32767 was bound to RTU1 by its own case above.
      {"!B32767 1", 67, GATE_LOGICAL, KIND_BLOCK, RTU1, 32767 + 65536, 16, {}},
      {"!B00000 0", 68, GATE_LOGICAL, KIND_BLOCK, 0, 0, 16, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    standin::bsi::reset();
    bsi()->addNode("RTU1", RTU1);
    bsi()->addNode("RTU22", RTU22);

    const auto [result, out] = compile(c.address, c.gateId, c.gateType);
    EXPECT_EQ(result, VPI_DONE);
    EXPECT_EQ(out.kind, c.kind);
    EXPECT_EQ(out.rtuAddress, c.rtuAddress);
    EXPECT_EQ(out.key, c.key);
    EXPECT_EQ(out.valueBits, c.valueBits);
    EXPECT_EQ(out.aux, 255);
    EXPECT_EQ(standin::bsi::nodeLookups(), c.lookups);
  }
  EXPECT_TRUE(logTexts().empty());
}

// Refusals, the lines they log, and the traces that stay: the RTU registered and the slot bound
// before a later check refused the address.
TEST_F(AddressCompile, RefusesWithTheirLinesAndKeepsEarlierSideEffects) {
  static const std::string tooLong = "RTU1:ABCDEFGHIJ.KLMNOPQ.RSTUV";
  static const std::string pollWithoutBlank = "!!RTU1" + std::string(22, 'X');
  ASSERT_EQ(tooLong.size(), 29u);
  ASSERT_EQ(pollWithoutBlank.size(), 28u);
  struct Case {
    const char* address;
    std::uint16_t gateId;
    std::int32_t gateType;
    std::vector<std::string> log;
    std::vector<std::string> lookups;
    bool registered;                 // RTU1 in the RTU table afterwards
    std::vector<std::size_t> bound;  // slots bound to RTU1 afterwards
  };
  const Case cases[] = {
      // Signal part and gate type: checked after the RTU is registered and the slot bound.
      {"RTU1:A.B", 20, GATE_ANALOG, {}, {"RTU1"}, true, {20}},
      {"RTU1:A.B.C.D", 20, GATE_ANALOG, {}, {"RTU1"}, true, {20}},
      {"RTU1:ABC", 20, GATE_LOGICAL, {}, {"RTU1"}, true, {20}},
      {"RTU1:A.B.C", 20, 5, {}, {"RTU1"}, true, {20}},
      {"!MRTU1:A.B.C", 54, GATE_ANALOG, {}, {"RTU1"}, true, {PLAIN_GATE}},
      {"!ARTU1:A.B.C.D", 54, GATE_LOGICAL, {}, {"RTU1"}, true, {43}},
      // The gate limit, and a bit gate without its plain gate: registered, nothing bound.
      {"RTU1:A.B.C", 32768, GATE_LOGICAL, {GATE_LIMIT}, {"RTU1"}, true, {}},
      {"RTU1:A.B.C", 65535, GATE_ANALOG, {GATE_LIMIT}, {"RTU1"}, true, {}},
      {"!MRTU1:A.B.C", 40000, GATE_LOGICAL, {GATE_LIMIT}, {"RTU1"}, true, {}},
      {"!Qrtu1:x.y.z",
       55,
       GATE_LOGICAL,
       {"DedADO: Tag rtu1:x.y.z should define before Control"},
       {"RTU1"},
       true,
       {}},
      // Refused before anything is recorded.
      {"nope:A.B.C", 20, GATE_LOGICAL, {NOT_FOUND + "NOPE,-3"}, {"NOPE"}, false, {}},
      {"!MNOPE:A.B.C", 20, GATE_LOGICAL, {NOT_FOUND + "NOPE,-3"}, {"NOPE"}, false, {}},
      {"!!nope", 20, GATE_LOGICAL, {NOT_FOUND + "NOPE,-3"}, {"NOPE"}, false, {}},
      {"!!", 20, GATE_LOGICAL, {NOT_FOUND + ",-3"}, {""}, false, {}},
      {pollWithoutBlank.c_str(), 20, GATE_LOGICAL, {}, {}, false, {}},
      {tooLong.c_str(), 20, GATE_ANALOG, {}, {}, false, {}},
      {"RTU1A.B.C", 20, GATE_ANALOG, {}, {}, false, {}},
      {"!MRTU1A.B.C", 20, GATE_LOGICAL, {}, {}, false, {}},
      {"", 20, GATE_ANALOG, {}, {}, false, {}},
      {"!X1", 20, GATE_ANALOG, {}, {}, false, {}},
      {"!", 20, GATE_ANALOG, {}, {}, false, {}},
      {"!B32768 5", 20, GATE_ANALOG, {}, {}, false, {}},
      {"!B-0001 5", 20, GATE_ANALOG, {}, {}, false, {}},
      {"!B00100 36", 20, GATE_ANALOG, {}, {}, false, {}},
      {"!B00100", 20, GATE_ANALOG, {}, {}, false, {}},
      {"!B", 20, GATE_ANALOG, {}, {}, false, {}},
      {"!Bx0100 5", 20, GATE_ANALOG, {}, {}, false, {}},
      {"!B00100 x", 20, GATE_ANALOG, {}, {}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    resetTables(block_.state());
    standin::host::clearLog();
    standin::bsi::reset();
    bsi()->addNode("RTU1", RTU1);
    bsi()->setNodeMissResult(NODE_MISS);

    EXPECT_EQ(compile(c.address, c.gateId, c.gateType).result, VPI_REJECT);
    EXPECT_EQ(logTexts(), c.log);
    EXPECT_EQ(standin::bsi::nodeLookups(), c.lookups);
    EXPECT_EQ(firstRtu().has_value(), c.registered);
    if (c.registered) {
      EXPECT_EQ(firstRtu()->first, RTU1);
    }
    EXPECT_EQ(gatesBoundTo(RTU1), c.bound);
  }
}

// The RTU name is looked up and registered upper-cased; the host is asked for a bit gate's plain
// gate with the text as typed, and later requests name the signal as typed too.
TEST_F(AddressCompile, UpperCasesTheRtuNameButAsksTheHostWithTheTypedText) {
  standin::host::defineGate({.id = 41, .name = "TYPED", .address = "rtu1:ai.x.y"});
  const auto [result, out] = compile("!mrtu1:ai.x.y", 70, GATE_LOGICAL);
  EXPECT_EQ(result, VPI_DONE);
  EXPECT_EQ(out.kind, KIND_BIT_M);
  EXPECT_EQ(out.key, 41);
  EXPECT_EQ(standin::bsi::nodeLookups(), std::vector<std::string>{"RTU1"});
  const auto lookups = standin::host::addressLookups();
  ASSERT_EQ(lookups.size(), 1u);
  EXPECT_EQ(lookups[0].text, "rtu1:ai.x.y");
  EXPECT_EQ(lookups[0].clientId, CLIENT_ID);
  EXPECT_EQ(lookups[0].driverNo, DRIVER_NO);
  ASSERT_TRUE(firstRtu());
  EXPECT_EQ(firstRtu()->second, "RTU1:");
  EXPECT_EQ(gatesBoundTo(RTU1), std::vector<std::size_t>{41});

  // The host's own upper-casing: '{' '~' DEL move down by 32, a code above 0x7F stays.
  standin::bsi::reset();
  bsi()->addNode("R[^_\xE9", 12);
  EXPECT_EQ(compile("r{~\x7F\xE9:a.b.c", 71, GATE_LOGICAL).result, VPI_DONE);
  EXPECT_EQ(standin::bsi::nodeLookups(), std::vector<std::string>{"R[^_\xE9"});
}

// BsiNodeInfo: the driver states its length and takes the address from bytes 3 and 4.
TEST_F(AddressCompile, ReadsTheNodeAddressFromTheNodeInfoRecord) {
  bsi()->addNode("WIDE", 0xBEEF);
  const auto [result, out] = compile("WIDE:A.B.C", 3, GATE_ANALOG);
  EXPECT_EQ(result, VPI_DONE);
  EXPECT_EQ(out.rtuAddress, 0xBEEF);
  EXPECT_EQ(standin::bsi::nodeInfoLengths(), std::vector<std::uint16_t>{60});
  EXPECT_EQ(block_->gates[3].rtuAddress, 0xBEEF);
  EXPECT_EQ(block_->rtus[0].rtuAddress, 0xBEEF);
}

// A host that answers a gate id beyond the table for a bit gate's plain gate: the id never
// indexes the table.
TEST_F(AddressCompile, RefusesABitGateWhosePlainGateIsBeyondTheTable) {
  standin::host::defineGate({.id = 40000, .name = "FAR", .address = "RTU1:F.A.R"});
  standin::host::defineGate({.id = 70000, .name = "FARTHER", .address = "RTU1:F.A.S"});
  EXPECT_EQ(compile("!MRTU1:F.A.R", 80, GATE_LOGICAL).result, VPI_REJECT);
  EXPECT_EQ(compile("!CRTU1:F.A.S", 81, GATE_LOGICAL).result, VPI_REJECT);
  EXPECT_EQ(logTexts(),
            (std::vector<std::string>{
                "DedADO: Tag RTU1:F.A.R is gate 40000, beyond the gates limitation (32768)",
                "DedADO: Tag RTU1:F.A.S is gate 70000, beyond the gates limitation (32768)"}));
  EXPECT_TRUE(gatesBoundTo(RTU1).empty());
}

// Compiling binds the slot and touches nothing else in it, so a gate keeps the MSD it learnt.
// What a compile keeps of what the slot held: everything when the slot was bound to the same RTU
// (a recompile, or a slot the MSD database bound), but not the MSD of another RTU's signal, nor
// an MSD bound to no RTU (a database from another configuration, or a damaged one): a read by
// that MSD would report another signal's value as this gate's.
TEST_F(AddressCompile, ABindingKeepsTheSlotsMsdOnlyForTheSameRtu) {
  struct Case {
    const char* name;
    std::uint16_t rtuBefore;
    std::uint16_t msdBefore;
    std::uint8_t statusBefore;
    bool keeps;
    std::uint8_t statusAfter;
  };
  const Case cases[] = {
      {"the same RTU", RTU1, 0x2A, GATE_OK, true, GATE_OK},
      {"the same RTU, from the file", RTU1, 0x2A, GATE_NOT_COMPILED, true, GATE_PENDING},
      {"another RTU", 3, 0x2A, GATE_OK, false, GATE_PENDING},
      {"another RTU, from the file", 3, 0x2A, GATE_NOT_COMPILED, false, GATE_PENDING},
      {"no RTU, with an MSD", 0, 0x2A, GATE_OK, false, GATE_PENDING},
      {"no RTU, no MSD", 0, 0, GATE_PENDING, true, GATE_PENDING},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::resetStandins();
    bsi()->addNode("RTU1", RTU1);
    GateSlot& slot = block_->gates[17];
    slot = {.value = 0x41CC0000,
            .rtuAddress = c.rtuBefore,
            .msd = c.msdBefore,
            .dbVersion = 2,
            .status = c.statusBefore,
            .flags = 0x51};
    ASSERT_EQ(compile("RTU1:AI.VALUE.X", 17, GATE_ANALOG).result, VPI_DONE);
    EXPECT_EQ(slot.rtuAddress, RTU1);
    EXPECT_EQ(slot.status, c.statusAfter);
    EXPECT_EQ(slot.value, 0x41CC0000u);
    if (c.keeps) {
      EXPECT_EQ(slot.msd, c.msdBefore);
      EXPECT_EQ(slot.dbVersion, 2);
      EXPECT_EQ(slot.flags, 0x51);
      EXPECT_TRUE(logTexts().empty());
    } else {
      EXPECT_EQ(slot.msd, 0) << "learnt again by name";
      EXPECT_EQ(slot.dbVersion, 0);
      EXPECT_EQ(slot.flags, 0x50) << "no value held";
      ASSERT_EQ(logTexts().size(), 1u);
      EXPECT_EQ(standin::host::log()[0].level, 8);
    }
  }
  // A recompile keeps what the slot learnt since, and the RTU is registered once.
  ASSERT_EQ(compile("RTU1:AI.VALUE.X", 17, GATE_ANALOG).result, VPI_DONE);
  EXPECT_EQ(block_->rtus[1].rtuAddress, RTU_FREE);
}

// A slot bound to another RTU is cleared also when a later check refuses the address: the
// binding is made before the checks.
TEST_F(AddressCompile, AForeignMsdIsForgottenEvenWhenTheAddressIsThenRefused) {
  GateSlot& slot = block_->gates[17];
  slot = {
      .value = 0, .rtuAddress = 3, .msd = 0x2A, .dbVersion = 2, .status = GATE_OK, .flags = 0x01};
  ASSERT_EQ(compile("RTU1:AI.VALUE", 17, GATE_ANALOG).result, VPI_REJECT);  // one dot
  EXPECT_EQ(slot.rtuAddress, RTU1);
  EXPECT_EQ(slot.msd, 0);
  EXPECT_EQ(slot.status, GATE_PENDING);
}

// OpenBSI answering address 0 (the gate table's "no RTU") or 0xFFFF (the RTU table's free
// marker) for a name: every form that names an RTU is refused with a line, and nothing is bound
// or registered.
TEST_F(AddressCompile, AnRtuAddressOfZeroOrFfffIsRefused) {
  bsi()->addNode("ZERO", 0);
  bsi()->addNode("FREE", 0xFFFF);
  standin::host::defineGate({.id = 41, .name = "ZPLAIN", .address = "ZERO:A.B.C"});
  struct Case {
    const char* address;
    const char* name;
    int networkAddress;
  };
  const Case cases[] = {{"ZERO:A.B.C", "ZERO", 0},
                        {"FREE:A.B.C", "FREE", 0xFFFF},
                        {"!MZERO:A.B.C", "ZERO", 0},
                        {"!!ZERO", "ZERO", 0},
                        {"!!FREE poll", "FREE", 0xFFFF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    test::resetStandins();
    bsi()->addNode("ZERO", 0);
    bsi()->addNode("FREE", 0xFFFF);
    EXPECT_EQ(compile(c.address, 17, GATE_LOGICAL).result, VPI_REJECT);
    EXPECT_EQ(logTexts(), std::vector<std::string>{
                              std::string("DedADO: RTU name ") + c.name + " has network address " +
                              std::to_string(c.networkAddress) + ", which names no RTU: refused"});
    EXPECT_EQ(standin::host::log()[0].level, 32);
    EXPECT_EQ(block_->gates[17].rtuAddress, 0);
    EXPECT_EQ(block_->rtus[0].rtuAddress, RTU_FREE);
  }
}

// The first registration of an RTU keeps the name it was first met with.
TEST_F(AddressCompile, RegistersEachRtuOnceWithTheFirstTextsFiveCharacters) {
  ASSERT_EQ(compile("RTU22:A.B.C", 1, GATE_LOGICAL).result, VPI_DONE);
  ASSERT_EQ(compile("r:x.y.z", 2, GATE_LOGICAL).result, VPI_REJECT);  // unknown: not registered
  bsi()->addNode("R", 8);
  ASSERT_EQ(compile("r:x.y.z", 2, GATE_LOGICAL).result, VPI_DONE);
  ASSERT_EQ(compile("RTU22:OTHER.B.C", 3, GATE_LOGICAL).result, VPI_DONE);
  EXPECT_EQ(std::string(block_->rtus[0].name, RTU_NAME_SIZE), "RTU22");
  EXPECT_EQ(block_->rtus[0].rtuAddress, RTU22);
  EXPECT_EQ(std::string(block_->rtus[1].name, RTU_NAME_SIZE), "R:X.Y");
  EXPECT_EQ(block_->rtus[1].rtuAddress, 8);
  EXPECT_EQ(block_->rtus[2].rtuAddress, RTU_FREE);
}

TEST_F(AddressCompile, RefusesAMissingRecordOrText) {
  AddressData data{};
  data.gateType = GATE_ANALOG;
  VpiRequest noText{block_.raw(), VPI_ADDRESS, 0, 0, &data};
  EXPECT_EQ(dispatchCommand(&noText), VPI_REJECT);
  VpiRequest noData{block_.raw(), VPI_ADDRESS, 0, 0, nullptr};
  EXPECT_EQ(dispatchCommand(&noData), VPI_REJECT);
  data.address = "RTU1:A.B.C";
  VpiRequest noBlock{nullptr, VPI_ADDRESS, 0, 0, &data};
  EXPECT_EQ(dispatchCommand(&noBlock), VPI_REJECT);
  EXPECT_TRUE(standin::bsi::nodeLookups().empty());
}

}  // namespace
}  // namespace dedado
