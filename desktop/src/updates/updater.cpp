/*
 * Builds an Updater from packaged settings plus caller overrides, and runs the three update steps
 * against injected HTTP and installer services. UpdaterBuilder collects the key, timeout,
 * endpoints and extra headers, and build() validates them into an Updater that keeps its own
 * copies. check() fills each endpoint template, asks for a release and compares it with the
 * running version; download() fetches the installer and returns its bytes only after the minisign
 * check; install() starts the installer and then calls end_process.
 */
#include "updater.h"

#include "common/json.h"
#include "updates/semver.h"

namespace quillon {
namespace {

bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Each byte outside the RFC 3986 unreserved set becomes %XX with upper-case hex: '+' is 0x2B, so c
// >> 4 gives '2' and c & 15 gives 'B', and "1.0.0+b" becomes "1.0.0%2Bb".
std::string percent_encode(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : value) {
    if (is_unreserved(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement is never searched again and a
  // value that contains the pattern cannot loop.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The template may carry its braces as written or percent-encoded in either hex case; each of the
// three spellings is replaced with the same encoded value.
void fill_placeholder(std::string& text, std::string_view name, std::string_view value) {
  const std::string encoded_value = percent_encode(value);
  const std::string name_text(name);
  replace_all(text, "{{" + name_text + "}}", encoded_value);
  replace_all(text, "%7B%7B" + name_text + "%7D%7D", encoded_value);
  replace_all(text, "%7b%7b" + name_text + "%7d%7d", encoded_value);
}

// RFC 9110 token characters.
bool is_token(std::string_view name) {
  // An empty name is refused, since a token needs at least one character.
  if (name.empty()) return false;
  for (unsigned char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

// Only CR, LF and NUL are refused; these are what would let a value end the header line or start
// another one.
bool is_field_value(std::string_view value) {
  for (unsigned char c : value) {
    if (c == '\r' || c == '\n' || c == '\0') return false;
  }
  return true;
}

// A missing key and a JSON null both count as absent; any other non-string type is an error rather
// than being converted.
std::expected<std::optional<std::string>, std::string> optional_text(const Json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::optional<std::string>();
  if (!found->is_string()) return std::unexpected(std::string("The release's \"") + key + "\" is not text.");
  return std::optional<std::string>(found->get<std::string>());
}

std::expected<std::string, std::string> required_text(const Json& object, const char* key) {
  auto value = optional_text(object, key);
  if (!value) return std::unexpected(value.error());
  // Absent or null is an error here; an empty string still passes.
  if (!*value) return std::unexpected(std::string("The release has no \"") + key + "\".");
  return std::move(**value);
}

std::string describe(const HttpFailure& failure) {
  switch (failure.stage) {
    case HttpFailureStage::start:
      return "The update request could not be prepared: " + failure.detail;
    case HttpFailureStage::before_head:
      return "The update server could not be reached: " + failure.detail;
    case HttpFailureStage::reading_body:
      return "The update server's answer was cut short: " + failure.detail;
    case HttpFailureStage::too_large:
      return "The update server's answer is too large.";
  }
  // Reached only for a stage value outside the enumerators handled above.
  return failure.detail;
}

}  // namespace

std::string fill_endpoint(std::string_view endpoint, std::string_view target, std::string_view arch,
                          std::string_view current_version) {
  std::string filled(endpoint);
  fill_placeholder(filled, "target", target);
  fill_placeholder(filled, "arch", arch);
  fill_placeholder(filled, "current_version", current_version);
  return filled;
}

std::expected<UpdateRelease, std::string> read_release(std::string_view body) {
  auto parsed = parse_json(body);
  if (!parsed) return std::unexpected("The update answer is not JSON: " + parsed.error());
  if (!parsed->is_object()) return std::unexpected("The update answer is not a JSON object.");
  UpdateRelease release;
  auto version = required_text(*parsed, "version");
  if (!version) return std::unexpected(version.error());
  // The version must parse as a semantic version, but the text is stored as the server wrote it;
  // check() parses it again and relies on this check.
  if (auto valid = parse_semantic_version(*version); !valid) return std::unexpected(valid.error());
  release.version = std::move(*version);
  auto notes = optional_text(*parsed, "notes");
  if (!notes) return std::unexpected(notes.error());
  release.notes = std::move(*notes);
  auto pub_date = optional_text(*parsed, "pub_date");
  if (!pub_date) return std::unexpected(pub_date.error());
  release.pub_date = std::move(*pub_date);
  auto url = required_text(*parsed, "url");
  if (!url) return std::unexpected(url.error());
  auto parsed_url = parse_url(*url);
  if (!parsed_url) return std::unexpected("The release's download address is not a URL.");
  release.download_url = std::move(*parsed_url);
  auto signature = required_text(*parsed, "signature");
  if (!signature) return std::unexpected(signature.error());
  // Kept as Base64 text; it is parsed only in download(), before any traffic.
  release.signature = std::move(*signature);
  return release;
}

std::vector<std::string> installer_arguments(std::string_view install_mode) {
  if (install_mode == "passive") return {"--passive"};
  if (install_mode == "quiet") return {"--quiet"};
  // "basicUi" and any other mode give no arguments; build() has already refused modes other than
  // the three known ones.
  return {};
}

std::expected<std::optional<UpdateRelease>, std::string> Updater::check() const {
  auto current = parse_semantic_version(platform_.current_version);
  // A running version that is not semantic fails before any request is sent.
  if (!current) return std::unexpected(current.error());
  std::string last_error = "No update endpoint is configured.";
  // Endpoints are tried in order: an unusable address, a transport failure or an unexpected status
  // moves on and is kept as last_error, while a 204, a release or an unreadable release body ends
  // the loop.
  for (const Url& endpoint : endpoints_) {
    HttpRequest request;
    request.url = fill_endpoint(endpoint.href(), platform_.target, platform_.arch, platform_.current_version);
    // The scheme is checked on the filled text because substitution changes the address actually
    // requested.
    if (auto filled = parse_url(request.url); !filled || (filled->scheme != "https" && !settings_.allow_insecure_transport)) {
      last_error = "The filled update endpoint is not a valid HTTPS address.";
      continue;
    }
    // Configured headers come first, then Accept; the body limit caps the release answer at
    // kMaxReleaseAnswerBytes.
    request.headers = headers_;
    request.headers.emplace_back("Accept", "application/json");
    request.time_limit = timeout_;
    request.body_limit = kMaxReleaseAnswerBytes;
    auto response = platform_.http->send(request);
    if (!response) {
      last_error = describe(response.error());
      continue;
    }
    if (response->status == 204) return std::optional<UpdateRelease>();
    if (response->status != 200) {
      last_error = "The update endpoint answered with status " + std::to_string(response->status) + ".";
      continue;
    }
    auto release = read_release(response->body);
    if (!release) return std::unexpected(release.error());
    auto offered = parse_semantic_version(release->version);
    // offered cannot hold an error, since read_release already parsed the same text. An offer that
    // is not newer is no release: running 1.0.0, an offered 1.0.0-rc.1 compares negative and
    // yields nullopt, and "1.0.0+b" compares equal.
    if (compare_versions(*offered, *current) <= 0) return std::optional<UpdateRelease>();
    return std::optional<UpdateRelease>(std::move(*release));
  }
  return std::unexpected(last_error);
}

std::expected<std::string, std::string> Updater::download(const UpdateRelease& release) const {
  if (release.download_url.scheme != "https" && !settings_.allow_insecure_transport) {
    return std::unexpected("Update downloads must use HTTPS.");
  }
  // The signature is read before the download so a malformed one costs no traffic.
  auto signature = parse_minisign_signature(release.signature);
  if (!signature) return std::unexpected(signature.error());
  HttpRequest request;
  request.url = release.download_url.href();
  request.headers = headers_;
  request.headers.emplace_back("Accept", "application/octet-stream");
  request.time_limit = timeout_;
  request.body_limit = kMaxInstallerBytes;
  auto response = platform_.http->send(request);
  if (!response) return std::unexpected(describe(response.error()));
  if (response->status != 200) {
    return std::unexpected("The download answered with status " + std::to_string(response->status) + ".");
  }
  // The whole body, up to kMaxInstallerBytes (512 MiB), is held in memory and verified in one
  // piece.
  auto comment = verify_minisign(key_, *signature, response->body);
  if (!comment) return std::unexpected(comment.error());
  if (settings_.require_signed_version) {
    // The version is taken from the trusted comment, which the global signature covers; the
    // comparison below is on exact text, so "1.2.0" and "1.2.0+b1" differ.
    auto version = signed_version(*comment);
    if (!version) return std::unexpected(version.error());
    // Without this an older signed release could be served again under a newer version number.
    if (*version != release.version) return std::unexpected("The release signature was made for another version.");
  }
  return std::move(response->body);
}

std::expected<void, std::string> Updater::install(std::string_view verified_bytes) const {
  auto started = platform_.installer->start(verified_bytes, installer_arguments(settings_.install_mode));
  if (!started) return started;
  // A null end_process is skipped, so the call returns success with the installer started and the
  // process still running.
  if (platform_.end_process) platform_.end_process();
  return {};
}

UpdaterBuilder::UpdaterBuilder(UpdaterSettings packaged, UpdaterPlatform platform)
    : settings_(std::move(packaged)), platform_(std::move(platform)) {}

// Overrides the packaged key; the text is parsed only in build().
UpdaterBuilder& UpdaterBuilder::pubkey(std::string key) {
  settings_.pubkey = std::move(key);
  return *this;
}

UpdaterBuilder& UpdaterBuilder::timeout(std::chrono::milliseconds timeout) {
  timeout_ = timeout;
  return *this;
}

// Every endpoint is checked before any is stored, so a refused list leaves the previous one in
// place. Once set, even an empty list replaces the packaged endpoints, and build() then fails.
std::expected<void, std::string> UpdaterBuilder::endpoints(std::vector<Url> endpoints) {
  for (const Url& endpoint : endpoints) {
    if (endpoint.scheme != "https" && !settings_.allow_insecure_transport) {
      return std::unexpected("The update endpoint must use HTTPS: " + endpoint.href());
    }
  }
  endpoints_ = std::move(endpoints);
  return {};
}

std::expected<void, std::string> UpdaterBuilder::header(std::string name, std::string value) {
  // Headers accumulate in call order; a repeated name is added again, not replaced.
  if (!is_token(name) || !is_field_value(value)) return std::unexpected("The update request header is not valid.");
  headers_.emplace_back(std::move(name), std::move(value));
  return {};
}

std::expected<Updater, std::string> UpdaterBuilder::build() const {
  if (!platform_.http || !platform_.installer) return std::unexpected("The updater has no network or installer service.");
  if (settings_.install_mode != "passive" && settings_.install_mode != "quiet" && settings_.install_mode != "basicUi") {
    return std::unexpected("The update install mode is not known.");
  }
  Updater updater;
  if (endpoints_) {
    updater.endpoints_ = *endpoints_;
  } else {
    for (const auto& text : settings_.endpoints) {
      auto url = parse_url(text);
      if (!url) return std::unexpected("The packaged update endpoint is not a URL.");
      if (url->scheme != "https" && !settings_.allow_insecure_transport) {
        return std::unexpected("The update endpoint must use HTTPS: " + url->href());
      }
      updater.endpoints_.push_back(std::move(*url));
    }
  }
  // Reached with an empty packaged list as well as with an explicitly set empty one.
  if (updater.endpoints_.empty()) return std::unexpected("No update endpoint is configured.");
  // The key is parsed once here, so check() and download() never meet a malformed key.
  auto key = parse_minisign_public_key(settings_.pubkey);
  if (!key) return std::unexpected(key.error());
  updater.key_ = *key;
  // The Updater receives copies, so later calls on the builder do not change it.
  updater.settings_ = settings_;
  updater.platform_ = platform_;
  updater.headers_ = headers_;
  updater.timeout_ = timeout_;
  return updater;
}

}  // namespace quillon
