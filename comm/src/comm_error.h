// Numbered errors raised by the serial object and its port.
#pragma once

#include <cstdint>
#include <string>

namespace korrin {

struct CommError {
    int32_t number;
    std::string description;
};

namespace err {
// Line settings of STDComm.
constexpr int32_t kPortName = 30001;
constexpr int32_t kBaudRate = 30002;
constexpr int32_t kParity = 30003;
constexpr int32_t kDataBits = 30004;
constexpr int32_t kStopBits = 30005;
constexpr int32_t kFlow = 30006;
constexpr int32_t kOpenFailed = 30019;
// The open line failed under us (adapter gone, peer hung up); the port is closed.
constexpr int32_t kLineLost = 30020;
// The serial control's own failures.
constexpr int32_t kOverflow = 6;
constexpr int32_t kInvalidValue = 380;
constexpr int32_t kInvalidPort = 8002;
constexpr int32_t kPortAlreadyOpen = 8005;
constexpr int32_t kSetStateFailed = 8015;
constexpr int32_t kPortNotOpen = 8018;
constexpr int32_t kPortBusy = 8010;
constexpr int32_t kWriteFailed = 8020;
} // namespace err

// The fixed description of a numbered error.
std::string errorDescription(int32_t number);

[[noreturn]] void raise(int32_t number);
// For failures of the operating system: the description also carries strerror(errno).
[[noreturn]] void raiseSystem(int32_t number, int savedErrno);

} // namespace korrin
