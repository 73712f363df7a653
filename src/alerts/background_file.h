#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace corvane {

// Keeps one file of the data folder current from a thread of its own, so the
// engine never waits for the disk. A newer text replaces one not yet written;
// each write replaces the file whole (temporary file and rename).
class BackgroundFile {
public:
    explicit BackgroundFile(std::string path);
    ~BackgroundFile();  // writes what is pending, then ends
    BackgroundFile(const BackgroundFile&) = delete;
    BackgroundFile& operator=(const BackgroundFile&) = delete;

    void Write(std::string text);
    void Remove();
    // Waits until everything handed over is on disk.
    void Flush();
    // Why the last write failed, once; empty when it worked.
    std::string TakeError();

private:
    void Loop();

    const std::string path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    // Set: the next text to write; set to nullopt: remove the file.
    std::optional<std::optional<std::string>> pending_;
    bool busy_ = false;
    bool stopping_ = false;
    std::string error_;
    std::thread thread_;
};

}  // namespace corvane
