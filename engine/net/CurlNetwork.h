#pragma once
// The desktop's network backend: curl's multi interface, polled once a frame, never blocking.
#include <memory>
#include <string>

#include "engine/services/NetworkBackend.h"

/// Every transfer verifies TLS (the tls.caBundle setting adds trusted authorities) and follows
/// redirects by hand: to the same scheme, host and port only, and none for a request carrying a
/// secret, so a form is never re-sent in clear text or to another service.
/// `trustedAuthorities` is read for every transfer (NetworkBackend::TrustedAuthorities).
std::unique_ptr<NetworkBackend> MakeCurlNetwork(
    std::string (*trustedAuthorities)() = &NetworkBackend::TrustedAuthorities);
