// URL parsing by the WHATWG URL rules, for checking addresses that users type (portal origins).
// It never resolves names or touches the network, and it keeps no state between calls.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

// A parsed URL; every component is already in its serialised (percent-encoded, lower-cased host) form.
struct Url {
  std::string scheme;                 // lower case, without the ":"
  std::string username;               // "" when absent
  std::string password;               // "" when absent
  std::optional<std::string> host;    // domain, "1.2.3.4", "[::1]", opaque host, or "" (file)
  std::optional<std::uint16_t> port;  // none when absent or the scheme's default
  std::string path;                   // "/a/b" for hierarchical URLs, the opaque text otherwise
  bool opaque_path = false;
  std::optional<std::string> query;     // without "?"; "" for a lone "?"
  std::optional<std::string> fragment;  // without "#"; "" for a lone "#"

  bool is_special() const;
  // The URL serialiser's output (the "href").
  std::string href() const;
};

// Parses an absolute URL (there is no base URL). Fails with a short description on any failure.
std::expected<Url, std::string> parse_url(std::string_view input);

// The host parser of special URLs alone (used by parse_url; exposed for tests): percent-decoding,
// IDNA (UTS #46, non-transitional), forbidden code points, IPv4 and IPv6 forms.
std::expected<std::string, std::string> parse_special_host(std::string_view input);

}  // namespace quillon
