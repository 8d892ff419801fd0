// The files we write (the record, the log): a cut last line never swallows
// the next one, a line that fails half-way is taken back, and no final link
// is ever written through.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "platform/record_file.h"

namespace {

namespace fs = std::filesystem;

class WrittenFiles : public testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/kv-written-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    m_dir = name;
  }
  void TearDown() override { fs::remove_all(m_dir); }
  std::string path(const std::string& name) const { return m_dir + "/" + name; }
  static void write(const std::string& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
  }
  static std::string read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string m_dir;
};

struct Ending {
  const char* before;
  const char* after;
};

void PrintTo(const Ending& c, std::ostream* out) {
  *out << testing::PrintToString(std::string(c.before));
}

class RecordEnding : public WrittenFiles, public testing::WithParamInterface<Ending> {};

TEST_P(RecordEnding, TheNewLineStaysWhole) {
  const std::string record = path("updates.jsonl");
  write(record, GetParam().before);
  std::string error;
  ASSERT_TRUE(kv::appendLineDurably(record, "{\"new\":1}\n", error)) << error;
  EXPECT_EQ(read(record), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordEnding,
    testing::Values(Ending{"", "{\"new\":1}\n"}, Ending{"{\"a\":1}\n", "{\"a\":1}\n{\"new\":1}\n"},
                    // cut by a full disk or a power loss: closed, still one damaged line
                    Ending{"{\"a\":1}\n{\"b\":", "{\"a\":1}\n{\"b\":\n{\"new\":1}\n"}));

TEST_F(WrittenFiles, ALineThatFailsHalfWayIsTakenBackAndReported) {
  const std::string record = path("updates.jsonl");
  const std::string before = "{\"a\":1}\n{\"b\":";
  write(record, before);
  // The file may grow by 10 bytes only: the line goes in part-way, then fails
  // as on a full disk.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlim_t limit = before.size() + 10;
    const rlimit small{limit, limit};
    std::string error;
    const bool written = ::setrlimit(RLIMIT_FSIZE, &small) == 0 &&
                         kv::appendLineDurably(record, std::string(200, 'x') + "\n", error);
    const bool named = error.find(record) == 0 && error.find("too large") != std::string::npos;
    ::_exit(written ? 1 : named ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported as written, 2: the reason does not say";
  EXPECT_EQ(read(record), before);
}

// Where the file belongs there is a link: to a file that must not change, or
// to nothing (a file must not appear at its end).
struct LinkCase {
  const char* name;
  bool dangling;
};

void PrintTo(const LinkCase& c, std::ostream* out) {
  *out << c.name;
}

class LinkInPlace : public WrittenFiles, public testing::WithParamInterface<LinkCase> {};

TEST_P(LinkInPlace, IsRefusedAndNotFollowed) {
  const std::string target = path("victim");
  if (!GetParam().dangling) {
    write(target, "precious\n");
  }
  const std::string link = path("KVuploader_Log.txt");
  fs::create_symlink(target, link);
  std::string error;
  EXPECT_FALSE(kv::appendLineDurably(link, "{}\n", error));
  EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
  error.clear();
  std::FILE* log = kv::createExclusive(link, error);
  EXPECT_EQ(log, nullptr);
  if (log) {
    std::fclose(log);
  }
  EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
  EXPECT_EQ(fs::exists(target), !GetParam().dangling);
  if (!GetParam().dangling) {
    EXPECT_EQ(read(target), "precious\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkInPlace,
                         testing::Values(LinkCase{"ToAFile", false}, LinkCase{"Dangling", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The lock keeps two updates from interleaving in one log file; a device such
// as /dev/null takes every writer's bytes, so two updates may both log there.
TEST_F(WrittenFiles, ALogFileHasOneWriterADeviceAny) {
  std::string error;
  std::FILE* first = kv::createExclusive(path("KVuploader_Log.txt"), error);
  ASSERT_NE(first, nullptr) << error;
  EXPECT_EQ(kv::createExclusive(path("KVuploader_Log.txt"), error), nullptr);
  EXPECT_FALSE(error.empty());
  std::fclose(first);
  error.clear();
  std::FILE* one = kv::createExclusive("/dev/null", error);
  std::FILE* other = kv::createExclusive("/dev/null", error);
  EXPECT_NE(one, nullptr) << error;
  EXPECT_NE(other, nullptr) << error;
  for (std::FILE* file : {one, other}) {
    if (file) {
      std::fclose(file);
    }
  }
}

TEST_F(WrittenFiles, OneNameWhereNothingIsYetIsOnePlace) {
  EXPECT_TRUE(kv::sameFile(path("new.jsonl"), m_dir + "/./sub/../new.jsonl"));
  EXPECT_FALSE(kv::sameFile(path("new.jsonl"), path("other.jsonl")));
  const std::string here = fs::current_path();
  fs::current_path(m_dir);
  EXPECT_TRUE(kv::sameFile("new.jsonl", "./new.jsonl"));
  fs::current_path(here);
  write(path("there"), "x");
  EXPECT_FALSE(kv::sameFile(path("there"), path("new.jsonl")));
}

}  // namespace
