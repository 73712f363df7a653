#pragma once

#include <sys/types.h>

#include <atomic>
#include <list>
#include <mutex>
#include <string>
#include <thread>

#include "base/result.h"
#include "monitor/monitor_message.h"

namespace corvane {

namespace platform {
class StopSignal;
}

// Who may feed the window: root, the window's own user, or a process whose
// group is the data folder's group (the service's shared group).
bool MonitorPeerAllowed(uid_t peerUid, gid_t peerGid, uid_t ownUid, gid_t folderGid);

// The window's end of monitor.sock: a SOCK_SEQPACKET listener, one reader
// thread per engine connection, one packet per "Add:" / "Delete:" message.
// It stops on its own signal, not the engine's, so the window keeps serving
// when the engine moves to the service.
class CSyslogScanThread {
public:
    CSyslogScanThread(MonitorContext& app, IEventListTarget& target, std::string socketPath,
                      const platform::StopSignal& stop);
    ~CSyslogScanThread();  // stops (through the signal's owner) and joins
    CSyslogScanThread(const CSyslogScanThread&) = delete;
    CSyslogScanThread& operator=(const CSyslogScanThread&) = delete;

    // Binds the socket (a stale file left by a dead window is replaced; a
    // live listener or a file that is no socket is left alone) and starts
    // serving. Fails, with the reason, when it cannot listen.
    Result<void> Start();
    // Waits for the server and its readers after the stop signal was set,
    // then removes the socket it made (unless another one replaced it).
    void Join();

private:
    void Serve();
    void Read(int fd);
    void ReapFinished();

    struct Reader {
        std::thread thread;
        std::atomic<bool> done{false};
    };

    MonitorContext& app_;
    IEventListTarget& target_;
    std::string path_;
    const platform::StopSignal& stop_;
    int listenFd_ = -1;
    gid_t folderGid_ = 0;
    dev_t boundDev_ = 0;
    ino_t boundIno_ = 0;  // the socket file we made, 0 when none
    std::thread server_;
    std::mutex readersMutex_;
    std::list<Reader> readers_;
};

}  // namespace corvane
