// tavo-ftp run as a user runs it: against pyftpdlib started by the test (one with a fault where
// a row needs one, and the scripted peer for a server that aborts), with its exit code, both
// outputs (or the terminal's, through a pseudo-terminal), and the files it leaves.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/net/ftp/ftp_test_util.h"
#include "tests/support/child_process.h"
#include "tests/support/pyftpd.h"
#include "tests/support/scratch.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/small_disk.h"
#include "tests/support/socks_proxies.h"
#include "tests/tools/tavo_ftp_run.h"

namespace tavo::tool {
namespace {

namespace fs = std::filesystem;
using testsupport::ProgramResult;

constexpr const char kPassword[] = "s3cr:t@pw";  // written %-encoded in URLs
constexpr const char kEncodedPassword[] = "s3cr%3At%40pw";
constexpr const char kUpdater[] = "Software/111_85_272/u.exe";

#ifndef _WIN32
// Runs tavo-ftp on a pseudo-terminal 100 columns wide: everything it shows lands in `err`
// (line ends as the terminal writes them, CR LF). `act` is asked every tenth of a second, with
// what was shown so far, and may type into the terminal or signal the program; it returns true
// once it has done its part.
ProgramResult RunOnTerminal(std::vector<std::string> args,
                            const std::function<bool(const std::string&, pid_t, int)>& act) {
  args.insert(args.begin(), TAVO_FTP_PROGRAM);
  winsize size{};
  size.ws_col = 100;
  size.ws_row = 24;
  int terminal = -1;
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, &size);
  if (pid == 0) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ProgramResult r;
  bool done = false;
  // Bounded: a program that hangs fails the test after a minute.
  for (int tick = 0; tick < 600; ++tick) {
    pollfd p{terminal, POLLIN, 0};
    if (::poll(&p, 1, 100) > 0) {
      char buffer[4096];
      const ssize_t n = ::read(terminal, buffer, sizeof buffer);
      if (n <= 0) break;  // the program ended: the terminal reports EIO
      r.err.append(buffer, static_cast<size_t>(n));
    }
    if (!done) done = act(r.err, pid, terminal);
  }
  int status = 0;
  ::kill(pid, SIGKILL);  // only if it still runs after the minute
  ::waitpid(pid, &status, 0);
  ::close(terminal);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}
#endif

std::string Payload() {
  std::string s(200000, '\0');
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>((i * 7919) >> 3);
  return s;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A run leaves no temporary file behind in DEST's folder, whether it succeeded or gave up.
void ExpectNoTemporaryFile(const std::string& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    EXPECT_NE(entry.path().filename().string().rfind(".tavo-ftp-", 0), 0u)
        << "left behind: " << entry.path();
  }
}

testsupport::PyFtpdOptions ServerOptions(const std::string& fault) {
  testsupport::PyFtpdOptions options;
  options.user = "tech";
  options.password = kPassword;
  options.fault = fault;
  return options;
}

void ServeUpdater(const testsupport::PyFtpd& server) {
  fs::create_directories(fs::path(server.Root()) / "Software" / "111_85_272");
  std::ofstream(fs::path(server.Root()) / kUpdater, std::ios::binary) << Payload();
}

class TavoFtpCommand : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new testsupport::PyFtpd(ServerOptions(""));
    ServeUpdater(*server_);
    const fs::path list = fs::path(server_->Root()) / "list";
    fs::create_directories(list / "a folder");
    std::ofstream(list / "file.txt", std::ios::binary) << "12345";
    std::ofstream(list / "two  blanks.txt", std::ios::binary) << "xy";
    testsupport::MakeServerSymlink("file.txt", (list / "link").generic_string());
    fs::create_directories(fs::path(server_->Root()) / "evil");
    // ASCII only: the Windows programs hand file names over in their code page.
    testsupport::MakeServerSymlink("file.txt", (fs::path(server_->Root()) / "evil/evil\x1b]0;owned\x07").generic_string());
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  static std::string Url(const std::string& path, const std::string& login = std::string("tech:") + kEncodedPassword,
                         const testsupport::PyFtpd* server = nullptr) {
    return "ftp://" + (login.empty() ? "" : login + "@") + "127.0.0.1:" +
           std::to_string((server != nullptr ? server : server_)->Port()) + "/" + path;
  }

