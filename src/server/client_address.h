// Who a request comes from: the client's address, and the key its limits and login counts
// are kept under.
#pragma once

#include <string>
#include <string_view>

namespace brindle::server {

// The client's address: a proxy on this machine (the peer is loopback) may name the address
// it serves in `realIp` (X-Real-IP); otherwise the peer's.
std::string ClientAddress(const std::string& peer, std::string_view realIp);

// The key of an address for limits and counts: an IPv4 address as it is; an IPv6 address by
// its /64 network ("2001:db8:1:2::/64"), since one subscriber holds a whole /64; an IPv4
// address written as IPv6 as the IPv4 address. Anything else as it is.
std::string AddressKey(const std::string& address);

}  // namespace brindle::server
