// Private folders and whole-file replacement for everything the program keeps in its data folder.
// Must never leave a target file half-written, and never create a file or folder others can read.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace quillon {

inline constexpr unsigned kPrivateFileMode = 0600;
inline constexpr unsigned kPrivateFolderMode = 0700;

// Which step of a replacing save failed: the target is untouched after kCreate and kWrite; after
// kReplace it still holds its previous content unless only the final folder flush failed.
enum class SaveStage { kCreate, kWrite, kReplace };

struct SaveFailure {
  SaveStage stage;
  std::string detail;  // the system's own error text, for diagnostics only
};

// Removes whatever stands at `temp_path` (a link there is removed, never followed), creates it new and
// exclusive (mode 0600), writes all of `bytes`, flushes it to the disk, renames it over `target`, then
// flushes the folder so the rename itself is durable. The temporary file is not removed after a
// failure; the next save replaces it.
std::expected<void, SaveFailure> replace_file_atomically(const std::filesystem::path& target,
                                                         const std::filesystem::path& temp_path,
                                                         std::string_view bytes);

// The same, with the temporary file named after the target plus ".tmp".
std::expected<void, SaveFailure> save_file_atomically(const std::filesystem::path& target, std::string_view bytes);

// Creates `folder` and any missing parents, each new one with mode 0700. An existing folder is kept as
// it is. Answers the system's error text when a part cannot be created or is not a folder.
std::expected<void, std::string> create_private_folders(const std::filesystem::path& folder);

// Makes `folder` and everything below it private, whoever created them: folders 0700, files 0600.
// Links are neither followed nor changed. Entries that cannot be changed are left as they are.
void make_private_tree(const std::filesystem::path& folder);

// Creates an empty file with mode 0600 when nothing stands at `path`; anything already there is left
// alone. Databases are made private this way before SQLite first opens them (it would create 0644).
void create_private_file(const std::filesystem::path& path);

// Whether a symbolic link stands at `path` itself; where it leads is not looked at.
bool is_link(const std::filesystem::path& path);

// The stop message for a link found where the program keeps a file or folder of its own: "The {kind}
// {name} in the data folder is a link, which Corvane Quillon does not follow." (kind "file" or "folder").
std::string link_refused_message(std::string_view kind, const std::filesystem::path& path);

// Reads a whole regular file. Answers the system's error text (a folder answers "Is a directory").
std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace quillon
