/*
 * Builds the account view the page sees from the locked AccessStore, writes it as compact JSON,
 * and holds the access checks that other commands use. The view's derived flags come from three
 * things: the signed-in user, the stored onboarding flag and this run's Google verification.
 * serialize_account_view writes the keys in a fixed order, using small helpers that place the
 * commas.
 */
#include "account/account_view.h"

#include "common/text.h"

namespace quillon {
namespace {

constexpr std::string_view kLocalIdPrefix = "local-";

// The comma rule relies on the buffer starting as "{". For the first key the size is 1, so no
// comma is written, and every later key finds text before it.
void write_key(std::string& out, std::string_view key) {
  if (out.size() > 1) out.push_back(',');
  append_json_string(out, key);
  out.push_back(':');
}

void write_text(std::string& out, std::string_view key, std::string_view value) {
  write_key(out, key);
  append_json_string(out, value);
}

void write_flag(std::string& out, std::string_view key, bool value) {
  write_key(out, key);
  out += value ? "true" : "false";
}

}  // namespace

std::expected<void, std::string> require_signed_in(const AccessStore& state) {
  if (!state.user) return std::unexpected(std::string(kSignInRequired));
  return {};
}

// Writing also requires finished onboarding, while reading needs only a signed-in user.
std::expected<void, std::string> require_write_access(const AccessStore& state) {
  if (!state.user) return std::unexpected(std::string(kSignInRequired));
  if (state.settings.needs_onboarding) return std::unexpected(std::string(kOnboardingRequired));
  return {};
}

// Offline only when the saved local user's id has the local- prefix and that same account is the
// signed-in one. A signed-in portal user alongside a saved local login still counts as online.
bool is_offline_account(const AccessStore& state) {
  const auto& local = state.settings.local_user;
  return local.has_value() && state.user.has_value() && local->id.starts_with(kLocalIdPrefix) &&
         state.user->id == local->id;
}

AccountView build_account_view(const AccessStore& state, std::string message) {
  const Saved& s = state.settings;
  const bool signed_in = state.user.has_value();
  AccountView view;
  view.config = s.config;
  view.installation_id = s.installation_id;
  view.user = state.user;
  // Stored flags are masked by signed_in, so a signed-out view never offers writing, asks for
  // onboarding or offers a password reset.
  view.can_write = signed_in && !s.needs_onboarding;
  view.message = std::move(message);
  view.business_name = s.business_name;
  view.phone = s.phone;
  view.country = s.country;
  view.business_type = s.business_type;
  view.address = s.address;
  view.needs_onboarding = signed_in && s.needs_onboarding;
  view.mode = is_offline_account(state) ? "offline" : "online";
  view.has_local_password = s.local_password_hash.has_value();
  view.can_reset_local_password = signed_in && state.google_verified;
  return view;
}

// Has no failure path in this code. Keys are written in camelCase in the order of the view's
// fields.
std::expected<std::string, std::string> serialize_account_view(AccountView view) {
  std::string out = "{";
  write_key(out, "config");
  serialize_config(view.config, out);
  write_text(out, "installationId", view.installation_id);
  write_key(out, "user");
  if (view.user) serialize_user(*view.user, out);
  else out += "null";
  write_flag(out, "canWrite", view.can_write);
  write_text(out, "message", view.message);
  write_text(out, "businessName", view.business_name);
  write_text(out, "phone", view.phone);
  write_text(out, "country", view.country);
  write_text(out, "businessType", view.business_type);
  write_text(out, "address", view.address);
  write_flag(out, "needsOnboarding", view.needs_onboarding);
  write_text(out, "mode", view.mode);
  write_flag(out, "hasLocalPassword", view.has_local_password);
  write_flag(out, "canResetLocalPassword", view.can_reset_local_password);
  out.push_back('}');
  return out;
}

// Checks run under the lock in this order: signed in, valid connection settings, then a non-blank
// update key. The config is returned by value, so the copy outlives the lock.
std::expected<Config, std::string> updater_connection_settings(AccessLock& access) {
  auto state = access.lock();
  if (!state) return std::unexpected(std::string(kAccountServiceUnavailable));
  if (auto signed_in = require_signed_in(**state); !signed_in) return std::unexpected(signed_in.error());
  const Config& config = (*state)->settings.config;
  if (auto valid = validate_connection_settings(config); !valid) return std::unexpected(valid.error());
  if (trim_white_space(config.update_public_key).empty()) return std::unexpected(std::string(kUpdateKeyRequired));
  return config;
}

}  // namespace quillon
