// tavo-ftp run as a user runs it: against pyftpdlib started by the test (and the scripted peer
// for a server that aborts), with its exit code, both outputs and the files it leaves.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <algorithm>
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

namespace tavo::tool {
namespace {

namespace fs = std::filesystem;
using testsupport::ProgramResult;

constexpr const char kPassword[] = "s3cr:t@pw";  // written %-encoded in URLs
constexpr const char kEncodedPassword[] = "s3cr%3At%40pw";

ProgramResult TavoFtp(std::vector<std::string> args) {
  args.insert(args.begin(), TAVO_FTP_PROGRAM);
#ifdef _WIN32
  // A Windows console program ends its text lines with CR LF; the checks read LF. A file
  // written to standard output ("-") is bytes, kept as they are.
  const bool bytes_out = std::find(args.begin(), args.end(), "-") != args.end();
  ProgramResult r = testsupport::RunProgram(std::move(args), std::chrono::seconds(60));
  const auto lf = [](std::string& text) {
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  };
  lf(r.err);
  if (!bytes_out) lf(r.out);
  return r;
#else
  return testsupport::RunProgram(std::move(args), std::chrono::seconds(60));
#endif
}

std::string Payload() {
  std::string s(200000, '\0');
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>((i * 7919) >> 3);
  return s;
}

// A run leaves no temporary file behind in DEST's folder, whether it succeeded or gave up.
void ExpectNoTemporaryFile(const std::string& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    EXPECT_NE(entry.path().filename().string().rfind(".tavo-ftp-", 0), 0u)
        << "left behind: " << entry.path();
  }
}

class TavoFtpCommand : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testsupport::PyFtpdOptions options;
    options.user = "tech";
    options.password = kPassword;
    server_ = new testsupport::PyFtpd(options);
    fs::create_directories(fs::path(server_->Root()) / "Software" / "111_85_272");
    std::ofstream(fs::path(server_->Root()) / "Software/111_85_272/u.exe", std::ios::binary)
        << Payload();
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
  static std::string Url(const std::string& path, const std::string& password = kEncodedPassword) {
    return "ftp://tech:" + password + "@127.0.0.1:" + std::to_string(server_->Port()) + "/" + path;
  }

  static testsupport::PyFtpd* server_;
  test::ScratchDir dir;
};
testsupport::PyFtpd* TavoFtpCommand::server_ = nullptr;

