// The address tavo-ftp takes: what each part becomes, and what is refused before any
// connection is made.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/expect_throw.h"
#include "tools/tavo-ftp/url.h"

namespace tavo::tool {
namespace {

TEST(FtpUrl, PartsAreSplitAndDecoded) {
  struct Row {
    std::string text;
    std::string user, password;
    bool has_user;
    std::string host;
    int port;
    std::string directory, file;
  };
  const std::vector<Row> rows = {
      {"ftp://h/f.bin", "", "", false, "h", 21, "", "f.bin"},
      {"FTP://h:2121/a/b/f", "", "", false, "h", 2121, "a/b", "f"},
      {"ftp://u@h/f", "u", "", true, "h", 21, "", "f"},
      {"ftp://u%20x:p%40ss%3Aw@127.0.0.1/Software/111_85_272/CP210xRuntime.dll", "u x", "p@ss:w",
       true, "127.0.0.1", 21, "Software/111_85_272", "CP210xRuntime.dll"},
      {"ftp://u:p@ss@h/f", "u", "p@ss", true, "h", 21, "", "f"},  // the last @ ends the login
      {"ftp://h//abs/dir/f%20name", "", "", false, "h", 21, "/abs/dir", "f name"},
      {"ftp://u@[::1]:2121/d/f", "u", "", true, "::1", 2121, "d", "f"},
      {"ftp://[2001:db8::10.0.0.1]/f", "", "", false, "2001:db8::10.0.0.1", 21, "", "f"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    const FtpUrl u = ParseFtpUrl(r.text);
    EXPECT_EQ(u.user, r.user);
    EXPECT_EQ(u.password, r.password);
    EXPECT_EQ(u.has_user, r.has_user);
    EXPECT_EQ(u.host, r.host);
    EXPECT_EQ(u.port, r.port);
    EXPECT_EQ(u.directory, r.directory);
    EXPECT_EQ(u.file, r.file);
  }
}

TEST(FtpUrl, UnusableAddressesAreRefusedWithoutRepeatingThem) {
  const std::vector<std::string> refused = {
      "http://h/f", "ftp:/h/f", "ftp://h", "ftp://h/", "ftp://h/dir/", "ftp:///f",
      "ftp://h:0/f", "ftp://h:65536/f", "ftp://h:x/f", "ftp://h:/f", "ftp://::1/f", "ftp://[::1/f",
      "ftp://[::1]x/f", "ftp://[fe80::1%25eth0]/f", "ftp://[h]/f", "ftp://[]/f",
      "ftp://h/f%0D%0ADELE%20x", "ftp://h/f\r\nDELE x", "ftp://u:p%0A@h/f", "ftp://h/f%00",
      "ftp://h/f%4", "ftp://h/f%zz", "ftp://secret:pw@h/", ""};
  for (const std::string& text : refused) {
    SCOPED_TRACE(text);
    const std::string message = testsupport::ThrownMessage<UrlError>([&] { ParseFtpUrl(text); });
    EXPECT_EQ(message.find("pw"), std::string::npos) << message;
  }
}

TEST(FtpUrl, AFolderToListIsTheWholePath) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"ftp://h", ""}, {"ftp://h/", ""}, {"ftp://h/pub", "pub"}, {"ftp://h/pub/", "pub"},
      {"ftp://h/a%20b/c/", "a b/c"}, {"ftp://h//", "/"}, {"ftp://h//srv/ftp/", "/srv/ftp"}};
  for (const auto& [text, folder] : rows) {
    const FtpUrl u = ParseFtpFolderUrl(text);
    EXPECT_EQ(u.directory, folder) << text;
    EXPECT_EQ(u.file, "") << text;
  }
  EXPECT_THROW(ParseFtpFolderUrl("ftp://h/a%0D%0AQUIT/"), UrlError);
}

TEST(FtpUrl, ServersAreShownWithIPv6LiteralsInBrackets) {
  EXPECT_EQ(ServerText(ParseFtpUrl("ftp://[::1]:2121/f")), "[::1]:2121");
  EXPECT_EQ(ServerText(ParseFtpUrl("ftp://h/f")), "h:21");
}

TEST(FtpUrl, DefaultDestinationIsTheFileNameUnlessItNamesAFolder) {
  EXPECT_EQ(DefaultDestination(ParseFtpUrl("ftp://h/a/updater.exe")), "updater.exe");
  for (const char* text : {"ftp://h/a/..", "ftp://h/.", "ftp://h/a%2Fb", "ftp://h/a%5Cb"})
    EXPECT_THROW(DefaultDestination(ParseFtpUrl(text)), UrlError) << text;
}

}  // namespace
}  // namespace tavo::tool
