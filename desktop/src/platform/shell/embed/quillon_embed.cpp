// Build-time generator: turns the front end's build output into the executable's asset table.
// Every file under the input folder is stored as one brotli stream; the shell's injected script
// and the window icon are stored as they are. Never run at program run time.
//
// quillon-embed --dist DIR --script FILE --icon FILE --out-cpp FILE --out-bin FILE

#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Reads a whole file as raw bytes. A file that cannot be opened throws, and main reports it with
// exit status 1.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Chooses brotli's text mode for these suffixes. The mode only tunes compression, and the suffix
// test is case-sensitive.
bool is_text(const std::string& path) {
  for (const char* ext : {".html", ".js", ".mjs", ".css", ".svg", ".json", ".txt", ".map", ".webmanifest"}) {
    if (path.ends_with(ext)) return true;
  }
  return false;
}

std::string compress(const std::string& input, bool text) {
  // The buffer is the encoder's worst-case size plus a margin, so compression at maximum quality
  // has room. Any failure throws.
  std::vector<uint8_t> out(BrotliEncoderMaxCompressedSize(input.size()) + 64);
  size_t out_size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW,
                             text ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC, input.size(),
                             reinterpret_cast<const uint8_t*>(input.data()), &out_size, out.data())) {
    throw std::runtime_error("brotli compression failed");
  }
  return std::string(reinterpret_cast<const char*>(out.data()), out_size);
}

// The 32-byte digest encodes to 44 base64 characters, which the zeroed 64-byte buffer holds with
// its terminator.
std::string sha256_base64(const std::string& text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  unsigned char encoded[64] = {};
  EVP_EncodeBlock(encoded, digest, SHA256_DIGEST_LENGTH);
  return reinterpret_cast<const char*>(encoded);
}

// Escapes only double quotes and backslashes when writing the text as a C++ string literal.
std::string cpp_string(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Leaves an identical file untouched, keeping its modification time so build tools that compare
// times rebuild nothing.
void write_if_changed(const fs::path& path, const std::string& content) {
  std::error_code ignored;
  if (fs::exists(path, ignored) && read_file(path) == content) return;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  try {
    std::map<std::string, std::string> args;
    // Arguments are read as "--key value" pairs. A trailing unpaired word is ignored, and a
    // repeated key keeps its last value.
    for (int i = 1; i + 1 < argc; i += 2) args[argv[i]] = argv[i + 1];
    for (const char* key : {"--dist", "--script", "--icon", "--out-cpp", "--out-bin"}) {
      if (!args.contains(key)) throw std::runtime_error(std::string("missing ") + key);
    }
    const fs::path dist = args["--dist"];

    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(dist)) {
      if (!entry.is_regular_file()) continue;
      // generic_string gives forward-slash paths such as "assets/index.js", the form the shell
      // looks up.
      paths.push_back(fs::relative(entry.path(), dist).generic_string());
    }
    // Byte-order sorting is what lets the shell's binary search find each path.
    std::sort(paths.begin(), paths.end());
    // The shell falls back to "index.html" for every unknown path, so the folder must hold one.
    if (std::find(paths.begin(), paths.end(), "index.html") == paths.end()) {
      throw std::runtime_error(dist.string() + " holds no index.html");
    }

    std::string blob;
    std::ostringstream table;
    size_t stored_total = 0, served_total = 0;
    for (const auto& path : paths) {
      const std::string plain = read_file(dist / path);
      const std::string packed = compress(plain, is_text(path));
      // Each row holds the path, the stream's offset into the blob, its stored size and its plain
      // size. The offset is taken before the stream is appended.
      table << "    {" << cpp_string(path) << ", kBlob + " << blob.size() << ", " << packed.size() << ", "
            << plain.size() << "},\n";
      blob += packed;
      stored_total += packed.size();
      served_total += plain.size();
    }
    // The script is stored unchanged, so the sha256 written below is computed over exactly the
    // bytes injected into each page.
    const std::string script = read_file(args["--script"]);
    const size_t script_at = blob.size();
    blob += script;
    const std::string icon = read_file(args["--icon"]);
    const size_t icon_at = blob.size();
    blob += icon;

    // An absolute path lets the .incbin directive find the blob in whatever directory the
    // assembler runs.
    const fs::path bin = fs::absolute(args["--out-bin"]);
    write_if_changed(bin, blob);

    std::ostringstream cpp;
    // The generated source pulls the blob into a read-only section with .incbin. Each table row,
    // and the script and icon views, point into it by offset.
    cpp << "// Generated at build time from the front end's build output; not edited by hand.\n"
        << "#include \"embedded_assets.h\"\n\n"
        << "asm(\".section .rodata.quillon_assets,\\\"a\\\"\\n\"\n"
        << "    \".balign 16\\n\"\n"
        << "    \".global quillon_embedded_blob\\n\"\n"
        << "    \"quillon_embedded_blob:\\n\"\n"
        << "    \".incbin \\\"" << bin.string() << "\\\"\\n\"\n"
        << "    \".byte 0\\n\"\n"
        << "    \".previous\\n\");\n\n"
        << "extern \"C\" const char quillon_embedded_blob[];\n\n"
        << "namespace quillon {\nnamespace {\n"
        << "const char* const kBlob = quillon_embedded_blob;\n"
        << "const EmbeddedAsset kAssets[] = {\n" << table.str() << "};\n"
        << "}  // namespace\n\n"
        << "const EmbeddedAssetSet& embedded_asset_set() {\n"
        << "  static const EmbeddedAssetSet set{\n"
        << "      std::span<const EmbeddedAsset>(kAssets),\n"
        << "      std::string_view(kBlob + " << script_at << ", " << script.size() << "),\n"
        << "      " << cpp_string("'sha256-" + sha256_base64(script) + "'") << ",\n"
        << "      std::string_view(kBlob + " << icon_at << ", " << icon.size() << "),\n"
        << "  };\n  return set;\n}\n\n}  // namespace quillon\n";
    write_if_changed(args["--out-cpp"], cpp.str());
    std::cout << "quillon-embed: " << paths.size() << " assets, " << stored_total << " bytes stored for "
              << served_total << " served\n";
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "quillon-embed: " << error.what() << "\n";
    return 1;
  }
}
