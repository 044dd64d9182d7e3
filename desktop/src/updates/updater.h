// The updater component: configured per use from the packaged settings, it checks one endpoint for a
// newer release, downloads it and hands the bytes back only when their minisign signature verifies,
// then starts the installer and ends the process. Never runs or keeps bytes that failed verification.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/url.h"
#include "common/http_client.h"
#include "updates/installer_starter.h"
#include "updates/minisign.h"

namespace quillon {

// The packaged settings of the component, keys as the packaged configuration writes them.
struct UpdaterSettings {
  std::vector<std::string> endpoints;  // "endpoints": templates with {{target}}, {{arch}}, {{current_version}}
  std::string pubkey;                  // "pubkey": Base64 of a minisign public-key file
  bool require_signed_version = true;  // "requireSignedVersion"
  std::string install_mode = "passive";  // "windows.installMode": "basicUi", "quiet" or "passive"
  bool allow_insecure_transport = false;  // never set by the program
};

// What the component reaches outside itself.
struct UpdaterPlatform {
  std::shared_ptr<HttpClient> http;
  std::shared_ptr<InstallerStarter> installer;
  // Called once the installer has started; the program's own ends the process with status 0.
  std::function<void()> end_process;
  std::string target = "linux";
  std::string arch = "x86_64";
  std::string current_version;
};

inline constexpr std::size_t kMaxReleaseAnswerBytes = 1'000'000;
inline constexpr std::size_t kMaxInstallerBytes = 512u * 1024u * 1024u;

struct UpdateRelease {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  Url download_url;
  std::string signature;  // Base64 of the minisign signature file
};

// The endpoint with its placeholders filled, each recognised as written and percent-encoded;
// the values are percent-encoded where a path needs it.
std::string fill_endpoint(std::string_view endpoint, std::string_view target, std::string_view arch,
                          std::string_view current_version);

// Reads a 200 answer of the endpoint: {"version", "notes", "pub_date", "url", "signature"}.
std::expected<UpdateRelease, std::string> read_release(std::string_view body);

// The installer's arguments for an install mode ("passive" gives "--passive").
std::vector<std::string> installer_arguments(std::string_view install_mode);

class Updater {
 public:
  // No release (nullopt) for a 204 answer or a release that is not newer than the running version.
  std::expected<std::optional<UpdateRelease>, std::string> check() const;
  // The installer's bytes, only after the signature verified (and named the release's version when
  // the settings require it).
  std::expected<std::string, std::string> download(const UpdateRelease& release) const;
  // Starts the installer; once it runs, end_process is called. Returns only when that returns.
  std::expected<void, std::string> install(std::string_view verified_bytes) const;

 private:
  friend class UpdaterBuilder;
  Updater() = default;

  UpdaterSettings settings_;
  UpdaterPlatform platform_;
  MinisignPublicKey key_;
  std::vector<Url> endpoints_;
  HttpHeaders headers_;
  std::chrono::milliseconds timeout_{30'000};
};

class UpdaterBuilder {
 public:
  UpdaterBuilder(UpdaterSettings packaged, UpdaterPlatform platform);

  UpdaterBuilder& pubkey(std::string key);
  UpdaterBuilder& timeout(std::chrono::milliseconds timeout);
  // Replaces the endpoint list; refuses any endpoint that is not https.
  std::expected<void, std::string> endpoints(std::vector<Url> endpoints);
  // One more request header for the check and the download; the name must be an HTTP token and the
  // value free of line breaks.
  std::expected<void, std::string> header(std::string name, std::string value);
  std::expected<Updater, std::string> build() const;

 private:
  UpdaterSettings settings_;
  UpdaterPlatform platform_;
  std::optional<std::vector<Url>> endpoints_;
  HttpHeaders headers_;
  std::chrono::milliseconds timeout_{30'000};
};

}  // namespace quillon
