// Numbered errors raised by the serial object and its port.
#pragma once

#include "korrin/korrin_comm.h"

#include <cstdint>
#include <string>
#include <utility>

namespace korrin {

struct CommError {
    CommError(int32_t number, std::string description) : CommError(number, std::move(description), number, 0, {}, {}) {}
    CommError(int32_t number, std::string description, int32_t cause, int systemError, std::string reason,
              std::string device)
        : number(number), description(std::move(description)), cause(cause), systemError(systemError),
          reason(std::move(reason)), device(std::move(device))
    {}

    int32_t number;
    std::string description;
    // The facts behind it, for callers that act on them rather than read them.
    int32_t cause;      // the port's number behind an open failure
    int systemError;    // errno of the system call that failed
    std::string reason; // strerror(systemError), or the library's own words
    std::string device; // the device path the port resolved to
};

namespace err {
// Line settings of STDComm.
constexpr int32_t kPortName = KORRIN_ERR_PORT_NAME;
constexpr int32_t kBaudRate = KORRIN_ERR_BAUD_RATE;
constexpr int32_t kParity = KORRIN_ERR_PARITY;
constexpr int32_t kDataBits = KORRIN_ERR_DATA_BITS;
constexpr int32_t kStopBits = KORRIN_ERR_STOP_BITS;
constexpr int32_t kFlow = KORRIN_ERR_FLOW;
constexpr int32_t kOpenFailed = KORRIN_ERR_OPEN_FAILED;
// The open line failed under us (adapter gone, peer hung up); the port is closed.
constexpr int32_t kLineLost = KORRIN_ERR_LINE_LOST;
// The serial control's own failures.
constexpr int32_t kOverflow = KORRIN_ERR_OVERFLOW;
constexpr int32_t kInvalidValue = KORRIN_ERR_INVALID_VALUE;
constexpr int32_t kInvalidPort = KORRIN_ERR_INVALID_PORT;
constexpr int32_t kPortAlreadyOpen = KORRIN_ERR_PORT_ALREADY_OPEN;
constexpr int32_t kSetStateFailed = KORRIN_ERR_SET_STATE_FAILED;
constexpr int32_t kPortNotOpen = KORRIN_ERR_PORT_NOT_OPEN;
constexpr int32_t kPortBusy = KORRIN_ERR_PORT_BUSY;
constexpr int32_t kWriteFailed = KORRIN_ERR_WRITE_FAILED;
} // namespace err

// The fixed description of a numbered error.
std::string errorDescription(int32_t number);

[[noreturn]] void raise(int32_t number);
// For failures of the operating system: the description also carries
// strerror(errno), and the error its number, reason and device.
[[noreturn]] void raiseSystem(int32_t number, int savedErrno, const std::string& device = {});

} // namespace korrin
