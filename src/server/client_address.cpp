/*
 * Reduces the texts that name a client to one address and one counting key.
 */
#include "server/client_address.h"

#include <boost/asio/ip/address.hpp>

namespace brindle::server {

namespace ip = boost::asio::ip;

std::string ClientAddress(const std::string& peer, std::string_view realIp) {
  boost::system::error_code ec;
  const auto peerAddress = ip::make_address(peer, ec);
  // realIp is believed only from a loopback peer, as another could write anything there.
  if (ec || !peerAddress.is_loopback() || realIp.empty())
    return peer;
  const auto named = ip::make_address(std::string(realIp), ec);
  return ec ? peer : named.to_string();
}

std::string AddressKey(const std::string& address) {
  boost::system::error_code ec;
  const auto parsed = ip::make_address(address, ec);
  if (ec || parsed.is_v4())
    return address;
  const ip::address_v6 v6 = parsed.to_v6();
  // Before the masking: a mapped address keeps its IPv4 part in the last 4 bytes, which zeroing
  // would wipe, giving such clients one shared key.
  if (v6.is_v4_mapped())
    return ip::make_address_v4(ip::v4_mapped, v6).to_string();
  ip::address_v6::bytes_type bytes = v6.to_bytes();
  for (size_t i = 8; i < bytes.size(); ++i)
    bytes[i] = 0;
  return ip::make_address_v6(bytes).to_string() + "/64";
}

}  // namespace brindle::server
