/*
 * Reads a pcap capture with libpcap, keeps the frames whose UDP source or destination port is
 * BSAP_PORT, and splits each payload into sub-messages, collecting the RDB bodies in capture
 * order. readBsapCapture drives the packet loop. bsapPayload strips the Ethernet, IPv4 and UDP
 * headers and returns an empty span for any other frame. readSubmessages parses the packet header
 * and each sub-message and appends to the one output vector. An empty span fails its first read
 * and adds nothing.
 */
#include "support/bsap_capture.h"

#include <pcap/pcap.h>

#include <memory>
#include <span>

#include "wire/cursor.h"

namespace dedado::test {

namespace {

constexpr std::uint16_t BSAP_PORT = 1234;
constexpr std::uint8_t SUBMESSAGE_MARK = 0x0C;
constexpr std::uint8_t FUNCTION_RDB = 0xA0;

// The UDP payload of an Ethernet/IPv4 frame to or from the BSAP port, or an empty span.
std::span<const std::uint8_t> bsapPayload(std::span<const std::uint8_t> frame) {
  wire::Reader in(frame);
  // Skips the destination and source MAC addresses, six bytes each; the EtherType is read
  // big-endian.
  in.skip(12);
  const auto etherType = static_cast<std::uint16_t>(in.u8() << 8 | in.u8());
  if (!in.ok() || etherType != 0x0800) return {};
  const auto ipStart = in.position();
  // The low nibble is the IPv4 header length in 32-bit words, so 0x45 gives 20 bytes.
  const std::uint8_t versionAndLength = in.u8();
  // Skips type of service, total length, identification, flags and TTL to reach the protocol byte.
  in.skip(8);
  const std::uint8_t protocol = in.u8();
  if (!in.ok() || protocol != 17) return {};
  in = wire::Reader(frame);
  in.skip(ipStart + std::size_t{versionAndLength & 0x0Fu} * 4u);
  const auto sourcePort = static_cast<std::uint16_t>(in.u8() << 8 | in.u8());
  const auto destinationPort = static_cast<std::uint16_t>(in.u8() << 8 | in.u8());
  // Skips the UDP length and checksum.
  in.skip(4);
  if (!in.ok() || (sourcePort != BSAP_PORT && destinationPort != BSAP_PORT)) return {};
  return in.bytes(in.remaining());
}

void readSubmessages(std::span<const std::uint8_t> payload, std::vector<CapturedMessage>& out) {
  wire::Reader in(payload);
  // Header length, count and type plus the 8 skipped bytes make the 14 the header must hold.
  const std::uint16_t headerLength = in.u16();
  const std::uint16_t count = in.u16();
  const std::uint16_t type = in.u16();
  if (!in.ok() || headerLength != 14 || !in.skip(8)) return;
  const bool request = type == 6;
  if (!request && type != 5 && type != 1) return;
  for (std::uint16_t i = 0; i < count; ++i) {
    // The length counts its own 4 bytes; 9 is the least that holds it, the mark and the sequence.
    const std::uint32_t length = in.u32();
    if (!in.ok() || length < 9) return;
    wire::Reader sub(in.bytes(length - 4));
    if (!in.ok() || sub.u8() != SUBMESSAGE_MARK) return;
    CapturedMessage message;
    message.request = request;
    message.sequence = sub.u32();
    // A request whose function is not RDB is dropped, and parsing goes on, because `in` is already
    // past it.
    if (request && (sub.u8() != FUNCTION_RDB || !sub.skip(1))) continue;
    const auto body = sub.bytes(sub.remaining());
    if (!sub.ok()) return;
    message.body.assign(body.begin(), body.end());
    out.push_back(std::move(message));
  }
}

}  // namespace

std::vector<CapturedMessage> readBsapCapture(const std::string& path) {
  std::vector<CapturedMessage> messages;
  char error[PCAP_ERRBUF_SIZE] = {};
  std::unique_ptr<pcap_t, decltype(&pcap_close)> capture(pcap_open_offline(path.c_str(), error),
                                                         &pcap_close);
  if (!capture) return messages;
  pcap_pkthdr* header = nullptr;
  const u_char* data = nullptr;
  // Uses caplen, the bytes actually captured, so a truncated frame fails the reader's checks.
  while (pcap_next_ex(capture.get(), &header, &data) == 1) {
    readSubmessages(bsapPayload({data, header->caplen}), messages);
  }
  return messages;
}

std::string bsapCapturePath() {
  return std::string(DEDADO_FIXTURES_DIR) + "/bsap/bsap-ip_example.pcap";
}

}  // namespace dedado::test
