// quillon-store DB_FILE [--today YYYY-MM-DD]: the business records store alone, driven by JSON lines on
// standard input (development and test tool; no sign-in gate).
#include "json_lines.h"

#include "common/text.h"
#include "database/field_checks.h"
#include "database/mutation.h"
#include "database/mutation_engine.h"
#include "database/snapshot.h"
#include "database/store.h"
#include "database/workspace_database.h"
#include "workspace/quote_conversion.h"
#include "workspace/workspace_records.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

namespace {

using quillon::Json;
using quillon::JsonLinesAnswer;

// Exit status 2 marks a bad command line, apart from 1 for a database that cannot be opened or set
// up.
int usage() {
  std::cerr << "usage: quillon-store DB_FILE [--today YYYY-MM-DD]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit (ulimit -f) makes the write fail with an error answer instead of ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
  std::string path;
  std::string today;
  // Only one path is taken: a second bare argument, any other argument starting with "--", or
  // "--today" as the last argument with no value all end in usage.
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--today" && i + 1 < argc) {
      today = argv[++i];
    } else if (path.empty() && !arg.starts_with("--")) {
      path = arg;
    } else {
      return usage();
    }
  }
  // An empty today means the system clock is used below; a given one must pass is_valid_date
  // first.
  if (path.empty() || (!today.empty() && !quillon::is_valid_date(today))) {
    return usage();
  }

  // A file is opened as the program opens its database: a new one is created private (SQLite would make
  // it 0644; its -wal and -shm follow its mode), and a link at its name is refused.
  const bool plain_file = !path.starts_with("file:") && path != ":memory:";
  // Names starting with "file:" and ":memory:" are not plain file paths, so they take the plain
  // open.
  auto connection = plain_file ? quillon::Connection::open_private_file(path) : quillon::Connection::open(path);
  if (!connection) {
    // A start-up failure is written as one {"err":...} line on standard output, the same shape as
    // a command's failure, before exiting with 1.
    std::cout << quillon::err_line(quillon::database_error(connection.error())) << std::endl;
    return 1;
  }
  // Each set-up step must succeed before the next: the database is opened, then its workspace
  // tables are created.
  if (auto opened = quillon::open_database(*connection); !opened) {
    std::cout << quillon::err_line(opened.error()) << std::endl;
    return 1;
  }
  if (auto tables = quillon::create_workspace_tables(*connection); !tables) {
    std::cout << quillon::err_line(tables.error()) << std::endl;
    return 1;
  }
  // The connection is moved into the store, so from here on each command reaches the database only
  // through store.lock().
  quillon::Store store(std::move(*connection));
  // Within this file the clock is read only by convert_quote_to_invoice; --today fixes the date it
  // sees.
  std::unique_ptr<quillon::LocalDateClock> clock;
  if (today.empty()) {
    clock = std::make_unique<quillon::SystemLocalDateClock>();
  } else {
    clock = std::make_unique<quillon::FixedLocalDateClock>(today);
  }

  // Branches that read arguments check them before taking the lock, and a lock that cannot be
  // taken answers "Database unavailable." without ending the loop.
  auto handler = [&](std::string_view command, const Json& args) -> JsonLinesAnswer {
    if (command == "mutate") {
      // Read before the lock, as the command bridge does.
      auto mutation = quillon::deserialize_mutation(args);
      if (!mutation) {
        return std::unexpected(std::move(mutation.error()));
      }
      auto held = store.lock();
      if (!held) {
        return std::unexpected(std::string("Database unavailable."));
      }
      auto id = quillon::apply_mutation(**held, std::move(*mutation));
      if (!id) {
        return std::unexpected(std::move(id.error()));
      }
      // The id is returned quoted as a JSON string, so the answer line is {"ok":"<id>"}.
      std::string text;
      quillon::append_json_string(text, *id);
      return text;
    }
    if (command == "get_snapshot") {
      auto held = store.lock();
      if (!held) {
        return std::unexpected(std::string("Database unavailable."));
      }
      return quillon::snapshot_json(**held);
    }
    if (command == "workspace_save") {
      // "record" must be present but may be any JSON type here; it must be an object with a string
      // "id" only when "convert" is true.
      auto record = args.is_object() ? args.find("record") : args.end();
      if (!args.is_object() || record == args.end()) {
        return std::unexpected(quillon::invalid_args_message(
            "record", "workspace_save", quillon::missing_args_key_message("workspace_save", "record")));
      }
      auto convert = args.find("convert");
      if (convert == args.end()) {
        return std::unexpected(quillon::invalid_args_message(
            "convert", "workspace_save", quillon::missing_args_key_message("workspace_save", "convert")));
      }
      if (!convert->is_boolean()) {
        return std::unexpected(quillon::invalid_args_message(
            "convert", "workspace_save", quillon::invalid_type_message(*convert, "a boolean")));
      }
      std::string quote_id;
      // With convert true only the record's id is used: the quotation is converted by id and the
      // rest of the record is ignored.
      if (convert->get<bool>()) {
        auto id = record->is_object() ? record->find("id") : record->end();
        if (!record->is_object() || id == record->end() || !id->is_string()) {
          return std::unexpected(std::string("Choose a quotation."));
        }
        quote_id = id->get<std::string>();
      }
      auto held = store.lock();
      if (!held) {
        return std::unexpected(std::string("Database unavailable."));
      }
      auto saved = convert->get<bool>() ? quillon::convert_quote_to_invoice(**held, quote_id, *clock)
                                        : quillon::save_workspace_record(**held, *record);
      if (!saved) {
        return std::unexpected(std::move(saved.error()));
      }
      std::string text;
      quillon::append_json_string(text, *saved);
      return text;
    }
    if (command == "workspace_data") {
      auto held = store.lock();
      if (!held) {
        return std::unexpected(std::string("Database unavailable."));
      }
      auto records = quillon::list_workspace_records(**held);
      if (!records) {
        return std::unexpected(std::move(records.error()));
      }
      // The records are joined into a JSON array by hand; an empty list gives [].
      std::string text = "[";
      for (std::size_t i = 0; i < records->size(); ++i) {
        if (i > 0) text += ',';
        quillon::append_json(text, (*records)[i]);
      }
      text += ']';
      return text;
    }
    // An unknown command is an error answer, not an exit; the loop goes on with the next line.
    return std::unexpected("unknown command `" + quillon::shorten_echoed_value(command) + "`");
  };
  // cout is still flushed after every answer, because run_json_lines flushes each one.
  std::ios::sync_with_stdio(false);
  quillon::run_json_lines(std::cin, std::cout, handler);
  // Reached when standard input ends; the status is 0 even when commands failed, since each
  // failure was already answered as an err line.
  return 0;
}
