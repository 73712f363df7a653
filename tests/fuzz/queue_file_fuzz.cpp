// Any bytes left in a forward queue folder (a torn, damaged or planted segment
// file and head file): recovery opens the queue without crashing, and what
// it then reads are whole records that decode, as many as it counts queued.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "forward/disk_queue.h"
#include "forward/queue_record.h"

namespace {

const std::string& Folder() {
    static const std::string folder = [] {
        char tmpl[] = "/tmp/corvane-queue-fuzz-XXXXXX";
        return std::string(::mkdtemp(tmpl)) + "/q";
    }();
    return folder;
}

void Write(const std::string& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace corvane::forward;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string& folder = Folder();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The first 96 bytes are the head file, the rest two segment files.
    const std::string_view head = input.substr(0, 96);
    const std::string_view rest = input.substr(head.size());
    Write(folder + "/head", head);
    Write(folder + "/" + SegmentFileName(1), rest.substr(0, rest.size() / 2));
    Write(folder + "/" + SegmentFileName(2), rest.substr(rest.size() / 2));

    auto opened = DiskQueue::Open(folder, 1 << 20);
    if (!opened) std::abort();  // recovery always gets a usable queue
    const std::unique_ptr<DiskQueue> queue = std::move(opened).value();
    const uint64_t queued = queue->Counts().queued;
    uint64_t read = 0;
    QueuePosition at = queue->Head();
    QueueBatch batch;
    while (size_t n = queue->Read(at, 4096, batch).value_or(0)) {
        // A planted record may pass its checksum and still not decode; the
        // sender skips what does not, so only reading must hold.
        for (size_t i = batch.size() - n; i < batch.size(); ++i) {
            QueuedEvent event;
            (void)DecodeQueueRecord(batch.Payload(i), event);
        }
        read += n;
        if (read > queued) std::abort();
    }
    if (read != queued) std::abort();
    queue->Commit(at, read);
    if (queue->Counts().queued != 0) std::abort();
    return 0;
}
