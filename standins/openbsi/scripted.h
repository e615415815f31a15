/*
 * Declares Scripted, whose setters come in two kinds. queue* methods append to deques that the
 * matching override drains one entry per call. set* methods and addNode replace a stored answer
 * that every later call returns. Overrides and setters share mutex_. receivesQueued lets a test
 * see how many scripted messages the driver has not yet taken. receivedHeader builds the header
 * that queueMessage attaches.
 */
#pragma once
// The scripted backend: tests queue exact results and messages; whatever is not queued gets a
// plain, successful answer.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "openbsi/backend.h"

namespace standin::bsi {

class Scripted final : public Backend {
 public:
  // Queued results are used once each, in order; afterwards the default answers again.
  void queueRegisterResults(std::vector<std::int32_t> results);
  void setUnregisterResult(std::int32_t result);
  void setNetFileVersion(std::uint16_t first, std::uint16_t second);
  void addNode(const std::string& name, std::uint16_t address);
  void setNodeMissResult(std::int32_t result);
  void queueSendResults(std::vector<std::int32_t> results);
  void queueReceive(Received message);
  void queueMessage(std::uint16_t msgType, std::uint16_t msgId, std::uint16_t rtuAddress,
                    std::vector<std::uint8_t> data);
  void setRouteResults(std::int32_t alarms, std::int32_t rbe);
  void queuePendingCounts(std::vector<std::int32_t> counts);
  void setForceTimeSyncResult(std::int32_t result);
  std::size_t receivesQueued();

  std::int32_t registerMex(const std::string& name) override;
  std::int32_t unregisterMex() override;
  std::int32_t netFileVersion(std::uint16_t& first, std::uint16_t& second) override;
  std::int32_t nodeByName(const std::string& name, std::uint16_t& address) override;
  std::int32_t send(const Header& header, std::span<const std::uint8_t> data) override;
  Received receive() override;
  std::int32_t routeAlarms(std::int32_t on) override;
  std::int32_t routeRbe(std::int32_t on) override;
  std::int32_t alarmThrottle(std::int32_t value) override;
  std::int32_t pendingMessages() override;
  std::int32_t forceTimeSync() override;

 private:
  std::mutex mutex_;
  std::deque<std::int32_t> registerResults_;
  // Handed out by registerMex only when registerResults_ is empty, and advanced only by those
  // calls.
  std::int32_t nextRegistration_ = 1;
  // Returned by unregisterMex until setUnregisterResult changes it.
  std::int32_t unregisterResult_ = 0;
  // Both version parts start at 0 until setNetFileVersion.
  std::uint16_t fileVersionFirst_ = 0;
  std::uint16_t fileVersionSecond_ = 0;
  // Ordered by exact name; lookups are case-sensitive.
  std::map<std::string, std::uint16_t> nodes_;
  // Returned by nodeByName for any name not given to addNode.
  std::int32_t nodeMissResult_ = 0;
  std::deque<std::int32_t> sendResults_;
  // Messages handed out by receive, oldest first.
  std::deque<Received> receives_;
  // Route and time-sync results start at 1 and stay until set again.
  std::int32_t routeAlarmsResult_ = 1;
  std::int32_t routeRbeResult_ = 1;
  // Counts reported by pendingMessages before it falls back to 0.
  std::deque<std::int32_t> pendingCounts_;
  std::int32_t forceTimeSyncResult_ = 1;
};

// The scripted backend that `reset` installs.
std::shared_ptr<Scripted> scripted();

// A received header as OpenBSI fills it.
Header receivedHeader(std::uint16_t msgType, std::uint16_t msgId, std::uint16_t rtuAddress);

}  // namespace standin::bsi
