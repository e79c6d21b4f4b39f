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
    explicit FakeClock(uint32_t start = 0) : now(start), m_seen(start) {}
    uint32_t nowMs() override { return now; }
    void sleepMs(uint32_t ms) override { sleepUs(uint64_t{ms} * 1000u); }
    // Microseconds follow `now` when a test or the port moves it (to the start
    // of that millisecond: the port moves it to when a character came), and
    // move it when a sleep crosses a millisecond.
    uint64_t nowUs() override
    {
        sync();
        return m_us;
    }
    void sleepUs(uint64_t us) override
    {
        sync();
        const uint64_t before = m_us / 1000u;
        m_us += us;
        now += static_cast<uint32_t>(m_us / 1000u - before);
        m_seen = now;
        ++sleeps;
        sleptUs.push_back(us);
    }
    uint32_t now;
    int sleeps = 0;
    std::vector<uint64_t> sleptUs;

private:
    void sync()
    {
        if (now != m_seen)
            m_us = (m_us / 1000u + (now - m_seen)) * 1000u;
        m_seen = now;
    }
    uint32_t m_seen;
    uint64_t m_us = 0;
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
    // The line fails at `atMs` (after what arrives before it is taken): the
    // next read or wait throws kLineLost and leaves the port closed, as the
    // termios port does.
    void loseLine(uint32_t atMs, std::string reason)
    {
        m_lostAt = atMs;
        m_lostReason = std::move(reason);
        m_lose = true;
    }
    int waits = 0; // waitForInput calls

    void setPortNumber(int number) override
    {
        if (m_open)
            raise(err::kPortAlreadyOpen);
        m_portNumber = number;
    }
    int portNumber() const override { return m_portNumber; }
    void setDevicePath(const std::string& path) override { m_pinned = path; }
    std::string devicePath() const override { return m_opened; }
    void setSettings(const std::string& s) override { settings = s; }
    void setHandshaking(int code) override { m_handshaking = code; }
    int handshaking() const override { return m_handshaking; }
    void open() override
    {
        if (failOpen)
            raise(err::kInvalidPort);
        m_open = true;
        m_opened = m_pinned.empty() ? "fake COM" + std::to_string(m_portNumber) : m_pinned;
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
        checkLine();
        return static_cast<int>(m_in.size());
    }
    int heldCount() const override { return static_cast<int>(m_in.size()); }
    void clearInBuffer() override
    {
        requireOpen();
        deliver();
        m_in.clear();
    }
    int outBufferCount() override { return stuckOutCount; }
    void clearOutBuffer() override {}
    // As the termios port keeps it: written, and no answer has shown it left.
    void outputAnswered() override { outputWaits = false; }
    bool outputWaits = false;
    void setInputLen(int len) override { inputLen = len; }
    std::string input() override
    {
        requireOpen();
        deliver();
        checkLine();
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
        outputWaits = true;
        if (peer)
            for (const Reply& r : peer(bytes))
                arrive(m_clock.now + r.delayMs, r.bytes);
    }
    void waitForInput(uint32_t ms) override
    {
        ++waits;
        deliver();
        if (!m_in.empty())
            return;
        checkLine();
        // Jump to the next arrival (or the line's failure) inside the window, else to its end.
        uint32_t step = ms;
        for (const auto& p : m_pending) {
            const uint32_t until = p.at - m_clock.now;
            if (until <= ms && until < step)
                step = until;
        }
        if (m_lose && m_lostAt - m_clock.now <= ms && m_lostAt - m_clock.now < step)
            step = m_lostAt - m_clock.now;
        m_clock.now += step;
        deliver();
        if (m_in.empty())
            checkLine();
    }
    void waitForDrain(uint32_t ms) override { m_clock.now += ms; }
    int speed() const override { return 9600; }
    intptr_t commId() const override { return m_open ? 7 : -1; }

    int inputLen = 0;

private:
    std::string m_pinned;
    std::string m_opened;
    struct Pending {
        uint32_t at;
        std::string bytes;
    };
    void requireOpen() const
    {
        if (!m_open)
            raise(err::kPortNotOpen);
    }
    // Characters that came before the failure are read first, like a driver's queue.
    void checkLine()
    {
        if (!m_lose || !m_in.empty() || static_cast<int32_t>(m_clock.now - m_lostAt) < 0)
            return;
        m_lose = false;
        m_open = false;
        m_pending.clear();
        throw CommError{err::kLineLost, m_lostReason};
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
    bool m_lose = false;
    uint32_t m_lostAt = 0;
    std::string m_lostReason;
};

} // namespace korrin::test
