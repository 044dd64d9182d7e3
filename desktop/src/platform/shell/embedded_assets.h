// The web assets built into the executable, each stored as one brotli stream, with the shell's own
// injected script and window icon. Read-only data made at build time; never changed at run time.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace quillon {

struct EmbeddedAsset {
  std::string_view path;  // relative to the site root, without a leading "/": "assets/index.js"
  const char* data;       // the brotli stream
  std::size_t stored_size;
  std::size_t served_size;
};

struct EmbeddedAssetSet {
  std::span<const EmbeddedAsset> assets;  // sorted by path
  std::string_view injected_script;       // the shell's bridge script, as injected into each page
  std::string_view script_hash;           // its policy source: 'sha256-…'
  std::string_view icon_png;              // the window icon
};

// The table generated from the front end's build output.
const EmbeddedAssetSet& embedded_asset_set();

}  // namespace quillon
