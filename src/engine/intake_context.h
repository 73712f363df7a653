#pragma once

#include <cstdint>
#include <ctime>
#include <string_view>
#include <vector>

#include "base/throttled_reporter.h"
#include "config/ip_address.h"
#include "engine/datagram_batch.h"

namespace corvane {

// Where the listeners put every message they take in.
class IntakeSink {
public:
    virtual ~IntakeSink() = default;
    virtual void Take(std::string_view bytes, const IpAddress& from, std::time_t received) = 0;
    // Messages taken so far; the first is number 1.
    virtual uint64_t Taken() const = 0;
    // Every message up to this number is settled: written to its log file,
    // or not to be stored at all (excluded by a filter, or dropped and
    // reported because the log files would not take it).
    virtual uint64_t Settled() const = 0;
};

// Something the intake's epoll set wakes: a socket of a listener.
class EpollClient {
public:
    virtual ~EpollClient() = default;
    virtual void OnReady(uint32_t events) = 0;
};

// What the listeners of one engine share: the epoll set, the sink, the
// notes, one read buffer and the clock reading of the current pass.
struct IntakeContext {
    IntakeContext(IntakeSink& sink, ThrottledReporter& notes);
    ~IntakeContext();
    IntakeContext(const IntakeContext&) = delete;
    IntakeContext& operator=(const IntakeContext&) = delete;

    bool Watch(int fd, uint32_t events, EpollClient* client);
    void Change(int fd, uint32_t events, EpollClient* client);
    void Unwatch(int fd);
    // A client with more to read than one turn allows is served again at
    // the next pass without waiting; Forget drops it when it goes away.
    void Again(EpollClient* client);
    void Forget(EpollClient* client);
    // Serves the clients put on `again` during the last pass, each once.
    void ServeAgain();

    int epollFd;
    IntakeSink& sink;
    ThrottledReporter& notes;
    std::time_t now = 0;
    std::vector<char> buffer;  // one read from one socket
    DatagramBatch datagrams;
    std::vector<EpollClient*> again;

private:
    std::vector<EpollClient*> serving_;  // ServeAgain's list; a forgotten client turns null
};

}  // namespace corvane
