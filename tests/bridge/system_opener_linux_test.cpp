// The Linux opener, run for real where that opens nothing harmful: a throwaway handler
// configuration with one recording handler, a harmless program, and failing cases.
#include "bridge/opener/system_opener.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace velmora {
namespace {

namespace fs = std::filesystem;

fs::path make_temporary_directory(const char* name) {
  std::string dir_template = (fs::temp_directory_path() / name).string() + "-XXXXXX";
  if (mkdtemp(dir_template.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return dir_template;
}

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// GIO reads the handler configuration once per process, so it is set up before any test runs:
// folders of its own in place of the user's and the system's, with one handler, for the scheme
// "velmora-test" only. Nothing is registered for http, https or anything else.
class ThrowawayHandlerConfiguration : public ::testing::Environment {
 public:
  static inline fs::path root;

  void SetUp() override {
    root = make_temporary_directory("velmora-handlers");
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"}) {
      fs::create_directories(root / name);
      setenv(name, (root / name).c_str(), 1);
    }
    // The handler writes its argument count and arguments to "<itself>.out", whole or not at all.
    const fs::path handler = root / "record-arguments";
    write_file(handler, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$0.part\" && mv \"$0.part\" \"$0.out\"\n");
    fs::permissions(handler, fs::perms::owner_all);
    write_file(root / "XDG_DATA_HOME/applications/velmora-test-recorder.desktop",
               "[Desktop Entry]\nType=Application\nName=Recorder\nNoDisplay=true\nExec=" + handler.string() +
                   " %u\nMimeType=x-scheme-handler/velmora-test;\n");
    write_file(root / "XDG_CONFIG_HOME/mimeapps.list",
               "[Default Applications]\nx-scheme-handler/velmora-test=velmora-test-recorder.desktop\n");
  }
  void TearDown() override { fs::remove_all(root); }
};

[[maybe_unused]] const auto* const kHandlers = ::testing::AddGlobalTestEnvironment(new ThrowawayHandlerConfiguration);

// A real TCP listener standing in for the address's server: it only counts who connects.
class CountingServer {
 public:
  CountingServer() {
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(socket_, 16) != 0 || ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("no listener");
    }
    port_ = ntohs(address.sin_port);
  }
  ~CountingServer() { ::close(socket_); }
  CountingServer(const CountingServer&) = delete;
  CountingServer& operator=(const CountingServer&) = delete;

  [[nodiscard]] int port() const { return port_; }

  // Connections already made: a request sent while the opener ran waits in the backlog.
  int connections() const {
    int count = 0;
    for (int client; (client = ::accept(socket_, nullptr, nullptr)) >= 0; ++count) ::close(client);
    return count;
  }

 private:
  int socket_ = -1;
  int port_ = 0;
};

TEST(LinuxSystemOpener, WithNoHandlerForTheSchemeFailsWithoutAskingTheServer) {
  const CountingServer server;
  for (const std::string scheme : {"http", "https", "velmora-unit-test-no-handler"}) {
    const std::string address = scheme + "://127.0.0.1:" + std::to_string(server.port()) + "/setup.exe";
    const auto failure = make_system_opener()({address, std::nullopt, "", ""});
    ASSERT_TRUE(failure.has_value()) << address;
    EXPECT_EQ(failure->message, "No application is registered as handling this address");
    EXPECT_EQ(failure->code, 0);
  }
  EXPECT_EQ(server.connections(), 0);
}

TEST(LinuxSystemOpener, LaunchesTheSchemesHandlerWithTheAddressAsItsOneArgument) {
  const fs::path record = ThrowawayHandlerConfiguration::root / "record-arguments.out";
  const std::string address = "velmora-test://example.org/a b;c?d=\"e\"&f=$HOME";
  const auto failure = make_system_opener()({address, std::nullopt, "", ""});
  ASSERT_FALSE(failure.has_value()) << failure->message;
  for (int i = 0; i < 600 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::ifstream file(record);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(text.str(), "1\n" + address + "\n");
}

TEST(LinuxSystemOpener, SpawnsTheProgramDirectlyWithTheAddressAsItsOneArgument) {
  const fs::path dir = make_temporary_directory("velmora-opener");
  // Through a shell, the space and ";" would split this into several paths and a second command.
  const fs::path target = dir / "one argument; touch second";

  const auto failure = make_system_opener()({target.string(), "touch", "", ""});
  ASSERT_FALSE(failure.has_value()) << failure->message;
  for (int i = 0; i < 600 && !fs::exists(target); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(fs::exists(target));
  EXPECT_FALSE(fs::exists(dir / "one"));
  EXPECT_FALSE(fs::exists("second"));
  fs::remove_all(dir);
}

TEST(LinuxSystemOpener, RefusesAnAddressThatANulWouldCutShort) {
  using namespace std::string_literals;
  const auto failure = make_system_opener()({"https://a\0b"s, "velmora-no-such-program", "", ""});
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->message, "Invalid argument");
  EXPECT_EQ(failure->code, EINVAL);
}

// The operating system's text and errno, not GLib's wording and its own error codes.
TEST(LinuxSystemOpener, ReportsAProgramThatCannotBeStartedWithTheSystemsErrno) {
  const fs::path dir = make_temporary_directory("velmora-opener");
  write_file(dir / "not-executable", "#!/bin/sh\n");
  fs::permissions(dir / "not-executable", fs::perms::owner_read | fs::perms::owner_write);
  for (const auto& [program, message, code] : std::vector<std::tuple<std::string, std::string, int>>{
           {"velmora-no-such-program", "No such file or directory", ENOENT},
           {(dir / "not-executable").string(), "Permission denied", EACCES},
           {(dir / "missing-folder/program").string(), "No such file or directory", ENOENT},
       }) {
    const auto failure = make_system_opener()({"https://example.org/", program, "", ""});
    ASSERT_TRUE(failure.has_value()) << program;
    EXPECT_EQ(failure->message, message) << program;
    EXPECT_EQ(failure->code, code) << program;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace velmora
