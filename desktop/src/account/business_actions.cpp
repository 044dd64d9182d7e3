/*
 * Runs the account actions that need no portal, each on the locked AccessStore, answering a
 * message or a failure text. Input keys are read through input_text, trimmed and length-checked
 * before anything changes. Onboarding and company details then write state.settings, persist them
 * with save_account_settings, and only after that lock Store to create or rewrite the business row
 * in workspace_records. Local sign-in matches the email with ASCII-only case folding and checks
 * the password through verify_local_password; set_local_password hashes a new password with a
 * fresh salt. Store's lock lives only in an inner block, so it is released before the function
 * returns.
 */
#include "account/business_actions.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "account/account_view.h"
#include "account/local_password.h"
#include "account/remembered_session.h"
#include "common/base64.h"
#include "common/random.h"
#include "common/text.h"
#include "database/store.h"
#include "workspace/workspace_records.h"

namespace quillon {
namespace {

using Outcome = std::expected<std::string, std::string>;

// A missing or non-string key gives "", so an absent required field fails the same emptiness check
// as a blank one.
std::string trimmed(const Json& input, std::string_view key) { return std::string(trim_white_space(input_text(input, key))); }

// Builds a first business body from the saved settings; email is "" without a user, though
// complete_onboarding calls this only after its sign-in check.
Json business_record(const AccessStore& state) {
  Json record = new_business_body();
  record["name"] = state.settings.business_name;
  record["email"] = state.user ? state.user->email : std::string();
  record["phone"] = state.settings.phone;
  record["address"] = state.settings.address;
  record["business_type"] = state.settings.business_type;
  return record;
}

bool ascii_case_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string input_text(const Json& input, std::string_view key) {
  if (!input.is_object()) return {};
  auto found = input.find(key);
  if (found == input.end() || !found->is_string()) return {};
  return found->get<std::string>();
}

std::string lowercase_text(std::string_view text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The root locale gives the language-neutral mapping, so the result does not depend on the
  // system locale.
  unicode.toLower(icu::Locale::getRoot());
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

// find_row answers an optional row; an empty one means there is no business record, which callers
// treat as "start a new body", not as an error.
std::expected<std::optional<std::string>, DbError> read_business_body(Connection& connection) {
  auto row = connection.find_row("SELECT body FROM workspace_records WHERE id='business'");
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::optional<std::string>();
  auto body = (*row)->text(0);
  if (!body) return std::unexpected(body.error());
  return std::optional<std::string>(std::move(*body));
}

std::expected<bool, DbError> business_record_exists(Connection& connection) {
  // EXISTS yields exactly one row holding 0 or 1. This tests kind='business', whereas
  // read_business_body selects the row whose id is 'business'.
  auto row = connection.one_row("SELECT EXISTS(SELECT 1 FROM workspace_records WHERE kind='business')");
  if (!row) return std::unexpected(row.error());
  auto exists = row->int64(0);
  if (!exists) return std::unexpected(exists.error());
  return *exists != 0;
}

Json new_business_body() {
  Json body = Json::object();
  body["kind"] = "business";
  return body;
}

Outcome complete_onboarding(AccessStore& state, Store& store, const Json& input, SessionProtector& protector) {
  // Sign-in is checked before any input is read. Only the business name and type are required
  // here; the owner name is applied only when non-empty.
  if (!state.user) return std::unexpected(std::string(kSignInRequired));
  const std::string business_name = trimmed(input, "businessName");
  if (business_name.empty()) return std::unexpected(std::string(kBusinessNameRequired));
  const std::string owner_name = trimmed(input, "ownerName");
  const std::string phone = trimmed(input, "phone");
  // An absent or non-string country keeps "Sri Lanka", but a string that trims to "" replaces it
  // with "".
  std::string country = "Sri Lanka";
  if (input.is_object()) {
    auto found = input.find("country");
    if (found != input.end() && found->is_string()) country = std::string(trim_white_space(found->get_ref<const std::string&>()));
  }
  const std::string business_type = trimmed(input, "businessType");
  const std::string address = trimmed(input, "address");
  if (business_type.empty()) return std::unexpected(std::string(kSelectBusinessType));
  // Limits count bytes after trimming, not characters: 121 ASCII characters fail, and so do 41
  // three-byte characters (123 bytes).
  if (business_name.size() > 120 || phone.size() > 30 || country.size() > 80 || business_type.size() > 80 || address.size() > 1000) {
    return std::unexpected(std::string(kCheckProfileDetails));
  }

  // Settings change in memory first; if save_account_settings fails, the new values stay in memory
  // and its error is answered.
  Saved& saved = state.settings;
  saved.business_name = business_name;
  saved.phone = phone;
  saved.country = country;
  saved.address = address;
  // Stored in Unicode lower case, e.g. "Retail Shop" becomes "retail shop".
  saved.business_type = lowercase_text(business_type);
  saved.onboarding_complete = true;
  saved.needs_onboarding = false;
  if (!owner_name.empty()) state.user->name = owner_name;
  // Settings are saved before the database is touched, so a database failure below still leaves
  // onboarding recorded as complete.
  if (auto stored = save_account_settings(state); !stored) return std::unexpected(stored.error());

  {
    auto connection = store.lock();
    if (!connection) return std::unexpected(std::string(kDatabaseUnavailable));
    auto exists = business_record_exists(connection->get());
    if (!exists) return std::unexpected(sql_error_text(exists.error()));
    // An existing business record is left untouched; onboarding only creates one when none exists.
    if (!*exists) {
      auto written = save_workspace_record(connection->get(), business_record(state));
      if (!written) return std::unexpected(written.error());
    }
  }

  (void)save_remembered_session(state, protector);  // the closing step writes it again and reports
  return std::string();
}

Outcome update_company_details(AccessStore& state, Store& store, const Json& input) {
  if (auto signed_in = require_signed_in(state); !signed_in) return std::unexpected(signed_in.error());
  // Unlike onboarding, the owner name is required here and a blank or absent country is kept as ""
  // rather than defaulted.
  const std::string business_name = trimmed(input, "businessName");
  const std::string owner_name = trimmed(input, "ownerName");
  const std::string phone = trimmed(input, "phone");
  const std::string country = trimmed(input, "country");
  const std::string business_type = trimmed(input, "businessType");
  const std::string address = trimmed(input, "address");
  if (business_name.empty() || owner_name.empty() || business_type.empty()) return std::unexpected(std::string(kEnterCompanyDetails));
  if (business_name.size() > 120 || owner_name.size() > 120 || phone.size() > 30 || country.size() > 80 || business_type.size() > 80 ||
      address.size() > 1000) {
    return std::unexpected(std::string(kCheckCompanyDetails));
  }

  Saved& saved = state.settings;
  saved.business_name = business_name;
  saved.phone = phone;
  saved.country = country;
  saved.address = address;
  saved.business_type = lowercase_text(business_type);
  state.user->name = owner_name;
  // The offline account's copy is renamed too, because local_login copies local_user into
  // state.user.
  if (saved.local_user) saved.local_user->name = owner_name;
  if (auto stored = save_account_settings(state); !stored) return std::unexpected(stored.error());

  {
    auto connection = store.lock();
    if (!connection) return std::unexpected(std::string(kDatabaseUnavailable));
    // The stored body is merged into, so keys set elsewhere survive; only name, email, phone,
    // address and business_type are overwritten.
    auto stored_body = read_business_body(connection->get());
    if (!stored_body) return std::unexpected(sql_error_text(stored_body.error()));
    Json body = new_business_body();
    if (*stored_body) {
      // A body that does not parse, or (never written by the store) is not an object, starts afresh.
      auto parsed = parse_json(**stored_body);
      if (parsed && parsed->is_object()) body = std::move(*parsed);
    }
    body["name"] = saved.business_name;
    body["email"] = state.user->email;
    body["phone"] = saved.phone;
    body["address"] = saved.address;
    body["business_type"] = saved.business_type;
    auto written = save_workspace_record(connection->get(), body);
    if (!written) return std::unexpected(written.error());
  }
  return std::string(kCompanyDetailsSaved);
}

Outcome local_login(AccessStore& state, const Json& input) {
  // Needs no signed-in user, since this is how the offline account signs in. The email is trimmed;
  // the password is used exactly as given.
  const std::string email = trimmed(input, "email");
  const std::string password = input_text(input, "password");
  const Saved& saved = state.settings;
  if (!saved.local_user) return std::unexpected(std::string(kOfflineAccountDamaged));
  if (!ascii_case_equal(email, saved.local_user->email)) return std::unexpected(std::string(kLocalCredentialsIncorrect));
  auto verified = verify_local_password(saved, password);
  // A verifier error is answered as its own text; only a clean mismatch gets the shared
  // credentials message, the same one as a wrong email.
  if (!verified) return std::unexpected(verified.error());
  if (!*verified) return std::unexpected(std::string(kLocalCredentialsIncorrect));
  // Clears google_verified, so a later set_local_password from this session must supply the
  // current password.
  state.user = *saved.local_user;
  state.google_verified = false;
  return std::string(kLocalWorkspaceOpened);
}

Outcome set_local_password(AccessStore& state, const Json& input, Random& random) {
  if (auto signed_in = require_signed_in(state); !signed_in) return std::unexpected(signed_in.error());
  Saved& saved = state.settings;
  // An account whose local_user id starts with "local-" is refused here; any other signed-in
  // account may set or replace a password.
  if (saved.local_user && saved.local_user->id.starts_with("local-")) return std::unexpected(std::string(kAlreadyLocalPassword));
  const User account = *state.user;

  std::optional<std::string> new_password;
  if (input.is_object()) {
    auto found = input.find("newPassword");
    if (found != input.end() && found->is_string()) new_password = found->get<std::string>();
  }
  // Both the byte size (10 to 256) and count_characters (at least 10) must pass, so the 256 limit
  // is on bytes.
  if (!new_password || new_password->size() < 10 || new_password->size() > 256 || count_characters(*new_password) < 10) {
    return std::unexpected(std::string(kPasswordLength));
  }

  // The current password is asked for only when a hash already exists and the session is not
  // Google-verified; a Google-verified session may replace a forgotten one.
  if (saved.local_password_hash && !state.google_verified) {
    auto verified = verify_local_password(saved, input_text(input, "currentPassword"));
    if (!verified) return std::unexpected(verified.error());
    if (!*verified) return std::unexpected(std::string(kCurrentPasswordIncorrect));
  }

  // The salt text is decoded to bytes for hashing; local_salt stores the base64url form of those
  // same bytes.
  auto salt_text = new_password_salt(random);
  if (!salt_text) return std::unexpected(salt_text.error());
  auto salt = base64url_decode(*salt_text);
  if (!salt) return std::unexpected(std::string(kCannotCreateSalt));
  auto hash = hash_local_password(*new_password, *salt);
  if (!hash) return std::unexpected(hash.error());
  saved.local_salt = base64url_encode(*salt);
  saved.local_password_hash = std::move(*hash);
  // local_user becomes the account as it was at entry, letting it sign in later through
  // local_login.
  saved.local_user = account;
  if (auto stored = save_account_settings(state); !stored) return std::unexpected(stored.error());
  // Cleared only after a successful save, so one Google verification allows one replacement
  // without the current password.
  state.google_verified = false;
  return std::string(kLocalPasswordSaved);
}

}  // namespace quillon
