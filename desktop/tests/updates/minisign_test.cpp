/*
 * Tests the minisign reader and verifier against signatures from a test signer and from the
 * minisign command-line tool. The local verify helper chains the key parser, the signature parser
 * and the verifier, so each test sees one expected value: the trusted comment on success, or the
 * first error message. The cases cover both signing algorithms and a mismatched key, key id, data
 * or trusted comment. They also cover malformed signature and key files, tolerant key text, the
 * built-in default key, and reading a single version token from a trusted comment.
 */
#include "updates/minisign.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "account/config.h"
#include "common/base64.h"
#include "temp_dir.h"
#include "test_signer.h"

namespace quillon {
namespace {

using testing::TempDir;
using testing::TestSigner;

// Parses the key first, then the signature, and only then verifies. A bad key therefore reports
// its own error even when the signature is also bad. On success the answer is the trusted comment
// text.
std::expected<std::string, std::string> verify(const std::string& key_base64, const std::string& signature_base64,
                                               std::string_view data) {
  auto key = parse_minisign_public_key(key_base64);
  if (!key) return std::unexpected(key.error());
  auto signature = parse_minisign_signature(signature_base64);
  if (!signature) return std::unexpected(signature.error());
  return verify_minisign(*key, *signature, data);
}

// Replaces the trusted comment line of a signature file but keeps its global signature.
std::string edit_trusted_comment(const std::string& signature_base64, std::string_view new_comment) {
  std::string file = *base64_decode(signature_base64);
  // The search text is a newline plus "trusted comment: ", which is 18 characters, so start lands
  // on the first character of the comment. Only the text up to the next newline is replaced, so
  // the global signature line after it still signs the old comment.
  auto start = file.find("\ntrusted comment: ") + 18;
  auto end = file.find('\n', start);
  file.replace(start, end - start, new_comment);
  return base64_encode(file);
}

// Both the prehashed and the non-prehashed signature forms must verify the same bytes and return
// the trusted comment unchanged.
TEST(Minisign, GoodSignaturesOfBothAlgorithmsVerifyAndAnswerTheTrustedComment) {
  TestSigner signer;
  for (bool prehashed : {true, false}) {
    auto comment = verify(signer.public_key_base64(), signer.sign_base64("installer bytes", "version:2.0.0", prehashed),
                          "installer bytes");
    ASSERT_TRUE(comment.has_value()) << comment.error();
    EXPECT_EQ(*comment, "version:2.0.0");
  }
}

TEST(Minisign, RefusesEveryKindOfMismatch) {
  TestSigner signer;
  TestSigner stranger;
  TestSigner forger;  // its own key, but it claims the trusted key's id
  // The forger signs with its own secret key but stamps the trusted key's id. The id check
  // therefore passes, and only the signature check can refuse it. That is why its expected message
  // is the download mismatch and not "another key".
  forger.set_key_id(signer.key_id());
  const std::string data = "installer bytes";
  const std::string good = signer.sign_base64(data, "version:2.0.0");
  struct Case {
    const char* name;
    std::string signature;
    std::string data;
    std::string error;
  };
  // Each kind of mismatch has its own message. A key id that differs reads "another key", a
  // signature that fails over the data reads as a download mismatch, and a changed comment reads
  // as altered. The comment has its own message because the global signature covers it apart from
  // the data.
  const Case cases[] = {
      {"tampered data", good, "installer bytez", "The release signature does not match the download."},
      {"legacy, tampered data", signer.sign_base64(data, "version:2.0.0", false), "Installer bytes",
       "The release signature does not match the download."},
      {"another key", stranger.sign_base64(data, "version:2.0.0"), data, "The release was signed with another key."},
      {"forged key id", forger.sign_base64(data, "version:2.0.0"), data,
       "The release signature does not match the download."},
      {"edited trusted comment", edit_trusted_comment(good, "version:9.9.9"), data,
       "The trusted comment of the release signature was altered."},
  };
  for (const auto& c : cases) {
    auto result = verify(signer.public_key_base64(), c.signature, c.data);
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error(), c.error) << c.name;
  }
}

TEST(Minisign, MalformedFilesAreRefused) {
  TestSigner signer;
  const std::string good_file = *base64_decode(signer.sign_base64("x", "c"));
  auto without_line = [&](int index) {
    std::istringstream in(good_file);
    std::string line, out;
    for (int i = 0; std::getline(in, line); ++i) {
      if (i != index) out += line + "\n";
    }
    return base64_encode(out);
  };
  // The last entry keeps every line of the layout, so its refusal has to come from the content of
  // its lines rather than from a missing line.
  for (const std::string& bad : {std::string(""), std::string("not base64!"), without_line(0), without_line(2),
                                 without_line(3), base64_encode("untrusted comment: x\nRWQ=\ntrusted comment: c\nAA==\n")}) {
    EXPECT_FALSE(parse_minisign_signature(bad).has_value()) << bad;
  }
  const std::string key_file = signer.public_key_file();
  // Key text is refused when it is empty or blank, when it lacks its comment line so the key line
  // comes first, or when its key line carries only 10 bytes. All of these give the same message.
  for (const std::string& bad : {std::string(""), std::string("   "), base64_encode(key_file.substr(key_file.find('\n') + 1)),
                                 base64_encode("untrusted comment: k\n" + base64_encode("Ed12345678") + "\n")}) {
    EXPECT_EQ(parse_minisign_public_key(bad).error(), "The update public key is not a valid minisign public key.");
  }
}

TEST(Minisign, KeyTextToleratesSurroundingWhiteSpaceAndMissingPadding) {
  TestSigner signer;
  std::string key = signer.public_key_base64();
  // Leading spaces and a trailing newline around the base64 key text are accepted.
  EXPECT_TRUE(parse_minisign_public_key("  " + key + "\n").has_value());
  while (!key.empty() && key.back() == '=') key.pop_back();
  EXPECT_TRUE(parse_minisign_public_key(key).has_value());
}

TEST(Minisign, TheBuiltInDefaultKeyIsAMinisignKey) {
  // The compiled-in default update key must parse, so a build cannot carry an unusable default.
  EXPECT_TRUE(parse_minisign_public_key(kDefaultUpdatePublicKey).has_value());
}

// A version is taken only from a token that starts exactly with "version:", has a non-empty value
// and appears once. A tab separates tokens like a space does. "myversion:" does not match, and two
// version tokens are refused even though both are well formed.
TEST(Minisign, SignedVersionReadsExactlyOneVersionToken) {
  struct Case {
    const char* comment;
    const char* version;  // null: refused
  };
  const Case cases[] = {
      {"version:1.2.3", "1.2.3"},
      {"timestamp:1700000000\tfile:app.run version:1.2.3-beta.1", "1.2.3-beta.1"},
      {"timestamp:1700000000 file:app.run", nullptr},
      {"version:", nullptr},
      {"version:1.2.3 version:1.2.4", nullptr},
      {"myversion:1.2.3", nullptr},
  };
  for (const auto& c : cases) {
    auto version = signed_version(c.comment);
    if (c.version == nullptr) {
      EXPECT_FALSE(version.has_value()) << c.comment;
    } else {
      ASSERT_TRUE(version.has_value()) << c.comment;
      EXPECT_EQ(*version, c.version);
    }
  }
}

// The publisher's tool: a key pair and a signature made by Debian's minisign verify here.
TEST(Minisign, SignaturesOfTheMinisignToolVerify) {
  TempDir dir;
  const auto pub = dir / "release.pub";
  const auto sec = dir / "release.key";
  const auto file = dir / "installer.run";
  std::ofstream(file) << "#!/bin/sh\necho installed\n";
  // -G creates a key pair, and -W leaves it without a password, so the tool asks for no input. Its
  // output is discarded; only the exit status is checked.
  const std::string generate = "minisign -G -W -p '" + pub.string() + "' -s '" + sec.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(generate.c_str()), 0);
  const std::string sign = "minisign -S -s '" + sec.string() + "' -m '" + file.string() +
                           "' -t 'version:3.1.0 file:installer.run' >/dev/null 2>&1";
  ASSERT_EQ(std::system(sign.c_str()), 0);
  // Reads each file in binary, so the key, signature and installer bytes reach the verifier
  // unchanged.
  auto read = [](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  auto comment = verify(base64_encode(read(pub)), base64_encode(read(dir / "installer.run.minisig")), read(file));
  ASSERT_TRUE(comment.has_value()) << comment.error();
  // The text given with -t comes back verbatim as the trusted comment, so its version token reads
  // "3.1.0".
  EXPECT_EQ(*signed_version(*comment), "3.1.0");
  // The same tool signature must refuse other data.
  EXPECT_FALSE(verify(base64_encode(read(pub)), base64_encode(read(dir / "installer.run.minisig")), "other").has_value());
}

}  // namespace
}  // namespace quillon
