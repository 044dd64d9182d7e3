/*
 * Dispatches the account_action command. run_account_action takes the account lock and maps the
 * action name to an Action. It runs that action's handler against the locked AccessStore, then
 * runs closing_step, which rewrites the remembered session for the actions that need it, and
 * builds the view. account_action turns the view into JSON text and catches any exception. The
 * sign-in handlers call the portal, adopt the returned account, merge its profile, recompute
 * needs_onboarding and save the settings file. The remembered-session write inside them is best
 * effort, and any handler error ends the action before the closing step.
 */
#include "account/account_actions.h"

#include <array>
#include <optional>

#include "account/business_actions.h"
#include "account/google_sign_in.h"
#include "account/portal_client.h"
#include "account/remembered_session.h"
#include "common/text.h"
#include "database/store.h"

namespace quillon {
namespace {

using Outcome = std::expected<std::string, std::string>;  // the action's message, or its failure

enum class Action {
  status,
  login,
  signup,
  google,
  logout,
  configure,
  local_login,
  set_local_password,
  complete_onboarding,
  update_company_details,
};

// Exact, case-sensitive match over the ten names. Anything else is an unknown action.
std::optional<Action> match_action(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, Action>, 10> kActions{{
      {"status", Action::status},
      {"login", Action::login},
      {"signup", Action::signup},
      {"google", Action::google},
      {"logout", Action::logout},
      {"configure", Action::configure},
      {"local_login", Action::local_login},
      {"set_local_password", Action::set_local_password},
      {"complete_onboarding", Action::complete_onboarding},
      {"update_company_details", Action::update_company_details},
  }};
  for (const auto& [known, action] : kActions) {
    if (known == name) return action;
  }
  return std::nullopt;
}

// The four sign-in style actions always remember. For the rest, a boolean rememberSession in the
// input decides, and a missing or non-boolean value means true. Of these, closing_step only reads
// the flag for local_login.
bool remember_flag(Action action, const Json& input) {
  switch (action) {
    case Action::login:
    case Action::signup:
    case Action::google:
    case Action::complete_onboarding: return true;
    default: break;
  }
  if (input.is_object()) {
    auto found = input.find("rememberSession");
    if (found != input.end() && found->is_boolean()) return found->get<bool>();
  }
  return true;
}

Outcome sign_in_with_password(AccessStore& state, std::string_view action, const Json& input, const AccountServices& services) {
  // Cleared before anything else, so even a failed password attempt ends this run's Google
  // verification, and with it can_reset_local_password.
  state.google_verified = false;
  if (!input.is_object()) return std::unexpected(std::string(kInvalidAccountDetails));
  // Trimmed copies are kept so they can override the portal's profile afterwards. The request
  // itself sends the input as given.
  const std::string business_name(trim_white_space(input_text(input, "businessName")));
  const std::string phone(trim_white_space(input_text(input, "phone")));
  const std::string country(trim_white_space(input_text(input, "country")));

  // rememberSession stays local. device carries this installation's id to the portal.
  Json body = input;
  body.erase("rememberSession");
  body["device"] = device_info(state.settings.installation_id);
  // action is login or signup here, giving /api/quillon/auth/login or /api/quillon/auth/signup.
  std::string path = "/api/quillon/auth/";
  path.append(action);
  auto reply = portal_request(state, services.http, path, body);
  if (!reply) return std::unexpected(reply.error());
  if (auto accepted = check_sign_in_reply(*reply); !accepted) return std::unexpected(accepted.error());
  if (auto adopted = apply_portal_account(state, reply->body); !adopted) return std::unexpected(adopted.error());
  Saved& saved = state.settings;
  merge_portal_profile(saved, reply->body);
  // Typed values override the portal's profile only when non-blank. A business name over 240 bytes
  // is ignored, not shortened.
  if (!business_name.empty() && business_name.size() <= 240) saved.business_name = business_name;
  if (!phone.empty()) saved.phone = phone;
  if (!country.empty()) saved.country = country;
  // A signed-in account needs onboarding until it has completed it once. For example, a first
  // sign-up with onboarding_complete false sets this flag and returns the review message.
  saved.needs_onboarding = !saved.onboarding_complete;
  // Settings are saved before the remembered session. A failed save here ends the action after the
  // user has already been adopted in memory.
  if (auto stored = save_account_settings(state); !stored) return std::unexpected(stored.error());
  (void)save_remembered_session(state, services.protector);  // the closing step writes it again and reports
  return saved.needs_onboarding ? std::string(kSignedInReviewDetails) : std::string();
}

Outcome sign_in_with_google(AccessStore& state, const AccountServices& services) {
  auto reply = google_sign_in(state, services.http, services.launcher, services.random, services.clock);
  if (!reply) return std::unexpected(reply.error());
  return adopt_google_reply(state, *reply, services.protector);
}

Outcome sign_out(AccessStore& state) {
  // The remembered session is cleared first. If that fails, nothing in memory changes. Saved
  // business details and the local account stay in place.
  if (auto cleared = clear_remembered_session(state.settings_path); !cleared) return std::unexpected(cleared.error());
  state.user.reset();
  state.google_verified = false;
  state.settings.needs_onboarding = false;
  if (auto stored = save_account_settings(state); !stored) return std::unexpected(stored.error());
  return std::string(kSignedOut);
}

Outcome configure(AccessStore& state, const Json& input) {
  auto config = read_config_value(input);
  if (!config) return std::unexpected(std::string(kInvalidConnectionSettings));
  if (auto valid = validate_connection_settings(*config); !valid) return std::unexpected(valid.error());
  // Only a change of portal address drops the remembered session and the current user. Other
  // setting changes keep the user signed in.
  if (config->portal_url != state.settings.config.portal_url) {
    if (auto cleared = clear_remembered_session(state.settings_path); !cleared) return std::unexpected(cleared.error());
    state.user.reset();
  }
  state.settings.config = std::move(*config);
  if (auto stored = save_account_settings(state); !stored) return std::unexpected(stored.error());
  return std::string(kConnectionSettingsSaved);
}

Outcome run(Action action, std::string_view name, AccessStore& state, Store& store, const Json& input, const AccountServices& services) {
  switch (action) {
    case Action::status: return std::string();
    case Action::login:
    case Action::signup: return sign_in_with_password(state, name, input, services);
    case Action::google: return sign_in_with_google(state, services);
    case Action::logout: return sign_out(state);
    case Action::configure: return configure(state, input);
    case Action::local_login: return local_login(state, input);
    case Action::set_local_password: return set_local_password(state, input, services.random);
    case Action::complete_onboarding: return complete_onboarding(state, store, input, services.protector);
    case Action::update_company_details: return update_company_details(state, store, input);
  }
  // Reached only for a value outside the enum, since the switch covers every Action.
  return std::unexpected(std::string(kUnknownAccountAction));
}

// Keeps the remembered session in line with the account state after a successful action.
std::expected<void, std::string> closing_step(Action action, bool remember, const AccessStore& state, SessionProtector& protector) {
  bool save = false;
  switch (action) {
    case Action::login:
    case Action::signup:
    case Action::google:
    case Action::complete_onboarding: save = true; break;
    // local_login writes the remembered session only when the caller asked to remember it.
    case Action::local_login: save = remember; break;
    case Action::update_company_details: {
      std::error_code ec;
      // update_company_details refreshes an existing remembered session but never creates one. An
      // error while checking for the file counts as no file.
      save = std::filesystem::exists(session_file_path(state.settings_path), ec);
      break;
    }
    default: break;
  }
  if (!save) return {};
  return save_remembered_session(state, protector);
}

}  // namespace


// Unlike the password path, this writes the remembered session before recomputing
// needs_onboarding, and it takes no business details from input.
std::expected<std::string, std::string> adopt_google_reply(AccessStore& state, const Json& reply_body, SessionProtector& protector) {
  if (auto adopted = apply_portal_account(state, reply_body); !adopted) return std::unexpected(adopted.error());
  state.google_verified = true;
  Saved& saved = state.settings;
  merge_portal_profile(saved, reply_body);
  (void)save_remembered_session(state, protector);  // the closing step writes it again and reports
  saved.needs_onboarding = !saved.onboarding_complete;
  if (auto stored = save_account_settings(state); !stored) return std::unexpected(stored.error());
  return saved.needs_onboarding ? std::string(kGoogleSignedInCompleteDetails) : std::string();
}

std::expected<AccountView, std::string> run_account_action(AccessLock& access, Store& store, std::string_view action,
                                                           const Json& input, const AccountServices& services) {
  auto guard = access.lock();
  // A lock that cannot be taken answers the service-unavailable message without running anything.
  if (!guard) return std::unexpected(std::string(kAccountServiceUnavailable));
  AccessStore& state = guard->get();
  auto matched = match_action(action);
  const bool remember = matched ? remember_flag(*matched, input) : true;
  if (!matched) return std::unexpected(std::string(kUnknownAccountAction));
  auto message = run(*matched, action, state, store, input, services);
  if (!message) return std::unexpected(message.error());
  // A closing-step failure fails the command even though the action's changes are already in
  // memory and saved.
  if (auto closed = closing_step(*matched, remember, state, services.protector); !closed) return std::unexpected(closed.error());
  return build_account_view(state, std::move(*message));
}

std::expected<std::string, std::string> account_action(AccessLock& access, Store& store, std::string_view action,
                                                       const Json& input, const AccountServices& services) noexcept {
  // Catches every exception, including ones raised while serializing, and reports one fixed
  // message, so nothing escapes the noexcept function.
  try {
    auto view = run_account_action(access, store, action, input, services);
    if (!view) return std::unexpected(view.error());
    return serialize_account_view(std::move(*view));
  } catch (...) {
    return std::unexpected(std::string(kAccountTaskIncomplete));
  }
}

}  // namespace quillon
