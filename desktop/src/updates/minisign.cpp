/*
 * Parses minisign public key and signature files, each given as Base64 of the whole file text, and
 * checks a download against them with libsodium Ed25519. Parsing only checks layout and sizes and
 * copies the bytes into fixed arrays. verify_minisign then checks the key id, the signature over
 * the data or over its BLAKE2b digest, and the global signature over the signature plus the
 * trusted comment. It returns that comment, from which signed_version takes the version.
 */
#include "minisign.h"

#include <sodium.h>

#include <cstring>
#include <optional>
#include <vector>

#include "common/base64.h"

namespace quillon {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

bool sodium_ready() {
  // sodium_init runs once, on first use; the function-local static is initialised thread-safely,
  // and every later call reuses the result.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim_ascii(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// Strict standard Base64, but a text whose padding was left off is completed first.
std::optional<std::string> decode(std::string_view text) {
  std::string padded(trim_ascii(text));
  if (padded.empty()) return std::nullopt;
  // Four Base64 characters carry three bytes, so a length of 1 modulo 4 can never be completed.
  // Lengths of 2 or 3 get two or one '=', so 6 characters become 8.
  if (padded.size() % 4 == 1) return std::nullopt;
  while (padded.size() % 4 != 0) padded.push_back('=');
  auto bytes = base64_decode(padded);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

// The file's lines without their line ends; a last empty line (a final line feed) is dropped.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A CR before the LF is dropped too, so "a\r\nb\n" splits into "a" and "b".
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

template <std::size_t N>
void copy_bytes(std::array<std::uint8_t, N>& out, std::string_view bytes) {
  // Copies exactly N bytes; callers check the decoded size first, so the view holds at least N.
  std::memcpy(out.data(), bytes.data(), N);
}

}  // namespace

std::expected<MinisignPublicKey, std::string> parse_minisign_public_key(std::string_view file_base64) {
  static const std::string kBadKey = "The update public key is not a valid minisign public key.";
  auto file = decode(file_base64);
  if (!file) return std::unexpected(kBadKey);
  auto lines = split_lines(*file);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.size() != 2 || !lines[0].starts_with(kUntrustedPrefix)) return std::unexpected(kBadKey);
  auto raw = decode(lines[1]);
  // The key line decodes to 42 bytes: the two-byte tag "Ed", an 8-byte key id at offset 2 and the
  // 32-byte public key at offset 10.
  if (!raw || raw->size() != 42 || raw->compare(0, 2, "Ed") != 0) return std::unexpected(kBadKey);
  MinisignPublicKey key;
  copy_bytes(key.key_id, std::string_view(*raw).substr(2, 8));
  copy_bytes(key.key, std::string_view(*raw).substr(10, 32));
  return key;
}

std::expected<MinisignSignature, std::string> parse_minisign_signature(std::string_view file_base64) {
  static const std::string kBadSignature = "The release signature is not a valid minisign signature.";
  auto file = decode(file_base64);
  if (!file) return std::unexpected(kBadSignature);
  auto lines = split_lines(*file);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.size() != 4 || !lines[0].starts_with(kUntrustedPrefix) || !lines[2].starts_with(kTrustedPrefix)) {
    return std::unexpected(kBadSignature);
  }
  auto raw = decode(lines[1]);
  auto global = decode(lines[3]);
  // The signature line decodes to 74 bytes: the tag, an 8-byte key id and a 64-byte signature. The
  // global signature line decodes to 64 bytes.
  if (!raw || raw->size() != 74 || !global || global->size() != 64) return std::unexpected(kBadSignature);
  MinisignSignature signature;
  const std::string_view algorithm = std::string_view(*raw).substr(0, 2);
  // "ED" marks a signature over a hash of the data and "Ed" one over the data itself; any other
  // tag is refused.
  if (algorithm == "ED") {
    signature.prehashed = true;
  } else if (algorithm != "Ed") {
    return std::unexpected(kBadSignature);
  }
  copy_bytes(signature.key_id, std::string_view(*raw).substr(2, 8));
  copy_bytes(signature.signature, std::string_view(*raw).substr(10, 64));
  signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  copy_bytes(signature.global_signature, *global);
  return signature;
}

std::expected<std::string, std::string> verify_minisign(const MinisignPublicKey& key,
                                                        const MinisignSignature& signature,
                                                        std::string_view data) {
  if (!sodium_ready()) return std::unexpected("The signature library could not start.");
  if (key.key_id != signature.key_id) return std::unexpected("The release was signed with another key.");
  const auto* data_bytes = reinterpret_cast<const unsigned char*>(data.data());
  int verified = -1;
  if (signature.prehashed) {
    // With crypto_generichash_BYTES_MAX the digest is 64 bytes of BLAKE2b, and that digest is what
    // a prehashed signature covers.
    unsigned char digest[crypto_generichash_BYTES_MAX];
    if (crypto_generichash(digest, sizeof digest, data_bytes, data.size(), nullptr, 0) != 0) {
      return std::unexpected("The release could not be hashed.");
    }
    verified = crypto_sign_verify_detached(signature.signature.data(), digest, sizeof digest, key.key.data());
  } else {
    verified = crypto_sign_verify_detached(signature.signature.data(), data_bytes, data.size(), key.key.data());
  }
  if (verified != 0) return std::unexpected("The release signature does not match the download.");

  // The global signature binds the trusted comment to this very signature.
  std::string signed_comment(reinterpret_cast<const char*>(signature.signature.data()), signature.signature.size());
  signed_comment += signature.trusted_comment;
  if (crypto_sign_verify_detached(signature.global_signature.data(),
                                  reinterpret_cast<const unsigned char*>(signed_comment.data()),
                                  signed_comment.size(), key.key.data()) != 0) {
    return std::unexpected("The trusted comment of the release signature was altered.");
  }
  return signature.trusted_comment;
}

std::expected<std::string, std::string> signed_version(std::string_view trusted_comment) {
  constexpr std::string_view kVersionPrefix = "version:";
  std::optional<std::string_view> found;
  // Splits the comment at whitespace; for "timestamp:1 version:2.0" the second token gives "2.0".
  while (!trusted_comment.empty()) {
    while (!trusted_comment.empty() && is_space(trusted_comment.front())) trusted_comment.remove_prefix(1);
    std::size_t end = 0;
    while (end < trusted_comment.size() && !is_space(trusted_comment[end])) ++end;
    const std::string_view token = trusted_comment.substr(0, end);
    trusted_comment.remove_prefix(end);
    if (!token.starts_with(kVersionPrefix)) continue;
    // Two version tokens are refused rather than choosing either one.
    if (found) return std::unexpected("The release signature names more than one version.");
    found = token.substr(kVersionPrefix.size());
  }
  // A missing token and a bare "version:" both count as naming no version.
  if (!found || found->empty()) return std::unexpected("The release signature does not name its version.");
  return std::string(*found);
}

}  // namespace quillon