  static testsupport::PyFtpd* server_;
  test::ScratchDir dir;
};
testsupport::PyFtpd* TavoFtpCommand::server_ = nullptr;

// What a row's arguments and checks know: the scratch folder, DEST in it, the row's server.
struct Ctx {
  const test::ScratchDir& d;
  std::string dest;
  const testsupport::PyFtpd& server;
  std::string Url(const std::string& path, const std::string& login = std::string("tech:") + kEncodedPassword) const {
    return "ftp://" + (login.empty() ? "" : login + "@") + "127.0.0.1:" +
           std::to_string(server.Port()) + "/" + path;
  }
};

// Each row: the arguments, what exists beforehand, the server (one with a fault when the row
// names one), the environment (the user's language, HOME holding a netrc file), whether it runs
// on a terminal (and what is typed there), and what must come out.
TEST_F(TavoFtpCommand, EndToEnd) {
  const std::string payload = Payload();
  using Check = std::function<void(const ProgramResult&, const Ctx&)>;
  struct Row {
    const char* name;
    std::function<std::vector<std::string>(const Ctx&)> args;
    int exit_code;
    Check check;
    std::string before = {};  // content of DEST beforehand ("" : no file)
    std::function<void(const Ctx&)> arrange = {};
    std::string fault = {};
    std::vector<std::pair<const char*, std::string>> env = {};
    bool terminal = false;
    std::string typed = {};  // on the terminal, at the password prompt
    std::string stdin_text = {};
  };
  const auto file_is = [](std::string expected) {
    return [expected](const ProgramResult&, const Ctx& c) {
      EXPECT_TRUE(test::ReadFile(c.dest) == expected) << fs::file_size(c.dest) << " bytes";
    };
  };
  const auto err_has = [](std::string part) {
    return [part](const ProgramResult& r, const Ctx&) {
      EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
    };
  };
  const auto err_lacks = [](std::string part) {
    return [part](const ProgramResult& r, const Ctx&) { EXPECT_EQ(r.err.find(part), std::string::npos) << r.err; };
  };
  const auto all = [](std::vector<Check> checks) {
    return [checks](const ProgramResult& r, const Ctx& c) {
      for (const Check& check : checks) check(r, c);
    };
  };
  const auto get = [](std::vector<std::string> options, std::string path, std::string login = std::string("tech:") + kEncodedPassword) {
    return [options, path, login](const Ctx& c) {
      std::vector<std::string> args = {"get"};
      args.insert(args.end(), options.begin(), options.end());
      args.insert(args.end(), {c.Url(path, login), c.dest});
      return args;
    };
  };
  const std::string server = "127.0.0.1:" + std::to_string(server_->Port());
  const std::string netrc = std::string("machine 127.0.0.1 login tech password ") + kPassword + "\n";
  const auto with_file = [](std::string name, std::string text, int mode) {
    return [name, text, mode](const Ctx& c) { c.d.Write(name, text, static_cast<mode_t>(mode)); };
  };
  std::vector<Row> rows = {
      {"one file, quiet", get({"-q"}, kUpdater), 0, all({file_is(payload), [](const ProgramResult& r, const Ctx&) { EXPECT_EQ(r.err, ""); }})},
      {"the summary line", get({}, kUpdater), 0,
       [](const ProgramResult& r, const Ctx& c) {
         EXPECT_TRUE(std::regex_match(r.err, std::regex(std::regex_replace(c.dest, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                                                        R"(: 195\.3 KiB in \d+\.\d\d s, [\d.]+ [KMG]?i?B/s\n)")))
             << r.err;
       }},
      {"standard output", [](const Ctx& c) { return std::vector<std::string>{"-q", c.Url(kUpdater), "-"}; }, 0,
       [&](const ProgramResult& r, const Ctx&) { EXPECT_TRUE(r.out == payload); }},
      {"active mode replaces an old file", get({"-q", "--active"}, kUpdater), 0, file_is(payload), "old content"},
      {"resume completes a file cut short", get({"-q", "--resume"}, kUpdater), 0, file_is(payload),
       payload.substr(0, 12345)},
      {"no-clobber leaves the file untouched", get({"--no-clobber"}, kUpdater), 3, file_is("keep me"), "keep me"},
      {"refused login", get({}, kUpdater, "tech:wrong"), 4,
       err_has("tavo-ftp: log in to " + server + " as tech failed: 530 Authentication failed.\n")},
      {"missing file leaves no file", get({}, "Software/111_85_272/none.exe"), 5,
       all({err_has("tavo-ftp: cannot retrieve Software/111_85_272/none.exe from " + server + ": 550 "),
            [](const ProgramResult&, const Ctx& c) { EXPECT_FALSE(fs::exists(c.dest)); }})},
      {"missing file keeps an old DEST", get({}, "Software/111_85_272/none.exe"), 5, file_is("old"), "old"},
      {"missing folder", get({}, "Software/none/u.exe"), 5,
       err_has("tavo-ftp: cannot change folder to Software/none on " + server + ": 550 ")},
      {"nothing listens", [](const Ctx& c) { return std::vector<std::string>{"ftp://127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort()) + "/u.exe", c.dest}; }, 7,
       all({err_has("tavo-ftp: cannot connect to 127.0.0.1:"), err_lacks("1006"), err_lacks("Socket")})},
      {"DEST in a folder that does not exist",
       [](const Ctx& c) { return std::vector<std::string>{"get", c.Url(kUpdater), c.dest + "/no/such/folder/u.exe"}; }, 3,
       err_has("cannot make a temporary file")},
      {"unknown option", get({"--fast"}, kUpdater), 2, err_has("Usage: tavo-ftp [get]")},
      {"the dialogue and every status, the password masked", get({"-v"}, kUpdater), 0,
       all({err_has("Connecting to 127.0.0.1.\nConnected.\n< 220 "), err_has("> USER tech\n< 331 "),
            err_has("> PASS ***\n< 230 "), err_has("Connection established\n> CWD Software/111_85_272\n"),
            err_has("Starting the FTP transfer\n> EPSV\n< 229 "),
            err_has("\nTransfer complete\n"), err_has("> QUIT\n< 221 "), err_has("Disconnecting.\nDisconnected.\n")})},
      {"resume onto a DEST larger than the server's file", get({"--resume"}, kUpdater), 3,
       all({err_has("larger than the file on the server"), file_is(payload + "more")}), payload + "more"},
      {"resume of a complete DEST transfers nothing", get({"--resume", "-v"}, kUpdater), 0,
       all({err_has("complete already"), err_lacks("Starting the FTP transfer")}), payload},
      {"a one-letter password hides nothing else", get({"-v"}, kUpdater, "tech:a"), 4,
       all({err_has("> USER tech\n"), err_has("> PASS ***\n"), err_has("530 Authentication failed.")})},
      {"a failed transfer is never shown complete", get({"-v"}, "Software/111_85_272/none.exe"), 5,
       all({err_has("Starting the FTP transfer\n"), err_lacks("\nTransfer complete\n")})},
      {"a foreign data peer belongs to active mode", get({"--allow-foreign-data-peer"}, kUpdater), 2,
       err_has("belongs to --active")},
      {"a proxy's login is never taken from its address", get({"--socks5", "u:pr0xy-pw@127.0.0.1:1"}, kUpdater), 2,
       all({err_has("--socks5 takes HOST:PORT only"), err_lacks("pr0xy-pw")})},
      {"two URLs share one session, into a folder DEST",
       [](const Ctx& c) { return std::vector<std::string>{"get", "-v", c.Url(kUpdater), c.Url("list/file.txt"), c.d.Path()}; }, 0,
       [&](const ProgramResult& r, const Ctx& c) {
         EXPECT_TRUE(test::ReadFile(c.d / "u.exe") == payload);
         EXPECT_EQ(test::ReadFile(c.d / "file.txt"), "12345");
         EXPECT_EQ(Count(r.err, "> USER "), 1u) << r.err;
         EXPECT_EQ(Count(r.err, "> QUIT"), 1u) << r.err;
       }},
      {"-o pairs with the URLs in order",
       [](const Ctx& c) { return std::vector<std::string>{"-q", "-o", c.d / "x", c.Url(kUpdater), "-o", c.d / "y", c.Url("list/file.txt")}; }, 0,
       [&](const ProgramResult&, const Ctx& c) {
         EXPECT_TRUE(test::ReadFile(c.d / "x") == payload);
         EXPECT_EQ(test::ReadFile(c.d / "y"), "12345");
       }},
      {"--password-stdin", get({"-q", "--password-stdin"}, kUpdater, "tech"), 0, file_is(payload), "", {}, "", {}, false, "",
       std::string(kPassword) + "\n"},
      {"--netrc-file names the logins' file",
       [](const Ctx& c) { return std::vector<std::string>{"-q", "--netrc-file", c.d / "logins", c.Url(kUpdater, ""), c.dest}; }, 0,
       file_is(payload), "", with_file("logins", netrc, 0600)},
#ifndef _WIN32
      // (Wine gives a Windows program a profile folder of its own, whatever HOME says.)
      {"the netrc file names the login", get({"-q"}, kUpdater, ""), 0, file_is(payload), "", with_file(".netrc", netrc, 0600)},
      {"the netrc file's default entry", get({"-q"}, kUpdater, ""), 0, file_is(payload), "",
       with_file(".netrc", "machine elsewhere login x password y\ndefault login tech password " + std::string(kPassword) + "\n", 0600)},
      {"a netrc file others may read is refused", get({"-q"}, kUpdater, ""), 3,
       err_has("can be read or changed by other users"), "", with_file(".netrc", netrc, 0644)},
      {"-R gives the file the server's time", get({"-q", "-R"}, kUpdater), 0,
       [](const ProgramResult&, const Ctx& c) {
         struct stat st {};
         ASSERT_EQ(::stat(c.dest.c_str(), &st), 0);
         EXPECT_EQ(st.st_mtime, 1577934245) << "2020-01-02T03:04:05Z, as MDTM says";
       },
       "", [](const Ctx& c) {
         const utimbuf when{1577934245, 1577934245};
         ::utime((c.server.Root() + "/" + kUpdater).c_str(), &when);
       }},
      {"German where the user's language is", get({}, kUpdater, "tech:wrong"), 4,
       err_has("tavo-ftp: Anmeldung an " + server + " als tech fehlgeschlagen: 530 "), "", {}, "",
       {{"LANG", "de_DE.UTF-8"}}},
      {"the library's texts follow", get({"--resume"}, kUpdater), 3,
       err_has("ist mit 200004 Bytes größer als die Datei auf dem Server (200000 Bytes)"), payload + "more", {}, "",
       {{"LC_MESSAGES", "de_AT.UTF-8"}}},
      {"LC_ALL before LANG", get({}, kUpdater, "tech:wrong"), 4, err_has("tavo-ftp: log in to "), "", {}, "",
       {{"LC_ALL", "en_GB.UTF-8"}, {"LANG", "de_DE.UTF-8"}}},
      {"a device as DEST is written in place, never replaced", [](const Ctx& c) { return std::vector<std::string>{"-q", c.Url(kUpdater), "/dev/null"}; },
       0, [](const ProgramResult&, const Ctx&) { EXPECT_TRUE(fs::is_character_file("/dev/null")); }},
      {"no-clobber refuses a link to nothing", get({"--no-clobber"}, kUpdater), 3,
       [](const ProgramResult&, const Ctx& c) { EXPECT_TRUE(fs::is_symlink(c.dest) && !fs::exists(c.dest)); }, "",
       [](const Ctx& c) { fs::create_symlink(c.dest + ".target", c.dest); }},
      {"a percentage from SIZE on a terminal (the 125 reply names no size)", get({}, kUpdater), 0,
       all({err_has("\r[##############################] 100% 195.3 KiB / 195.3 KiB "), err_has(" left\r\n")}), "", {}, "", {},
       true},
      {"a password typed at the prompt is not shown", get({}, kUpdater, "tech"), 0,
       all({err_has("Password for tech at 127.0.0.1: "), err_lacks(kPassword), file_is(payload)}), "", {}, "", {}, true,
       kPassword},
#endif
      {"--retry resumes after a broken transfer", get({"--retry", "2", "--retry-delay", "100ms"}, kUpdater), 0,
       all({file_is(payload),
            [](const ProgramResult& r, const Ctx& c) {
              EXPECT_EQ(Count(r.err, "trying again in 100 ms (retry 1 of 2)\n"), 1u) << r.err;
              EXPECT_NE(c.server.Log().find("REST 100000"), std::string::npos) << "resumed half-way";
            }}),
       "", {}, "first-retr-426-after-part"},
      {"--max-time ends a slow transfer", get({"--max-time", "1"}, kUpdater), 6,
       all({err_has("the run took longer than --max-time 1 s\n"),
            [](const ProgramResult&, const Ctx& c) { EXPECT_FALSE(fs::exists(c.dest)); }}),
       "", {}, "data-slow"},
      {"--speed-limit ends a slow transfer", get({"--speed-limit", "1k", "--speed-time", "1"}, kUpdater), 6,
       err_has("the transfer was slower than 1.0 KiB/s for 1 s (--speed-limit)\n"), "", {}, "data-slow"},
  };
  std::map<std::string, std::unique_ptr<testsupport::PyFtpd>> faulty;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const testsupport::PyFtpd* server = server_;
    if (!row.fault.empty()) {
      // A server with the fault, fresh for the row: the fault may count the transfers.
      faulty[row.fault] = std::make_unique<testsupport::PyFtpd>(ServerOptions(row.fault));
      ServeUpdater(*faulty[row.fault]);
      server = faulty[row.fault].get();
    }
    test::ScratchDir d;
    const Ctx ctx{d, d / "u.exe", *server};
    if (!row.before.empty()) d.Write("u.exe", row.before, 0644);
    if (row.arrange) row.arrange(ctx);
    // The user's files and language as the row says: the home folder (HOME) is the scratch
    // folder, English unless the row names another language.
    test::EnvGuard home("HOME", d.Path());
    std::vector<std::unique_ptr<test::EnvGuard>> env;
    for (const auto& [name, value] : row.env) env.push_back(std::make_unique<test::EnvGuard>(name, value));
    ProgramResult r;
#ifndef _WIN32
    if (row.terminal) {
      r = RunOnTerminal(row.args(ctx), [&](const std::string& shown, pid_t, int terminal) {
        if (row.typed.empty() || shown.find("Password for") == std::string::npos) return false;
        const std::string line = row.typed + "\n";
        return ::write(terminal, line.data(), line.size()) == static_cast<ssize_t>(line.size());
      });
    } else
#endif
    {
      const std::string input = row.stdin_text.empty() ? "" : d.Write("stdin", row.stdin_text, 0600);
      r = TavoFtp(row.args(ctx), input.empty() ? "/dev/null" : input);
      if (!input.empty()) fs::remove(input);
    }
    EXPECT_EQ(r.exit_code, row.exit_code) << r.err;
    row.check(r, ctx);
    ExpectNoTemporaryFile(d.Path());
    for (const std::string& secret : {std::string(kPassword), std::string(kEncodedPassword)}) {
      EXPECT_EQ(r.err.find(secret), std::string::npos) << r.err;
      EXPECT_EQ(r.out.find(secret), std::string::npos);
    }
  }
}

// ls prints one line per entry: kind, size, time, name, and the target of a link. It reads
// MLSD where the server offers it (as pyftpdlib does), the text of LIST where asked to.
TEST_F(TavoFtpCommand, LsListsAFolder) {
  const ProgramResult r = TavoFtp({"ls", "--list", Url("list/")});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::regex entry(R"(^([-dl]) +(\d+) (\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d) (.*)$)");
  std::vector<std::string> entries;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, entry)) << line;
    entries.push_back(m[1].str() + " " + (m[1] == "d" ? "" : m[2].str() + " ") + m[4].str());
  }
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"- 2 two  blanks.txt", "- 5 file.txt",
                                               "d a folder", "l 8 link -> file.txt"}));

  const ProgramResult raw = TavoFtp({"ls", "--raw", "--list", Url("list")});
  EXPECT_EQ(raw.exit_code, 0);
  EXPECT_NE(raw.out.find(" two  blanks.txt\n"), std::string::npos) << raw.out;
  EXPECT_NE(raw.out.find("rwx"), std::string::npos) << raw.out;
  const ProgramResult names = TavoFtp({"ls", "--format", "names", Url("list")});
  EXPECT_EQ(names.exit_code, 0);
  EXPECT_EQ(names.out, raw.out) << "a names-only reading prints the lines as names";
  ProgramResult one = TavoFtp({"ls", "-1", Url("list")});
  std::vector<std::string> names_only;
  std::istringstream one_lines(one.out);
  for (std::string line; std::getline(one_lines, line);) names_only.push_back(line);
  std::sort(names_only.begin(), names_only.end());
  EXPECT_EQ(names_only, (std::vector<std::string>{"a folder", "file.txt", "link", "two  blanks.txt"}));
  // By MLSD a link is what it points to (pyftpdlib follows it); the lines are its facts.
  const ProgramResult machine = TavoFtp({"ls", "-v", Url("list")});
  EXPECT_NE(machine.err.find("> MLSD\n"), std::string::npos) << machine.err;
  EXPECT_NE(machine.out.find(" 5 "), std::string::npos) << machine.out;
  for (const char* name : {" file.txt\n", " two  blanks.txt\n", " a folder\n", " link\n"})
    EXPECT_NE(machine.out.find(name), std::string::npos) << name << machine.out;
  EXPECT_NE(TavoFtp({"ls", "--raw", Url("list")}).out.find("type=dir;"), std::string::npos);
  EXPECT_EQ(TavoFtp({"ls", "--format", "csv", Url("list")}).exit_code, 2);
  EXPECT_EQ(TavoFtp({"ls", Url("no-such-folder")}).exit_code, 5);
}

