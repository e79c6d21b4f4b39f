// A scripted serial port and a hand-driven clock for exercising STDComm
// without a line: replies arrive at chosen times after a request is written.
#pragma once

#include "clock.h"
#include "comm_error.h"
#include "serial_port.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace korrin::test {

class FakeClock final : public Clock {
public:
    explicit FakeClock(uint32_t start = 0) : now(start) {}
    uint32_t nowMs() override { return now; }
    void sleepMs(uint32_t ms) override { now += ms; }
    uint32_t now;
};

class FakePort final : public SerialPort {
public:
    explicit FakePort(FakeClock& clock) : m_clock(clock) {}

    // Called with every frame written; returns what the peer sends back.
    struct Reply {
        uint32_t delayMs; // after the write
        std::string bytes;
    };
    std::function<std::vector<Reply>(const std::string& written)> peer;

    std::vector<std::string> written;
    std::vector<uint32_t> writeTimes;
    bool cts = true;
    bool failOpen = false;
    int stuckOutCount = 0; // transmit count that never drains
    std::string settings;
    int openCount = 0;

    void arrive(uint32_t atMs, const std::string& bytes) { m_pending.push_back({atMs, bytes}); }

    void setPortNumber(int number) override
    {
        if (m_open)
            raise(err::kPortAlreadyOpen);
        m_portNumber = number;
    }
    int portNumber() const override { return m_portNumber; }
    void setSettings(const std::string& s) override { settings = s; }
    void setHandshaking(int code) override { m_handshaking = code; }
    int handshaking() const override { return m_handshaking; }
    void open() override
    {
        if (failOpen)
            raise(err::kInvalidPort);
        m_open = true;
        ++openCount;
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    bool ctsHolding() override { return cts; }
    void setInBufferSize(int16_t size) override { m_inSize = size; }
    int16_t inBufferSize() const override { return m_inSize; }
    void setOutBufferSize(int16_t size) override { m_outSize = size; }
    int16_t outBufferSize() const override { return m_outSize; }
    void setRThreshold(int16_t v) override { m_threshold = v; }
    int16_t rThreshold() const override { return m_threshold; }

    int inBufferCount() override
    {
        requireOpen();
        deliver();
        return static_cast<int>(m_in.size());
    }
    void clearInBuffer() override
    {
        requireOpen();
        deliver();
        m_in.clear();
    }
    int outBufferCount() override { return stuckOutCount; }
    void clearOutBuffer() override {}
    void setInputLen(int len) override { inputLen = len; }
    void setInputMode(InputMode mode) override { m_mode = mode; }
    InputMode inputMode() const { return m_mode; }
    std::string input() override
    {
        requireOpen();
        deliver();
        const size_t n = inputLen <= 0 ? m_in.size() : std::min<size_t>(m_in.size(), static_cast<size_t>(inputLen));
        std::string out = m_in.substr(0, n);
        m_in.erase(0, n);
        return out;
    }
    void output(const std::string& bytes) override
    {
        requireOpen();
        written.push_back(bytes);
        writeTimes.push_back(m_clock.now);
        if (peer)
            for (const Reply& r : peer(bytes))
                arrive(m_clock.now + r.delayMs, r.bytes);
    }
    void waitForInput(uint32_t ms, size_t /*expected*/ = 1) override
    {
        deliver();
        if (!m_in.empty())
            return;
        // Jump to the next arrival inside the window, else to its end.
        uint32_t step = ms;
        for (const auto& p : m_pending) {
            const uint32_t until = p.at - m_clock.now;
            if (until <= ms && until < step)
                step = until;
        }
        m_clock.now += step;
        deliver();
    }
    void waitForDrain(uint32_t ms) override { m_clock.now += ms; }
    int speed() const override { return 9600; }
    intptr_t commId() const override { return m_open ? 7 : -1; }

    int inputLen = 0;

private:
    struct Pending {
        uint32_t at;
        std::string bytes;
    };
    void requireOpen() const
    {
        if (!m_open)
            raise(err::kPortNotOpen);
    }
    void deliver()
    {
        for (auto it = m_pending.begin(); it != m_pending.end();) {
            if (static_cast<int32_t>(m_clock.now - it->at) >= 0) {
                m_in += it->bytes;
                it = m_pending.erase(it);
            } else {
                ++it;
            }
        }
    }

    FakeClock& m_clock;
    std::deque<Pending> m_pending;
    std::string m_in;
    bool m_open = false;
    int m_portNumber = 1;
    int m_handshaking = 0;
    int16_t m_inSize = 1024;
    int16_t m_outSize = 512;
    int16_t m_threshold = 0;
    InputMode m_mode = InputMode::Text;
};

} // namespace korrin::test
