// Addresses fixed when the program is built (CMake cache variables of the same names).
#pragma once

#include <string>
#include <string_view>

namespace brindle {

// The base URL of the sharing server, "http://host" or "http://host:port" without a
// trailing slash: the environment variable BRINDLE_SHARE_URL when set and not empty, else
// `chosen` (the address chosen in the options, Setting.ini) when it is a good address, else
// the build setting SharingServerUrl.
std::string SharingServerUrl(std::string_view chosen);

// The file of the certificate authorities that a sharing server's TLS certificate may be
// signed by besides those the system trusts (a private CA), "" when none: the environment
// variable BRINDLE_SHARE_CA_FILE when set and not empty, else the build setting
// SharingServerCaFile.
std::string SharingServerCaFile();

// The build setting SharingServerUrl.
std::string_view BuiltInSharingServerUrl();

// Where the address comes from and how to change it, for messages about a server that
// cannot be reached (a fixed text: the message translates it).
std::string SharingServerHint();

// The maker's support address named in the minor error message (may be empty).
std::string_view SupportAddress();

// The maker's problem report and donation pages (may be empty).
std::string_view UserReportUrl();
std::string_view DonateUrl();

}  // namespace brindle
