#pragma once
// The requests of request_layouts.h read back from their bytes: what a read asks for, and what an
// RBE message to an RTU says. The driver never reads its own requests; a host that watches the
// traffic (the dedado command, which tells a run from the messages the stand-ins recorded) does,
// with these, so that the layouts are spoken in one place. Every field is read through a cursor:
// a request cut short reads as none.

#include <cstdint>
#include <optional>
#include <span>

namespace dedado {

struct ReadRequestRead {
  // By name (OP_READ_BY_NAME): every element of the reply carries the signal's MSD and database
  // version after its value. By MSD (OP_READ_BY_MSD): none does.
  bool byName = false;
  std::uint8_t count = 0;                  // the elements asked for
  std::optional<std::uint16_t> firstMsd;   // by MSD: the first MSD asked for
  std::optional<std::uint16_t> dbVersion;  // by MSD: the database version the request names
};

// A read by MSD or by name; none for any other request.
std::optional<ReadRequestRead> readReadRequest(std::span<const std::uint8_t> data);

struct RbeInitRead {
  std::uint16_t rate = 0;  // tenths of a second
  std::uint8_t mode = 0;   // RBE_MODE_FULL or RBE_MODE_REFRESH
};

// An RBE init request (RBE_INIT_CODE); none for any other message.
std::optional<RbeInitRead> readRbeInit(std::span<const std::uint8_t> data);

// Whether the message is an RBE acknowledgement (RBE_ACK_CODE).
bool isRbeAck(std::span<const std::uint8_t> data);

}  // namespace dedado
