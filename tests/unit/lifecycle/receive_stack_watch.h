#pragma once
// The stack size the receive thread was given, watched while a test starts the driver. Each
// platform watches where it can: on POSIX systems the thread's own attributes, read at its first
// pause; on Windows the request at the C runtime's thread start itself, since Wine gives every
// thread the stack it likes whatever was asked (receive_stack_watch_posix.cpp, _win32.cpp).

#include <cstddef>
#include <string>

namespace dedado::test {

class ReceiveStackWatch {
 public:
  ReceiveStackWatch();
  ~ReceiveStackWatch();
  ReceiveStackWatch(const ReceiveStackWatch&) = delete;
  ReceiveStackWatch& operator=(const ReceiveStackWatch&) = delete;

  // Whether the watch is in place, and why not when it is not.
  [[nodiscard]] bool watching() const;
  [[nodiscard]] std::string why() const;
  // The size seen; 0 before the receive thread has been seen.
  [[nodiscard]] std::size_t size() const;
};

}  // namespace dedado::test
