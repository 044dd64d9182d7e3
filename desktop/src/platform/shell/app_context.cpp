/*
 * Builds the fixed application context and the pages' content-security policy. generate_context
 * fills in the identity, the two window definitions, the base policy and the updater defaults from
 * compile-time constants. page_content_security_policy later widens that base for each served page
 * through add_policy_source, which edits one directive in place.
 */
#include "app_context.h"

#include "account/config.h"


namespace quillon {

std::string base_content_security_policy() {
  return "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
         "img-src 'self' data: https://*.googleusercontent.com; "
         "connect-src ipc: http://ipc.localhost https://" +
         std::string(kPortalHost) + "; object-src 'none'; base-uri 'self'";
}

// Finds the directive only at the policy's start or after "; ", and the name keeps its trailing
// space, so "script-src" never matches "script-src-elem". Example: in "default-src 'self';
// script-src 'self'; …" the match lands on the ';' and moves two bytes on to the name. The end is
// the next ';', and the source goes in just before it, giving "script-src 'self' 'sha256-…';". A
// directive that is missing is appended at the end.
std::string add_policy_source(std::string policy, std::string_view directive, std::string_view source) {
  const std::string name = std::string(directive) + " ";
  size_t at = policy.starts_with(name) ? 0 : policy.find("; " + name);
  if (at == std::string::npos) return policy + "; " + name + std::string(source);
  if (at != 0) at += 2;
  size_t end = policy.find(';', at);
  if (end == std::string::npos) end = policy.size();
  policy.insert(end, " " + std::string(source));
  return policy;
}

std::string page_content_security_policy(std::string_view base, std::string_view script_hash,
                                         std::optional<std::string_view> style_nonce) {
  std::string policy(base);
  // An empty hash adds nothing, so script-src keeps only the base policy's sources.
  if (!script_hash.empty()) policy = add_policy_source(std::move(policy), "script-src", script_hash);
  // The nonce goes in as the quoted 'nonce-…' source. Browsers that honour nonces then ignore the
  // base policy's 'unsafe-inline' for styles on that page.
  if (style_nonce) policy = add_policy_source(std::move(policy), "style-src", "'nonce-" + std::string(*style_nonce) + "'");
  return policy;
}

AppContext generate_context(const EmbeddedAssetSet& assets) {
  AppContext context;
  context.product_name = kProductName;
  context.version = kAppVersion;
  context.identifier = kAppIdentifier;

  WindowConfig main_window;
  main_window.label = "main";
  main_window.page = "index.html";
  main_window.title = "Corvane Quillon";
  main_window.width = 1440;
  main_window.height = 960;
  main_window.min_width = 1000;
  main_window.min_height = 720;
  // The main window starts hidden, so at start only the splash, listed second, is on screen.
  main_window.visible = false;

  WindowConfig splash;
  splash.label = "splash";
  splash.page = "splash.html";
  splash.title = "Starting Corvane Quillon";
  splash.width = 720;
  splash.height = 440;
  splash.center = true;
  splash.resizable = false;
  splash.skip_taskbar = true;

  context.windows = {main_window, splash};
  context.content_security_policy = base_content_security_policy();
  context.updater = {
      {"endpoints",
       {"https://" + std::string(kPortalHost) +
        "/api/software/updates/invoicing/stable/{{target}}/{{arch}}/{{current_version}}"}},
      // The signing key in force is the one in the connection settings; the check replaces this.
      {"pubkey", std::string(kDefaultUpdatePublicKey)},
      {"requireSignedVersion", true},
      {"windows", {{"installMode", "passive"}}},
  };
  context.permissions = nlohmann::json::object();
  // Only the address is kept, so the asset set must stay alive as long as the context.
  context.assets = &assets;
  return context;
}

}  // namespace quillon
