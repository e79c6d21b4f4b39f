/*
 * Maps error numbers to fixed description texts and throws CommError built from them. raise sets
 * cause to the number and leaves the system facts empty. raiseSystem also records errno, its
 * strerror text and the device path.
 */
#include "comm_error.h"

#include <cstring>

namespace korrin {

std::string errorDescription(int32_t number)
{
    // Numbers without a case get "Unknown error".
    switch (number) {
    case err::kPortName: return "このプロパティにはCOM1～COM8までの値を代入してください。";
    case err::kBaudRate: return "このプロパティには 2400、4800、9600、19200 の何れかの値を代入してください";
    case err::kParity: return "このプロパティには None, Even or Odd を代入してください";
    case err::kDataBits: return "このプロパティには 7 or 8 を代入してください";
    case err::kStopBits: return "このプロパティには 1 or 2 を代入してください";
    case err::kFlow: return "このプロパティには None, Xon/Xoff, RTS/CTS, RTSXonXoff 中の一つを代入してください";
    case err::kOpenFailed: return "通信コントロールの接続中に原因不明エラーが発生しました。";
    case err::kLineLost: return "The line to the device was lost";
    case err::kOverflow: return "Overflow";
    case err::kInvalidValue: return "Invalid property value";
    case err::kInvalidPort: return "Invalid port number";
    case err::kPortAlreadyOpen: return "Port already open";
    case err::kPortBusy: return "The device is in use by another program";
    case err::kSetStateFailed: return "Could not set comm state";
    case err::kPortNotOpen: return "Operation valid only when the port is open";
    case err::kWriteFailed: return "Write to the port failed";
    default: return "Unknown error";
    }
}

void raise(int32_t number) { throw CommError{number, errorDescription(number)}; }

void raiseSystem(int32_t number, int savedErrno, const std::string& device)
{
    // Copied into a std::string at once, since a later strerror call may overwrite the text it
    // points to.
    const std::string reason = std::strerror(savedErrno);
    // The description becomes the fixed text followed by the system's text in parentheses, and the
    // cause equals the number itself.
    throw CommError{number, errorDescription(number) + " (" + reason + ")", number, savedErrno, reason, device};
}

} // namespace korrin
