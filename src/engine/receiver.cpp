#include "engine/receiver.h"

// Placeholder until the receiver loop lands.
namespace corvane {

struct CSyslogThread::Impl {};

CSyslogThread::CSyslogThread(EngineContext) : impl_(std::make_unique<Impl>()) {}
CSyslogThread::~CSyslogThread() = default;
bool CSyslogThread::Start(std::string* error) {
    if (error) *error = "the receiver is not built yet";
    return false;
}
void CSyslogThread::Stop() {}
void CSyslogThread::Join() {}

}  // namespace corvane