// Each row: the arguments (DEST given as a name in the scratch folder, "-" or none), what
// exists beforehand, and what must come out.
TEST_F(TavoFtpCommand, ExitCodesOutputsAndFiles) {
  const std::string payload = Payload();
  struct Row {
    const char* name;
    std::function<std::vector<std::string>(const std::string& dest)> args;
    std::string before;  // content of DEST beforehand ("" : no file)
    int exit_code;
    std::function<void(const ProgramResult&, const std::string& dest)> check;
    std::function<void(const std::string& dest)> arrange = {};  // beyond `before`
  };
  const auto file_is = [](std::string expected) {
    return [expected](const ProgramResult&, const std::string& dest) {
      EXPECT_TRUE(test::ReadFile(dest) == expected) << fs::file_size(dest) << " bytes";
    };
  };
  const auto err_has = [](std::string part) {
    return [part](const ProgramResult& r, const std::string&) {
      EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
    };
  };
  const auto err_lacks = [](std::string part) {
    return [part](const ProgramResult& r, const std::string&) { EXPECT_EQ(r.err.find(part), std::string::npos) << r.err; };
  };
  const auto both = [](auto first, auto second) {
    return [=](const ProgramResult& r, const std::string& d) { first(r, d), second(r, d); };
  };
  const auto get = [](std::vector<std::string> options, std::string url) {
    return [options, url](const std::string& d) {
      std::vector<std::string> args = {"get"};
      args.insert(args.end(), options.begin(), options.end());
      args.insert(args.end(), {url, d});
      return args;
    };
  };
  const std::string u_exe = Url("Software/111_85_272/u.exe");
  const std::vector<Row> rows = {
      {"plain get, quiet on a pipe",
       [](const std::string& d) { return std::vector<std::string>{"get", Url("Software/111_85_272/u.exe"), d}; },
       "", 0,
       [&](const ProgramResult& r, const std::string& d) {
         EXPECT_TRUE(test::ReadFile(d) == payload);
         EXPECT_EQ(r.err, "") << "no progress line when standard error is no terminal";
       }},
      {"standard output",
       [](const std::string&) { return std::vector<std::string>{"get", Url("Software/111_85_272/u.exe"), "-"}; },
       "", 0,
       [&](const ProgramResult& r, const std::string&) { EXPECT_TRUE(r.out == payload); }},
      {"active mode replaces an old file",
       [](const std::string& d) { return std::vector<std::string>{"get", "--active", Url("Software/111_85_272/u.exe"), d}; },
       "old content", 0, file_is(payload)},
      {"resume completes a file cut short",
       [](const std::string& d) { return std::vector<std::string>{"get", "--resume", Url("Software/111_85_272/u.exe"), d}; },
       payload.substr(0, 12345), 0, file_is(payload)},
      {"no-clobber leaves the file untouched",
       [](const std::string& d) { return std::vector<std::string>{"get", "--no-clobber", Url("Software/111_85_272/u.exe"), d}; },
       "keep me", 3, file_is("keep me")},
      {"refused login",
       [](const std::string& d) { return std::vector<std::string>{"get", Url("Software/111_85_272/u.exe", "wrong"), d}; },
       "", 1, err_has("EIdProtocolReplyError")},
      {"missing file leaves no file",
       [](const std::string& d) { return std::vector<std::string>{"get", Url("Software/111_85_272/none.exe"), d}; },
       "", 1,
       [](const ProgramResult& r, const std::string& d) {
         EXPECT_NE(r.err.find("550"), std::string::npos) << r.err;
         EXPECT_FALSE(fs::exists(d));
       }},
      {"missing file keeps an old DEST",
       [](const std::string& d) { return std::vector<std::string>{"get", Url("Software/111_85_272/none.exe"), d}; },
       "old", 1, file_is("old")},
      {"DEST in a folder that does not exist",
       [](const std::string& d) { return std::vector<std::string>{"get", Url("Software/111_85_272/u.exe"), d + "/no/such/folder/u.exe"}; },
       "", 3, err_has("cannot make a temporary file")},
      {"unknown option",
       [](const std::string& d) { return std::vector<std::string>{"get", "--fast", Url("u.exe"), d}; },
       "", 2, err_has("Usage: tavo-ftp get")},
      {"address without a file name",
       [](const std::string&) { return std::vector<std::string>{"get", Url("Software/")}; },
       "", 2, err_has("no file name")},
      {"verbose shows every status and never the password",
       [](const std::string& d) { return std::vector<std::string>{"get", "-v", Url("Software/111_85_272/u.exe"), d}; },
       "", 0,
       [](const ProgramResult& r, const std::string&) {
         EXPECT_NE(r.err.find("Verbinden mit 127.0.0.1.\nVerbunden.\nVerbindung hergestellt\n"
                              "FTP-Transfer wird gestartet\nTransfer abgeschlossen\n"
                              "Verbindung wird getrennt.\nVerbindung aufgehoben.\n"),
                   std::string::npos)
             << r.err;
       }},
      {"resume onto a DEST larger than the server's file", get({"--resume"}, u_exe), payload + "more", 3,
       both(err_has("größer als die Datei auf dem Server"), file_is(payload + "more"))},
      {"resume of a complete DEST transfers nothing", get({"--resume", "-v"}, u_exe), payload, 0,
       both(err_has("complete already"), err_lacks("FTP-Transfer"))},
      {"a one-letter password hides nothing else", get({"-v"}, Url("Software/111_85_272/u.exe", "a")), "", 1,
       both(err_has("Verbinden mit 127.0.0.1.\nVerbunden.\n"), err_has("530: Authentication failed."))},
      {"a failed transfer is never shown complete", get({"-v"}, Url("Software/111_85_272/none.exe")), "", 1,
       both(err_has("FTP-Transfer wird gestartet\n"), err_lacks("Transfer abgeschlossen"))},
      {"a foreign data peer belongs to active mode", get({"--allow-foreign-data-peer"}, u_exe), "", 2,
       err_has("belongs to --active")},
      {"a proxy's login is never taken from its address", get({"--socks5", "u:pr0xy-pw@127.0.0.1:1"}, u_exe), "", 2,
       both(err_has("--socks5 takes HOST:PORT only"), err_lacks("pr0xy-pw"))},
#ifndef _WIN32
      {"a device as DEST is written in place, never replaced", [&](const std::string&) { return get({}, u_exe)("/dev/null"); },
       "", 0, [](const ProgramResult&, const std::string&) { EXPECT_TRUE(fs::is_character_file("/dev/null")); }},
      {"no-clobber refuses a link to nothing", get({"--no-clobber"}, u_exe), "", 3,
       [](const ProgramResult&, const std::string& d) { EXPECT_TRUE(fs::is_symlink(d) && !fs::exists(d)); },
       [](const std::string& d) { fs::create_symlink(d + ".target", d); }},
#endif
      {"progress on request",
       [](const std::string& d) { return std::vector<std::string>{"get", "--progress", Url("Software/111_85_272/u.exe"), d}; },
       "", 0,
       [](const ProgramResult& r, const std::string&) {
         EXPECT_EQ(r.err.front(), '\r') << r.err;
         EXPECT_NE(r.err.find("195.3 KiB"), std::string::npos) << r.err;
         EXPECT_EQ(r.err.back(), '\n');
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test::ScratchDir d;
    const std::string dest = d / "u.exe";
    if (!row.before.empty()) d.Write("u.exe", row.before, 0644);
    if (row.arrange) row.arrange(dest);
    const ProgramResult r = TavoFtp(row.args(dest));
    EXPECT_EQ(r.exit_code, row.exit_code) << r.err;
    row.check(r, dest);
    ExpectNoTemporaryFile(d.Path());
    for (const std::string& secret : {std::string(kPassword), std::string(kEncodedPassword)}) {
      EXPECT_EQ(r.err.find(secret), std::string::npos) << r.err;
      EXPECT_EQ(r.out.find(secret), std::string::npos);
    }
  }
}

// ls prints one line per entry: kind, size, time, name, and the target of a link.
TEST_F(TavoFtpCommand, LsListsAFolder) {
  const ProgramResult r = TavoFtp({"ls", Url("list/")});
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

  const ProgramResult raw = TavoFtp({"ls", "--raw", Url("list")});
  EXPECT_EQ(raw.exit_code, 0);
  EXPECT_NE(raw.out.find(" two  blanks.txt\n"), std::string::npos) << raw.out;
  EXPECT_NE(raw.out.find("rwx"), std::string::npos) << raw.out;
  const ProgramResult names = TavoFtp({"ls", "--format", "names", Url("list")});
  EXPECT_EQ(names.exit_code, 0);
  EXPECT_EQ(names.out, raw.out) << "a names-only reading prints the lines as names";
  EXPECT_EQ(TavoFtp({"ls", "--format", "csv", Url("list")}).exit_code, 2);
  EXPECT_EQ(TavoFtp({"ls", Url("no-such-folder")}).exit_code, 1);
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
    args.insert(args.end(), {Url("Software/111_85_272/u.exe"), dir / "u.exe"});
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

// A server that reports the transfer as aborted: the tool fails even though bytes arrived.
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
      .Send("215 UNIX\r\n");
  net::ftptest::ScriptPassiveTransfer(peer, "RETR f", "part", 1, "150 ok\r\n",
                                      "426 Connection closed; transfer aborted.\r\n226 ok\r\n");
  peer.ReadUntilClose();
  peer.Start();
  test::ScratchDir d;
  const ProgramResult r =
      TavoFtp({"get", "ftp://127.0.0.1:" + std::to_string(peer.Port()) + "/f", d / "f"});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_NE(r.err.find("aborted the transfer"), std::string::npos) << r.err;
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
  args.insert(args.end(), {TAVO_FTP_PROGRAM, "get", Url("Software/111_85_272/u.exe"), dest});
  const ProgramResult r = testsupport::RunProgram(args, std::chrono::seconds(60));
  EXPECT_EQ(r.exit_code, 3) << r.err;
  EXPECT_NE(r.err.find(tmpfs ? ". No space left on device" : ". File too large"), std::string::npos) << r.err;
  EXPECT_EQ(test::ReadFile(dest), "old");
  ExpectNoTemporaryFile(fs::path(dest).parent_path().string());
  const ProgramResult full = TavoFtp({"get", Url("Software/111_85_272/u.exe"), "/dev/full"});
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
  EXPECT_NE(r.err.find("EIdFTPTransferTooLong"), std::string::npos) << r.err;
  EXPECT_TRUE(test::ReadFile(d / "u.exe") == payload.substr(0, 12345));
}

// Interrupted while the data flows (the server stalls after a quarter): the progress line is
// ended, one line says so, the temporary file goes, and the exit status tells the signal.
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
    testsupport::ChildOptions child;
    child.argv = {TAVO_FTP_PROGRAM, "get", "--progress",
                  "ftp://tester:secret@127.0.0.1:" + std::to_string(server.Port()) + "/u.exe",
                  d / "u.exe"};
    child.stderr_file = d / "stderr";
    testsupport::ChildProcess tool(child);
    // Bounded: until the progress meter shows the transfer under way.
    for (int i = 0; i < 1000 && test::ReadFile(d / "stderr").empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(tool.Pid(), signal_number);
    EXPECT_EQ(tool.WaitExit(std::chrono::seconds(10)), 128 + signal_number);
    // The progress line (redrawn after CRs), its end, and the one line about the interrupt.
    const std::string err = test::ReadFile(d / "stderr");
    const size_t said = err.find('\n') + 1;
    EXPECT_EQ(err.front(), '\r') << err;
    EXPECT_EQ(err.substr(said), "tavo-ftp: interrupted; the transfer was not completed\n") << err;
    EXPECT_FALSE(fs::exists(d / "u.exe"));
    fs::remove(d / "stderr");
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
  const ProgramResult refused = TavoFtp({"ls", "ftp://127.0.0.1:" + std::to_string(peer.Port()) + "/"});
  EXPECT_NE(refused.err.find("530: No\\x1b[2J access\\x9b."), std::string::npos) << refused.err;
  const ProgramResult ls = TavoFtp({"ls", Url("evil/")});
  EXPECT_NE(ls.out.find(" evil\\x1b]0;owned\\x07 -> file.txt\n"), std::string::npos) << ls.out;
  const ProgramResult raw = TavoFtp({"ls", "--raw", Url("evil/")});
  EXPECT_NE(raw.out.find(" evil\x1b]0;owned\x07 -> file.txt\n"), std::string::npos) << raw.out;
  for (const std::string& text : {refused.err, ls.out}) EXPECT_EQ(text.find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace tavo::tool