// Through real SOCKS proxies: dante for SOCKS 4 and 5, twisted's server for 4A.
TEST_F(TavoFtpCommand, ThroughSocksProxies) {
  struct Row {
    const char* option;
    std::function<int()> start;  // the proxy's port, or 0 when it cannot run here
    std::vector<std::string> extra;
  };
  std::unique_ptr<testsupport::Dante> dante;
  std::unique_ptr<testsupport::Socks4Server> twisted;
  const auto with_dante = [&] {
    if (!testsupport::Dante::Unavailable().empty()) return 0;
    if (!dante) dante = std::make_unique<testsupport::Dante>();
    return dante->Port();
  };
  const std::vector<Row> rows = {
      {"--socks4", with_dante, {"--socks-user", "tavo"}},
      {"--socks5", with_dante, {}},
      {"--socks4a",
       [&] {
         if (!testsupport::Socks4Server::Unavailable().empty()) return 0;
         twisted = std::make_unique<testsupport::Socks4Server>();
         return twisted->Port();
       },
       {"--socks-user", "tavo"}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.option);
    const int port = row.start();
    if (port == 0) {
      std::printf("skipped %s: the proxy cannot run here\n", row.option);
      continue;
    }
    std::vector<std::string> args = {"get", row.option, "127.0.0.1:" + std::to_string(port)};
    args.insert(args.end(), row.extra.begin(), row.extra.end());
    args.insert(args.end(), {Url(kUpdater), dir / "u.exe"});
    const ProgramResult r = TavoFtp(args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(test::ReadFile(dir / "u.exe") == Payload());
  }
  ASSERT_TRUE(dante || twisted) << "no SOCKS proxy could run";
  if (dante) {
    EXPECT_NE(dante->Log().find("tcp/connect"), std::string::npos) << dante->Log();
  }
  if (twisted) {
    EXPECT_NE(twisted->Log().find("connected"), std::string::npos) << twisted->Log();
  }
}

// A server on ::1 by its bracketed literal: get by EPSV, by EPRT in active mode, and ls by MLSD;
// -4 cannot reach it.
TEST(TavoFtpIPv6, ReachesAServerByItsLiteral) {
  if (!testsupport::HasIPv6Loopback()) GTEST_SKIP() << "this machine has no ::1";
  testsupport::PyFtpdOptions options = ServerOptions("");
  options.host = "::1";
  const testsupport::PyFtpd server(options);
  ServeUpdater(server);
  const std::string url = std::string("ftp://tech:") + kEncodedPassword + "@[::1]:" + std::to_string(server.Port()) + "/";
  test::ScratchDir d;
  for (const char* mode : {"--epsv", "--active"}) {
    const ProgramResult r = TavoFtp({"get", "-v", mode, url + kUpdater, d / "u.exe"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find(std::string(mode) == "--active" ? "> EPRT |2|::1|" : "> EPSV\n"), std::string::npos) << r.err;
    EXPECT_TRUE(test::ReadFile(d / "u.exe") == Payload()) << mode;
  }
  const ProgramResult ls = TavoFtp({"ls", "-1", url + "Software/111_85_272"});
  EXPECT_EQ(ls.exit_code, 0) << ls.err;
  EXPECT_EQ(ls.out, "u.exe\n");
  const ProgramResult v4 = TavoFtp({"get", "-4", url + kUpdater, d / "v4"});
  EXPECT_EQ(v4.exit_code, 7) << v4.err;
  EXPECT_NE(v4.err.find("[::1]:" + std::to_string(server.Port())), std::string::npos) << v4.err;
}

// --max-time bounds ls as well, even where the server stops answering and no read time-out is set.
TEST(TavoFtpMaxTime, BoundsALsToo) {
  testsupport::ScriptedPeer peer;
  peer.Send("220 ready\r\n").ExpectLine("USER anonymous").ReadUntilClose();
  peer.Start();
  const ProgramResult r = TavoFtp({"ls", "--no-netrc", "--max-time", "1", "--read-timeout", "0",
                                   "ftp://127.0.0.1:" + std::to_string(peer.Port()) + "/"});
  EXPECT_EQ(r.exit_code, 6) << r.err;
  EXPECT_NE(r.err.find("the run took longer than --max-time 1 s"), std::string::npos) << r.err;
}

// A server that reports the transfer as aborted: the tool fails even though bytes arrived. The
// server knows neither FEAT nor EPSV: the tool goes on without them, with PASV.
TEST(TavoFtpAbortedTransfer, IsAFailure) {
  testsupport::ScriptedPeer peer;
  peer.Send("220 ready\r\n")
      .ExpectLine("USER anonymous")
      .Send("331 password\r\n")
      .ReadLine()
      .Send("230 in\r\n")
      .ExpectLine("TYPE I")
      .Send("200 ok\r\n")
      .ExpectLine("SYST")
      .Send("215 UNIX\r\n")
      .ExpectLine("FEAT")
      .Send("502 unknown\r\n")
      .ExpectLine("EPSV")
      .Send("500 unknown\r\n");
  net::ftptest::ScriptPassiveTransfer(peer, "RETR f", "part", 1, "150 ok\r\n",
                                      "426 Connection closed; transfer aborted.\r\n226 ok\r\n");
  peer.ReadUntilClose();
  peer.Start();
  test::ScratchDir d;
  const ProgramResult r = TavoFtp(
      {"get", "--no-netrc", "ftp://127.0.0.1:" + std::to_string(peer.Port()) + "/f", d / "f"});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_NE(r.err.find(": the server aborted the transfer\n"), std::string::npos) << r.err;
  EXPECT_TRUE(peer.WaitScriptDone(10000));
  EXPECT_EQ(peer.Failures(), std::vector<std::string>{});
}

// A disk that cannot take the file: the run fails with exit 3 and the system's reason, leaves no
// temporary file and an old DEST as it was. A nearly full tmpfs where root may mount one, else
// a file-size limit (dash counts ulimit -f in 512-byte blocks; SIGXFSZ ignored, so the write
// fails instead of the tool dying); and /dev/full, which DEST is written to in place.
TEST_F(TavoFtpCommand, AFullDiskFailsAndKeepsTheOldDest) {
#ifdef _WIN32
  GTEST_SKIP() << "a full disk is made with POSIX means (tmpfs, ulimit, /dev/full)";
#else
  testsupport::SmallDisk disk(64 * 1024);
  const bool tmpfs = disk.Unavailable().empty();
  const std::string dest = (tmpfs ? disk.Path() : dir.Path()) + "/u.exe";
  std::ofstream(dest, std::ios::binary) << "old";
  std::vector<std::string> args = {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 64; exec \"$0\" \"$@\""};
  if (tmpfs) args.clear();
  args.insert(args.end(), {TAVO_FTP_PROGRAM, "get", Url(kUpdater), dest});
  const ProgramResult r = testsupport::RunProgram(args, std::chrono::seconds(60));
  EXPECT_EQ(r.exit_code, 3) << r.err;
  EXPECT_NE(r.err.find(tmpfs ? ". No space left on device" : ". File too large"), std::string::npos) << r.err;
  EXPECT_EQ(test::ReadFile(dest), "old");
  ExpectNoTemporaryFile(fs::path(dest).parent_path().string());
  const ProgramResult full = TavoFtp({"get", Url(kUpdater), "/dev/full"});
  EXPECT_EQ(full.exit_code, 3) << full.err;
  EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;
#endif
}

// A resume from a server that takes REST but sends from byte 0: the transfer fails once it
// would make DEST longer than the server's file, and DEST is cut back to what it held.
TEST(TavoFtpResume, AServerThatIgnoresTheRestartMarkerLeavesDestAsItWas) {
  testsupport::PyFtpdOptions options;
  options.fault = "rest-ignored";
  testsupport::PyFtpd server(options);
  const std::string payload = Payload();
  std::ofstream(server.Root() + "/u.exe", std::ios::binary) << payload;
  test::ScratchDir d;
  d.Write("u.exe", payload.substr(0, 12345), 0644);
  const ProgramResult r = TavoFtp({"get", "--resume",
                                   "ftp://tester:secret@127.0.0.1:" + std::to_string(server.Port()) + "/u.exe",
                                   d / "u.exe"});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_NE(r.err.find("Transfer too long: more than the announced"), std::string::npos) << r.err;
  EXPECT_TRUE(test::ReadFile(d / "u.exe") == payload.substr(0, 12345));
}

// Interrupted while the data flows (the server stalls after a quarter), on a terminal: the
// progress line is ended, one line says so, the temporary file goes, and the exit status tells
// the signal.
TEST(TavoFtpInterrupt, SigintAndSigtermEndTheRunCleanly) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX signals";
#else
  testsupport::PyFtpdOptions options;
  options.fault = "data-stalls";
  testsupport::PyFtpd server(options);
  std::ofstream(server.Root() + "/u.exe", std::ios::binary) << Payload();
  for (const int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number == SIGINT ? "SIGINT" : "SIGTERM");
    test::ScratchDir d;
    // Once the quarter the server sends has reached the temporary file, the transfer is under
    // way and stalls.
    const ProgramResult r = RunOnTerminal(
        {"get", "ftp://tester:secret@127.0.0.1:" + std::to_string(server.Port()) + "/u.exe",
         d / "u.exe"},
        [&](const std::string&, pid_t pid, int) {
          for (const auto& entry : fs::directory_iterator(d.Path())) {
            if (entry.path().extension() == ".part" && entry.file_size() == 50000)
              return ::kill(pid, signal_number) == 0;
          }
          return false;
        });
    EXPECT_EQ(r.exit_code, 128 + signal_number);
    // The progress line (redrawn after CRs), its end, and the one line about the interrupt.
    const size_t said = r.err.rfind('\n', r.err.size() - 2);
    EXPECT_EQ(r.err.front(), '\r') << r.err;
    EXPECT_EQ(r.err.substr(said + 1), "tavo-ftp: interrupted; the transfer was not completed\r\n") << r.err;
    EXPECT_FALSE(fs::exists(d / "u.exe"));
    ExpectNoTemporaryFile(d.Path());
  }
#endif
}

