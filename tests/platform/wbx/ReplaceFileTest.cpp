/*
 * Checks that a file is replaced as a whole or not at all. Each test starts from a document
 * holding the earlier text and tries to put a longer one in its place, undisturbed, with the write
 * cut short or with the writer killed. Afterwards it compares the content and, in two of them,
 * lists the folder for leftovers. The cut is made with the process's file size limit, which needs
 * no full disk.
 */
#include "wbx/ReplaceFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Handed to ReplaceFile and expected back as the code of the failure.
constexpr std::uint32_t kCode = 0x8007001D;

class ReplaceFile : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() / ("wbx-replace-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        path = (folder / "doc.bin").string();
        // No file exists yet, so this also shows that ReplaceFile can create one.
        ASSERT_TRUE(WBx::ReplaceFile(path, earlier, 0644, kCode).IsOk());
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string Contents() const {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    }

    std::filesystem::path folder;
    std::string path;
    // The 4096-byte limit used below lies between the two sizes: 3000 bytes fit, while 9000 are
    // cut off part of the way.
    const std::string earlier = std::string(3000, 'a');
    const std::string later = std::string(9000, 'b');
};

/// Files may grow to `limit` bytes in this process; the limit ends with the scope.
class FileSizeLimit {
public:
    // With the signal ignored, a write past the limit returns an error instead of ending the
    // process.
    explicit FileSizeLimit(rlim_t limit) : m_handler(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit small = m_saved;
        // Lowers the soft limit alone. A process may raise that again up to the hard limit without
        // special rights, so the destructor can restore it.
        small.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    void (*m_handler)(int) = nullptr;
    rlimit m_saved{};
};

} // namespace

TEST_F(ReplaceFile, ReplacesTheFileWholeAndLeavesNothingBeside) {
    ASSERT_TRUE(WBx::ReplaceFile(path, later, 0644, kCode).IsOk());
    EXPECT_EQ(Contents(), later);
    EXPECT_EQ(Files(), std::vector<std::string>{"doc.bin"});
}

TEST_F(ReplaceFile, AWriteThatRunsOutOfRoomIsReportedAndKeepsTheEarlierFile) {
    WBxResult cut;
    {
        const FileSizeLimit limit(4096); // the disk fills half-way through the new text
        cut = WBx::ReplaceFile(path, later, 0644, kCode);
    }
    EXPECT_EQ(cut.Code(), kCode);
    // The temporary name in the message shows that the new text goes to a file beside the target,
    // which is why the target survives.
    EXPECT_NE(cut.Message().ToUtf8().find("doc.bin.tmp."), std::string::npos) << cut.Describe().ToUtf8();
    EXPECT_EQ(Contents(), earlier);
    EXPECT_EQ(Files(), std::vector<std::string>{"doc.bin"});
}

TEST_F(ReplaceFile, ASaveKilledHalfWayLeavesTheEarlierFileWhole) {
    // The save runs in a child because its death is the point. The parent lives on to look at the
    // files.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The kernel kills the writer once the new text reaches the limit, as a power cut or kill would.
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit small{};
        ::getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &small);
        (void)WBx::ReplaceFile(path, later, 0644, kCode);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that finished its save would leave through _exit and not by a signal, and the test
    // would have shown nothing.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save was not cut off";
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(Contents(), earlier);
    // The next save replaces the file although the killed one's temporary file is still there.
    ASSERT_TRUE(WBx::ReplaceFile(path, later, 0644, kCode).IsOk());
    EXPECT_EQ(Contents(), later);
}

TEST_F(ReplaceFile, AMissingFolderIsReported) {
    const std::string elsewhere = (folder / "missing" / "doc.bin").string();
    EXPECT_EQ(WBx::ReplaceFile(elsewhere, later, 0644, kCode).Code(), kCode);
    // The folder is not created on the way to the failure.
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}
