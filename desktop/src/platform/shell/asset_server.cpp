/*
 * Turns a request path on the page scheme into a response built from the embedded table.
 * serve_asset resolves the path with resolve_asset, a binary search through find_asset, then
 * inflates the brotli stream with decompress_asset. It picks the type from the resolved asset's
 * extension and, for HTML only, adds the page policy. A page holding the style-nonce placeholder
 * gets one fresh nonce written into both its body and its policy.
 */
#include "asset_server.h"

#include <brotli/decode.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>

namespace quillon {

namespace {

// A binary search, so the table must be sorted by path in plain byte order, as the generator's
// std::sort leaves it. Only an exact match counts.
const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> assets, std::string_view path) {
  auto found = std::lower_bound(assets.begin(), assets.end(), path,
                                [](const EmbeddedAsset& asset, std::string_view key) { return asset.path < key; });
  if (found == assets.end() || found->path != path) return nullptr;
  return &*found;
}

}  // namespace

const EmbeddedAsset* resolve_asset(std::span<const EmbeddedAsset> assets, std::string_view request_path) {
  std::string path(request_path);
  if (path.starts_with('/')) path.erase(0, 1);
  if (path.empty()) path = "index.html";
  // Example: "/settings" tries "settings", then "settings.html", then "settings/index.html". Any
  // path that matches none of these falls back to "index.html".
  for (const std::string& candidate : {path, path + ".html", path + "/index.html"}) {
    if (const EmbeddedAsset* asset = find_asset(assets, candidate)) return asset;
  }
  return find_asset(assets, "index.html");
}

std::string_view content_type_for(std::string_view path) {
  struct Type {
    std::string_view extension, type;
  };
  static constexpr std::array<Type, 17> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".txt", "text/plain; charset=utf-8"},
      {".webmanifest", "application/manifest+json"},
  }};
  // The tail is lowercased before the comparison, so "LOGO.PNG" gets image/png. A path with no
  // listed extension gets application/octet-stream.
  for (const Type& type : kTypes) {
    if (path.size() >= type.extension.size()) {
      std::string tail(path.substr(path.size() - type.extension.size()));
      std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
      if (tail == type.extension) return type.type;
    }
  }
  return "application/octet-stream";
}

std::expected<std::string, std::string> decompress_asset(const EmbeddedAsset& asset) {
  std::string out(asset.served_size, '\0');
  size_t out_size = out.size();
  // One spare byte shows a stream that is longer than the table says.
  out.push_back('\0');
  out_size = out.size();
  const BrotliDecoderResult result = BrotliDecoderDecompress(
      asset.stored_size, reinterpret_cast<const uint8_t*>(asset.data), &out_size,
      reinterpret_cast<uint8_t*>(out.data()));
  // A decoder error fails here, and so does a stream that decodes to fewer or more bytes than
  // served_size. On success the resize drops the spare byte.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || out_size != asset.served_size) {
    return std::unexpected("The page asset " + std::string(asset.path) + " is damaged.");
  }
  out.resize(out_size);
  return out;
}

std::string make_style_nonce() {
  unsigned char bytes[16];
  // Returns empty when the random source fails. serve_asset turns that into an error rather than
  // serving the page without a nonce.
  if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
  unsigned char encoded[32] = {};
  // Sixteen bytes encode to 24 base64 characters plus a terminating zero, which fits in the
  // 32-byte zeroed buffer.
  EVP_EncodeBlock(encoded, bytes, sizeof bytes);
  return reinterpret_cast<const char*>(encoded);
}

std::expected<AssetResponse, std::string> serve_asset(const AppContext& context, std::string_view request_path,
                                                      const std::function<std::string()>& make_nonce) {
  if (context.assets == nullptr) return std::unexpected("The program holds no pages.");
  const EmbeddedAsset* asset = resolve_asset(context.assets->assets, request_path);
  // A missing table and a table without "index.html" both give this same error.
  if (asset == nullptr) return std::unexpected("The program holds no pages.");
  auto body = decompress_asset(*asset);
  if (!body) return std::unexpected(body.error());

  AssetResponse response;
  response.path = asset->path;
  // The type follows the asset that answered, not the request, so "/settings" answered by
  // "settings.html" is served as HTML.
  response.content_type = content_type_for(asset->path);
  response.body = std::move(*body);
  if (response.content_type.starts_with("text/html")) {
    std::optional<std::string> nonce;
    if (response.body.find(kStyleNoncePlaceholder) != std::string::npos) {
      nonce = make_nonce();
      if (nonce->empty()) return std::unexpected("Cannot make a page nonce.");
      // Every placeholder gets the same nonce. The search resumes just past the inserted nonce, so
      // replaced text is never scanned again.
      for (size_t at = 0; (at = response.body.find(kStyleNoncePlaceholder, at)) != std::string::npos;
           at += nonce->size()) {
        response.body.replace(at, kStyleNoncePlaceholder.size(), *nonce);
      }
    }
    // Every HTML page gets the script hash, but the nonce only when the placeholder appeared.
    // Other types leave the policy empty.
    response.content_security_policy =
        page_content_security_policy(context.content_security_policy, context.assets->script_hash, nonce);
  }
  return response;
}

}  // namespace quillon
