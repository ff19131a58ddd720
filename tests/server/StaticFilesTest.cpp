// The web build's folder served at "/" beside the API: types, precompressed siblings, caching,
// confinement to the folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "RawConnection.h"
#include "ServiceHarness.h"
#include "server/StaticFiles.h"

namespace flarewisp::server {
namespace {

using test::RawConnection;
using test::ServiceHarness;

void WriteFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

/// A web build: a page, its script and module, data, a picture; the script also as .br/.gz.
class StaticFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _root = _folder.File("web");
    WriteFile(_root + "/index.html", "<!doctype html>page");
    WriteFile(_root + "/flarewisp.js", "plain-js");
    WriteFile(_root + "/flarewisp.js.br", "brotli-js");
    WriteFile(_root + "/flarewisp.js.gz", "gzip-js");
    WriteFile(_root + "/flarewisp.wasm", std::string("\0asm", 4));
    WriteFile(_root + "/flarewisp.data", "data");
    WriteFile(_root + "/assets/icon.3f2a9c0d1e.png", "png");
    WriteFile(_root + "/assets/index.html", "nested page");
    WriteFile(_folder.File("secret.txt"), "outside the root");
    std::filesystem::create_symlink(_folder.File("secret.txt"), _root + "/link.txt");
    ServiceHarness::Def def;
    def.webRoot = _root;
    _service = std::make_unique<ServiceHarness>(def);
  }

  /// The raw reply to one request (headers and body, as sent).
  std::string Exchange(const std::string& method, const std::string& target, const std::string& extra = "") {
    RawConnection connection(_service->Port());
    EXPECT_TRUE(connection.Connected());
    connection.Send(method + " " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + extra + "\r\n");
    return connection.ReadUntilClosed();
  }

  test::TempFolder _folder;
  std::string _root;
  std::unique_ptr<ServiceHarness> _service;
};

std::string Body(const std::string& reply) {
  const std::size_t at = reply.find("\r\n\r\n");
  return at == std::string::npos ? "" : reply.substr(at + 4);
}

