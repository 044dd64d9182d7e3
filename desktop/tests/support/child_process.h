// Starting a helper program with pipes on its standard input and output, for black-box tests of the tools.
// Never leaves a child behind: the destructor kills and reaps it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace quillon::testing {

class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& argv) {
    signal(SIGPIPE, SIG_IGN);
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      std::vector<char*> args;
      for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
  }
  ~ChildProcess() {
    close_stdin();
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (stdout_ >= 0) close(stdout_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  bool write_all(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
      ssize_t n = ::write(stdin_, text.data() + done, text.size() - done);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }
  void close_stdin() {
    if (stdin_ >= 0) {
      close(stdin_);
      stdin_ = -1;
    }
  }

  // Reads what arrives within `wait`; false once the output has ended.
  bool read_for(std::chrono::milliseconds wait, std::string& into) {
    auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return true;
      pollfd fd{stdout_, POLLIN, 0};
      int ready = poll(&fd, 1, static_cast<int>(left.count()));
      if (ready <= 0) return true;
      char buffer[65536];
      ssize_t n = ::read(stdout_, buffer, sizeof buffer);
      if (n <= 0) return false;
      into.append(buffer, static_cast<std::size_t>(n));
    }
  }

  // Everything until the output ends (bounded by `limit`, which only a tool that hangs reaches).
  std::string read_to_end(std::chrono::milliseconds limit = std::chrono::minutes(5)) {
    std::string out;
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (!read_for(std::chrono::milliseconds(100), out)) break;
    }
    return out;
  }

  void kill_now() { send(SIGKILL); }
  void send(int signal) {
    if (pid_ > 0 && !reaped_) kill(pid_, signal);
  }

  // The exit status (or 128 + signal).
  int wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  bool reaped_ = false;
};

inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) break;  // an unfinished last line is not an answer
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// Runs a program to its end with `input` on its standard input: its exit status and its output lines.
inline std::pair<int, std::vector<std::string>> run_to_end(const std::vector<std::string>& argv,
                                                           const std::string& input) {
  ChildProcess child(argv);
  if (!child.started()) return {-1, {}};
  child.write_all(input);
  child.close_stdin();
  std::string out = child.read_to_end(std::chrono::minutes(2));
  int status = child.wait();
  return {status, split_lines(out)};
}

}  // namespace quillon::testing
