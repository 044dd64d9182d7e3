// Answers the pages' requests on the program's own scheme from the embedded asset table: path
// resolution, decompression, content types and the per-page policy. Never reads the file system.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app_context.h"
#include "embedded_assets.h"

namespace quillon {

struct AssetResponse {
  std::string path;  // the asset that answered
  std::string content_type;
  std::string body;
  std::optional<std::string> content_security_policy;  // HTML pages only
};

// The asset for a requested path: the path itself (one leading "/" dropped, empty meaning
// "index.html"), then the path + ".html", then the path + "/index.html", else "index.html".
// Null only when the table holds no "index.html".
const EmbeddedAsset* resolve_asset(std::span<const EmbeddedAsset> assets, std::string_view request_path);

std::string_view content_type_for(std::string_view path);

std::expected<std::string, std::string> decompress_asset(const EmbeddedAsset& asset);

// A fresh random nonce for a page's inline style element (base64 of 16 random bytes).
std::string make_style_nonce();

// Serves one request: resolved asset, plain body, content type, and for HTML the page policy with
// the injected script's hash; a page holding the style-nonce placeholder gets a fresh nonce in its
// body and its policy.
std::expected<AssetResponse, std::string> serve_asset(
    const AppContext& context, std::string_view request_path,
    const std::function<std::string()>& make_nonce = make_style_nonce);

}  // namespace quillon