bool HasHeader(const std::string& reply, const std::string& line) {
  const std::string head = reply.substr(0, reply.find("\r\n\r\n") + 2);
  std::string lower = head;
  std::string wanted = line + "\r\n";
  for (auto* text : {&lower, &wanted}) {
    for (char& c : *text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return lower.find("\r\n" + wanted) != std::string::npos;
}

TEST_F(StaticFilesTest, FilesGoOutWithTheirTypesAndCacheRules) {
  struct Case {
    const char* target;
    const char* type;
    std::string body;
    const char* cache;
  };
  const Case cases[] = {
      {"/", "text/html; charset=utf-8", "<!doctype html>page", "no-cache"},
      {"/index.html", "text/html; charset=utf-8", "<!doctype html>page", "no-cache"},
      {"/assets/", "text/html; charset=utf-8", "nested page", "no-cache"},
      {"/flarewisp.js", "text/javascript; charset=utf-8", "plain-js", "public, max-age=3600"},
      {"/flarewisp.wasm", "application/wasm", std::string("\0asm", 4), "public, max-age=3600"},
      {"/flarewisp.data", "application/octet-stream", "data", "public, max-age=3600"},
      {"/assets/icon.3f2a9c0d1e.png", "image/png", "png", "public, max-age=31536000, immutable"},
      {"/flare%77isp.data?v=2", "application/octet-stream", "data", "public, max-age=3600"},
  };
  for (const Case& c : cases) {
    const std::string reply = Exchange("GET", c.target);
    EXPECT_EQ(reply.substr(0, 12), "HTTP/1.1 200") << c.target << "\n" << reply;
    EXPECT_TRUE(HasHeader(reply, std::string("Content-Type: ") + c.type)) << c.target << "\n" << reply;
    EXPECT_TRUE(HasHeader(reply, std::string("Cache-Control: ") + c.cache)) << c.target << "\n" << reply;
    EXPECT_EQ(Body(reply), c.body) << c.target;
  }
}

TEST_F(StaticFilesTest, PrecompressedSiblingsAreSentWhenAccepted) {
  struct Case {
    const char* acceptEncoding;
    const char* body;
    const char* encoding;
  };
  const Case cases[] = {
      {"gzip, deflate, br", "brotli-js", "br"}, {"gzip", "gzip-js", "gzip"}, {"br;q=0, gzip;q=0.5", "gzip-js", "gzip"},
      {"identity", "plain-js", nullptr},        {"", "plain-js", nullptr},
  };
  for (const Case& c : cases) {
    const std::string extra = *c.acceptEncoding ? std::string("Accept-Encoding: ") + c.acceptEncoding + "\r\n" : "";
    const std::string reply = Exchange("GET", "/flarewisp.js", extra);
    EXPECT_EQ(Body(reply), c.body) << c.acceptEncoding << "\n" << reply;
    EXPECT_TRUE(HasHeader(reply, "Vary: Accept-Encoding")) << reply;
    EXPECT_TRUE(HasHeader(reply, "Content-Type: text/javascript; charset=utf-8")) << reply;
    if (c.encoding) {
      EXPECT_TRUE(HasHeader(reply, std::string("Content-Encoding: ") + c.encoding)) << reply;
    } else {
      EXPECT_EQ(reply.find("Content-Encoding"), std::string::npos) << reply;
    }
  }
}

TEST_F(StaticFilesTest, NothingOutsideTheRootIsReachable) {
  for (const char* target :
       {"/../secret.txt", "/%2e%2e/secret.txt", "/assets/../../secret.txt", "/%2E%2E%2Fsecret.txt", "/link.txt",
        "/..%5csecret.txt", "/missing.js", "/index.html%00.png", "/flarewisp.js.br/"}) {
    const std::string reply = Exchange("GET", target);
    EXPECT_EQ(reply.find("outside the root"), std::string::npos) << target;
    EXPECT_TRUE(reply.substr(0, 12) == "HTTP/1.1 404" || reply.substr(0, 12) == "HTTP/1.1 400") << target << "\n"
                                                                                                << reply;
  }
}

TEST_F(StaticFilesTest, TheGamesStorePageLinksToTheWebBuild) {
  const std::string page = Exchange("GET", "/store/apps/details?id=com.quillforge.FlareWisp");
  EXPECT_NE(page.find("HTTP/1.1 200"), std::string::npos) << page;
  EXPECT_TRUE(HasHeader(page, "Content-Type: text/html; charset=utf-8")) << page;
  EXPECT_NE(Body(page).find("<a href=\"/\">"), std::string::npos) << page;
  struct Case {
    const char* method;
    const char* target;
    const char* status;
  } cases[] = {
      {"GET", "/store/apps/details?id=com.example.Other", "HTTP/1.1 404"},
      {"GET", "/store/apps/details", "HTTP/1.1 404"},
      {"POST", "/store/apps/details?id=com.quillforge.FlareWisp", "HTTP/1.1 405"},
  };
  for (const Case& c : cases) {
    const std::string reply =
        Exchange(c.method, c.target, std::string(c.method) == "POST" ? "Content-Length: 0\r\n" : "");
    EXPECT_EQ(reply.rfind(c.status, 0), 0u) << c.method << " " << c.target << ": " << reply;
  }
}

TEST_F(StaticFilesTest, OnlyGetAndHeadAndTheApiStillAnswers) {
  const std::string head = Exchange("HEAD", "/index.html");
  EXPECT_EQ(head.substr(0, 12), "HTTP/1.1 200") << head;
  EXPECT_EQ(Body(head), "");
  const std::string post = Exchange("POST", "/index.html", "Content-Length: 0\r\n");
  EXPECT_EQ(post.substr(0, 12), "HTTP/1.1 405") << post;
  const auto top = _service->Api("leaderboards.php", {{"count", "10"}});
  ASSERT_TRUE(top);
  EXPECT_EQ(top->status, 200);
  EXPECT_EQ(_service->Client()->Get("/healthz")->status, 200);
}

TEST(StaticFiles, MissingRootIsRefusedAtStart) {
  EXPECT_THROW(StaticFiles("/nonexistent/web/root"), std::runtime_error);
}

TEST(StaticFiles, AcceptEncodingFollowsQualities) {
  EXPECT_TRUE(StaticFiles::Accepts("gzip, br", "br"));
  EXPECT_TRUE(StaticFiles::Accepts("BR;q=0.1", "br"));
  EXPECT_FALSE(StaticFiles::Accepts("br;q=0", "br"));
  EXPECT_FALSE(StaticFiles::Accepts("br;q=0.000", "br"));
  EXPECT_FALSE(StaticFiles::Accepts("brotli", "br"));
  EXPECT_FALSE(StaticFiles::Accepts("", "gzip"));
}

}  // namespace
}  // namespace flarewisp::server