// No control character from the server reaches the terminal: reply texts in error lines and
// names in listings are escaped; ls --raw to a program keeps every byte.
TEST_F(TavoFtpCommand, ControlCharactersFromTheServerAreShownEscaped) {
  testsupport::ScriptedPeer peer;
  peer.Send("220 ready\r\n").ExpectLine("USER anonymous").Send("530 No\x1b[2J access\x9b.\r\n");
  peer.ReadUntilClose().Start();
  const ProgramResult refused =
      TavoFtp({"ls", "--no-netrc", "ftp://127.0.0.1:" + std::to_string(peer.Port()) + "/"});
  EXPECT_NE(refused.err.find("530 No\\x1b[2J access\\x9b."), std::string::npos) << refused.err;
  const ProgramResult ls = TavoFtp({"ls", "--list", Url("evil/")});
  EXPECT_NE(ls.out.find(" evil\\x1b]0;owned\\x07 -> file.txt\n"), std::string::npos) << ls.out;
  const ProgramResult raw = TavoFtp({"ls", "--raw", "--list", Url("evil/")});
  EXPECT_NE(raw.out.find(" evil\x1b]0;owned\x07 -> file.txt\n"), std::string::npos) << raw.out;
  for (const std::string& text : {refused.err, ls.out}) EXPECT_EQ(text.find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace tavo::tool
