// The remembered session: the signed-in user, the installation id and the portal address, sealed by
// the SessionProtector in "account-settings.session.sqlite" so the next start can sign in again.
// Never stores the session unsealed, and never restores it for another installation, portal or owner.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "account/access_store.h"
#include "account/user.h"

namespace quillon {

class SessionProtector;

inline constexpr std::string_view kCannotClearSession = "Could not clear the remembered session.";

// The session file that belongs to a settings file.
std::filesystem::path session_file_path(const std::filesystem::path& settings_path);

// Seals [user or null, installation id, portal address] and writes it as row 1. Answers the
// protection failure, or SQLite's own text.
std::expected<void, std::string> save_remembered_session(const AccessStore& access, SessionProtector& protector);

// Deletes the session file; a missing file counts as done.
std::expected<void, std::string> clear_remembered_session(const std::filesystem::path& settings_path);

// At start-up: signs in the stored user when everything still matches; otherwise changes nothing
// and says nothing.
void restore_remembered_session(AccessStore& access, SessionProtector& protector);

// The load's hook, bound to a protector that outlives the load.
RestoreSession remembered_session_restorer(SessionProtector& protector);

struct SessionTuple {
  User user;
  std::string installation_id;
  std::string portal_url;
};

// Reads the unsealed bytes: a JSON array of exactly a user, a text and a text.
std::expected<SessionTuple, std::string> read_session_tuple(std::string_view bytes);

}  // namespace quillon
