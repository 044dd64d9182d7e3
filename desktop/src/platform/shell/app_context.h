// The packaged application configuration: identity, the two windows, the pages' content-security
// policy, the updater defaults and the embedded assets. Literal values only; never read at run time.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "embedded_assets.h"

namespace quillon {

inline constexpr std::string_view kProductName = "Corvane Quillon";
inline constexpr std::string_view kAppVersion = "1.0.0";
inline constexpr std::string_view kAppIdentifier = "com.corvane.quillon";
// The origin the pages are served from; fixed forever because local storage belongs to it.
inline constexpr std::string_view kPageScheme = "quillon";
inline constexpr std::string_view kPageOrigin = "quillon://localhost";
// Written by the front end into the splash page's style element; replaced per request by a nonce.
inline constexpr std::string_view kStyleNoncePlaceholder = "__QUILLON_STYLE_NONCE__";
// The maker's portal host (that of the default portal address): allowed in the pages' policy and
// used by the default update endpoint.
inline constexpr std::string_view kPortalHost = "portal.quillonapp.example";

struct WindowConfig {
  std::string label;
  std::string page;  // asset path, e.g. "index.html"
  std::string title;
  int width = 0;
  int height = 0;
  std::optional<int> min_width, min_height;
  bool center = false;
  bool visible = true;
  bool decorations = false;
  bool resizable = true;
  bool skip_taskbar = false;
  bool focus = true;
  bool drag_drop = true;
};

struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;  // created in this order when the event loop starts
  std::string content_security_policy;
  nlohmann::json updater;      // the updater component's default settings
  nlohmann::json permissions;  // the shell's own command sets: granted to no page
  const EmbeddedAssetSet* assets = nullptr;
};

// The policy every packaged page is served with, before the shell's additions.
std::string base_content_security_policy();

// Appends `source` to the sources of `directive`, keeping the directive's place (or adds the
// directive at the end).
std::string add_policy_source(std::string policy, std::string_view directive, std::string_view source);

// The policy for one served page: the base policy plus the injected script's hash in script-src
// and, when given, a style nonce in style-src.
std::string page_content_security_policy(std::string_view base, std::string_view script_hash,
                                         std::optional<std::string_view> style_nonce);

AppContext generate_context(const EmbeddedAssetSet& assets);

}  // namespace quillon
