#pragma once

#include <string>
#include <utility>

#include "config/listen_settings.h"

namespace corvane::testing {

// A listener of `protocol` on address:port, every other key at its default.
inline ListenSpec ListenAt(ListenProtocol protocol, std::string address, int port) {
    ListenSpec spec;
    spec.protocol = protocol;
    spec.address = std::move(address);
    spec.port = port;
    return spec;
}

}  // namespace corvane::testing
