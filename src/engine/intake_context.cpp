/*
 * Wraps one epoll set for the listeners and keeps the list of clients to serve again in the next
 * pass without waiting for epoll.
 */
#include "engine/intake_context.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>

namespace corvane {

namespace {
constexpr size_t kReadBytes = 64 * 1024;
constexpr size_t kDatagrams = 64;
}  // namespace

IntakeContext::IntakeContext(IntakeSink& s, ThrottledReporter& n)
    : epollFd(::epoll_create1(EPOLL_CLOEXEC)),
      sink(s),
      notes(n),
      buffer(kReadBytes),
      datagrams(kDatagrams) {}

IntakeContext::~IntakeContext() {
    if (epollFd >= 0) ::close(epollFd);
}

bool IntakeContext::Watch(int fd, uint32_t events, EpollClient* client) {
    epoll_event ev{};
    ev.events = events;
    ev.data.ptr = client;
    return ::epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &ev) == 0;
}

void IntakeContext::Change(int fd, uint32_t events, EpollClient* client) {
    epoll_event ev{};
    ev.events = events;
    ev.data.ptr = client;
    ::epoll_ctl(epollFd, EPOLL_CTL_MOD, fd, &ev);
}

void IntakeContext::Unwatch(int fd) {
    ::epoll_ctl(epollFd, EPOLL_CTL_DEL, fd, nullptr);
}

void IntakeContext::Again(EpollClient* client) {
    if (std::find(again.begin(), again.end(), client) == again.end()) again.push_back(client);
}

void IntakeContext::Forget(EpollClient* client) {
    again.erase(std::remove(again.begin(), again.end(), client), again.end());
    // A client closed while ServeAgain is running is set to null in serving_, so that pass skips
    // it.
    std::replace(serving_.begin(), serving_.end(), client, static_cast<EpollClient*>(nullptr));
}

void IntakeContext::ServeAgain() {
    // Swapping first means a client that calls Again while being served goes to the next pass
    // rather than this one.
    serving_.swap(again);
    again.clear();
    // Serving one client may close another, which Forget then takes out.
    for (size_t i = 0; i < serving_.size(); ++i) {
        if (serving_[i]) serving_[i]->OnReady(EPOLLIN);
    }
    serving_.clear();
}

}  // namespace corvane
