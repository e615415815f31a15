#pragma once
// Calls into the host runtime (VURIDE). Results are 32-bit; where the runtime documents a 16-bit
// result, callers test its low 16 bits (see `low16`).

#include <cstdint>

#include "outside/calling_conventions.h"

#if defined(__GNUC__)
#define DEDADO_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define DEDADO_PRINTF_FORMAT(fmt, args)
#endif

extern "C" {
// The host's log. Never glibc's err(3): the module relies on the host process placing the
// runtime's definition ahead of libc's in the global symbol scope. It takes variable arguments,
// so it is cdecl whatever convention the runtime's other calls have.
void err(std::int32_t level, const char* format, ...) DEDADO_PRINTF_FORMAT(2, 3);

std::int32_t DEDADO_HOST_RUNTIME_CALL Qel5MkClient(const char* name, std::int32_t one,
                                                   std::int32_t zero, std::uint8_t* clientId);
std::int32_t DEDADO_HOST_RUNTIME_CALL Qel5WaitMsg(std::uint8_t clientId, void* message,
                                                  std::int32_t one);
std::int32_t DEDADO_HOST_RUNTIME_CALL Qel5RmClient(std::uint8_t clientId);
std::int32_t DEDADO_HOST_RUNTIME_CALL Qel5SetPlcCommStatus(std::uint8_t clientId,
                                                           std::uint8_t driverNo,
                                                           std::int32_t rtuAddress,
                                                           std::int32_t one, std::int32_t one2);
std::int32_t DEDADO_HOST_RUNTIME_CALL Qel5GetGateIdByAddressStr(std::uint8_t clientId,
                                                                std::uint8_t driverNo,
                                                                const char* text,
                                                                std::int32_t* gateId);
std::int32_t DEDADO_HOST_RUNTIME_CALL Qel5GetGateName(std::uint8_t clientId, std::int32_t gateId,
                                                      char* name);
std::int32_t DEDADO_HOST_RUNTIME_CALL Qel5GetGateDef(std::uint8_t clientId, std::int32_t gateId,
                                                     void* gateDef);
std::int32_t DEDADO_HOST_RUNTIME_CALL Qel5Cook(std::uint8_t clientId, std::int32_t gateId,
                                               std::uint32_t raw, double* cooked);
std::int32_t DEDADO_HOST_RUNTIME_CALL Qel5PutGateVal(std::uint8_t clientId, std::int32_t gateId,
                                                     std::int32_t two, double value,
                                                     std::int32_t time, std::uint16_t ms);
}

namespace dedado::host {

inline constexpr std::int32_t LOG_NOTICE = 32;  // failures and notices
inline constexpr std::int32_t LOG_TRACE = 8;    // detail traces

// Qel5PutGateVal's third argument, the same for every value the driver hands over; the host gives
// it its meaning.
inline constexpr std::int32_t PUT_VALUE_CODE = 2;

inline constexpr std::size_t MESSAGE_SIZE = 28;    // Qel5WaitMsg's record
inline constexpr std::size_t GATE_NAME_SIZE = 52;  // Qel5GetGateName's buffer
inline constexpr std::size_t GATE_DEF_SIZE = 328;  // Qel5GetGateDef's record
inline constexpr std::size_t GATE_DEF_ADDRESS_OFFSET = 172;
inline constexpr std::size_t GATE_DEF_ADDRESS_MAX = 39;  // characters of the address text read

constexpr std::uint16_t low16(std::int32_t result) {
  return static_cast<std::uint16_t>(result);
}

}  // namespace dedado::host
