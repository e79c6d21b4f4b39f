// The serial control behind STDComm: the operations the object needs from a port,
// with a termios implementation. Errors are thrown as CommError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace korrin {

class SerialPort {
public:
    virtual ~SerialPort() = default;

    virtual void setPortNumber(int number) = 0; // 0..8; 0 = none selected
    virtual int portNumber() const = 0;
    // The device open() uses in place of the port number's own; empty: the
    // port number's. Set while the port is closed.
    virtual void setDevicePath(const std::string& path) = 0;
    // The device the port is open on, or was last opened on; empty before.
    virtual std::string devicePath() const = 0;
    // "9600,E,7,1": speed, parity letter, data bits, stop bits.
    virtual void setSettings(const std::string& settings) = 0;
    virtual void setHandshaking(int code) = 0; // 0 none, 1 XON/XOFF, 2 RTS/CTS, 3 both
    virtual int handshaking() const = 0;

    virtual void open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual bool ctsHolding() = 0;

    virtual void setInBufferSize(int16_t size) = 0;
    virtual int16_t inBufferSize() const = 0;
    virtual void setOutBufferSize(int16_t size) = 0;
    virtual int16_t outBufferSize() const = 0;
    virtual void setRThreshold(int16_t value) = 0;
    virtual int16_t rThreshold() const = 0;

    virtual int inBufferCount() = 0; // characters waiting to be read
    // Of those, the ones the port already holds: looks at no driver queue.
    virtual int heldCount() const = 0;
    virtual void clearInBuffer() = 0;
    virtual int outBufferCount() = 0; // characters not yet on the wire
    virtual void clearOutBuffer() = 0;
    // The far end answered what was written: none of it waits to be sent.
    virtual void outputAnswered() = 0;

    virtual void setInputLen(int len) = 0; // characters per read, 0 = all
    virtual std::string input() = 0;       // takes up to InputLen waiting characters (or all)
    virtual void output(const std::string& bytes) = 0;

    // Blocks until a character is waiting or `ms` milliseconds pass (never spins).
    // A lost line (hang-up, I/O error, end of file) is thrown as err::kLineLost,
    // here and from every call that reads or writes, and leaves the port closed.
    virtual void waitForInput(uint32_t ms) = 0;
    // Blocks until the transmit buffer drains or `ms` milliseconds pass.
    virtual void waitForDrain(uint32_t ms) = 0;
    // Line speed in bit/s of the current settings (for bounding waits).
    virtual int speed() const = 0;

    virtual intptr_t commId() const = 0;
};

// Where COMn lives: ports/COMn in the current folder when that path exists,
// otherwise the built-in default, `defaultPrefix` followed by n-1.
std::string devicePathForPort(int number, const std::string& defaultPrefix = "/dev/ttyS");

class TermiosPort final : public SerialPort {
public:
    // `defaultPrefix`: where a port without ports/COMn lives (tests watch it).
    explicit TermiosPort(std::string defaultPrefix = "/dev/ttyS");
    ~TermiosPort() override;
    TermiosPort(const TermiosPort&) = delete;
    TermiosPort& operator=(const TermiosPort&) = delete;

    void setPortNumber(int number) override;
    int portNumber() const override { return m_port; }
    void setDevicePath(const std::string& path) override;
    std::string devicePath() const override { return m_path; }
    void setSettings(const std::string& settings) override;
    void setHandshaking(int code) override;
    int handshaking() const override { return m_handshaking; }

    void open() override;
    void close() override;
    bool isOpen() const override { return m_fd >= 0; }
    bool ctsHolding() override;

    void setInBufferSize(int16_t size) override;
    int16_t inBufferSize() const override { return m_inSize; }
    void setOutBufferSize(int16_t size) override;
    int16_t outBufferSize() const override { return m_outSize; }
    void setRThreshold(int16_t value) override { m_rThreshold = value; }
    int16_t rThreshold() const override { return m_rThreshold; }

    int inBufferCount() override;
    int heldCount() const override { return static_cast<int>(m_in.size()); }
    void clearInBuffer() override;
    int outBufferCount() override;
    // Flushes the transmit queue only when something may wait in it.
    void clearOutBuffer() override;
    void outputAnswered() override { m_outputWaits = false; }

    void setInputLen(int len) override { m_inputLen = len; }
    std::string input() override;
    void output(const std::string& bytes) override;

    void waitForInput(uint32_t ms) override;
    void waitForDrain(uint32_t ms) override;
    int speed() const override { return m_speed; }
    intptr_t commId() const override { return m_fd; }

private:
    void requireOpen() const;
    void applyLine();
    void fill(); // moves what the driver holds into our buffer, up to its size
    // errno of the failing call; 0 for a line whose other end went away.
    [[noreturn]] void lineLost(int systemError);

    int m_fd = -1;
    int m_port = 1;
    int m_speed = 9600;
    char m_parity = 'N';
    int m_dataBits = 8;
    int m_stopBits = 1;
    int m_handshaking = 0;
    int16_t m_inSize = 1024;
    int16_t m_outSize = 512;
    int16_t m_rThreshold = 0;
    int m_inputLen = 0;
    std::string m_defaultPrefix;
    std::string m_pinnedPath; // opened in place of the port number's device when set
    std::string m_path;       // of the open (or last opened) device
    std::string m_in;         // received, not yet taken
    // Written since the transmit queue was last flushed, and not known to have
    // left: a request whose reply came is on the wire, so a clear of the queue
    // before the next request has nothing to drop.
    bool m_outputWaits = false;
};

} // namespace korrin
