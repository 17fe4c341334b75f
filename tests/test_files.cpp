// Files kept between runs: a write replaces the old file whole or leaves it byte for byte, and a
// read never takes more than its bound, whatever lies on the disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "support/harness.h"

namespace {

class Files : public ::testing::Test {
  protected:
    void SetUp() override {
        enter_fresh_directory(false);
        failing_write_step = write_step_none;
    }
    void TearDown() override { failing_write_step = write_step_none; }
};

TEST_F(Files, AWriteReplacesTheFileWholeAndLeavesNoTemporaryFile) {
    put_file("save", "old text\n");
    std::string error;
    ASSERT_TRUE(write_file_atomically("save", "new text\n", error)) << error;
    EXPECT_EQ("new text\n", file_text("save"));
    EXPECT_FALSE(file_exists(temporary_path("save")));
    // A first write, with nothing there before.
    ASSERT_TRUE(write_file_atomically("fresh", "first\n", error)) << error;
    EXPECT_EQ("first\n", file_text("fresh"));
}

TEST_F(Files, AFailureAtAnyStepLeavesTheOldFileByteForByte) {
    struct step_case {
        write_step step;
        const char* said;
    };
    const step_case cases[] = {
        {write_step_open, "cannot open save.tmp"},
        {write_step_write, "cannot write save.tmp"},
        {write_step_flush, "cannot flush save.tmp"},
        {write_step_rename, "cannot replace save"},
    };
    const std::string old_text("old\0text with a zero byte\n", 27);
    for (const step_case& c : cases) {
        SCOPED_TRACE(c.said);
        put_file("save", old_text);
        failing_write_step = c.step;
        std::string error;
        EXPECT_FALSE(write_file_atomically("save", "new text\n", error));
        EXPECT_EQ(0u, error.find(c.said)) << error;
        EXPECT_EQ(old_text, file_text("save"));
        EXPECT_FALSE(file_exists(temporary_path("save")));
    }
}

// After the rename the folder is flushed too, or the rename may not outlive a power cut: a
// failure there leaves the new file, and says the write is not sure.
TEST_F(Files, TheFolderIsFlushedAfterTheRename) {
    put_file("save", "old text\n");
    failing_write_step = write_step_folder_sync;
    std::string error;
    EXPECT_FALSE(write_file_atomically("save", "new text\n", error));
    EXPECT_EQ(0u, error.find("cannot flush the folder of save")) << error;
    EXPECT_EQ("new text\n", file_text("save"));
    EXPECT_FALSE(file_exists(temporary_path("save")));
}

TEST_F(Files, AThingInTheWayFailsTheWriteWithoutHarm) {
    std::string error;
    // A directory where the file should be: the rename fails.
    ASSERT_EQ(0, mkdir("save", 0700));
    EXPECT_FALSE(write_file_atomically("save", "text\n", error));
    EXPECT_EQ(0u, error.find("cannot replace save")) << error;
    EXPECT_FALSE(file_exists(temporary_path("save")));
    // A directory where the temporary file should be: it cannot be opened.
    put_file("other", "kept\n");
    ASSERT_EQ(0, mkdir("other.tmp", 0700));
    EXPECT_FALSE(write_file_atomically("other", "text\n", error));
    EXPECT_EQ(0u, error.find("cannot ")) << error;
    EXPECT_EQ("kept\n", file_text("other"));
    rmdir("save");
    rmdir("other.tmp");
}

TEST_F(Files, AReadTakesAFileWithinItsBoundAndNoMore) {
    struct read_case {
        const char* name;
        std::size_t size; // ~0 for no file
        read_result result;
    };
    constexpr std::size_t limit = 100;
    const read_case cases[] = {
        {"missing", ~std::size_t{0}, read_missing},
        {"empty", 0, read_ok},
        {"at the bound", limit, read_ok},
        {"one past it", limit + 1, read_too_large},
        {"many chunks past it", 50000, read_too_large},
    };
    for (const read_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = std::string("file-") + std::to_string(c.size);
        if (c.size != ~std::size_t{0}) {
            put_file(path, std::string(c.size, 'x'));
        }
        std::string text = "left over";
        EXPECT_EQ(c.result, read_file_bounded(path, limit, text));
        EXPECT_EQ(c.result == read_ok ? std::string(c.size, 'x') : std::string(), text);
    }
}

// Anything but a regular file is refused before a byte is read: a fifo would wait for its writer
// for ever (its opening too), a terminal for a person, and a device never ends.
TEST_F(Files, AReadRefusesWhatIsNoFileWithoutWaiting) {
    ASSERT_EQ(0, mkdir("folder", 0700));
    ASSERT_EQ(0, mkfifo("fifo", 0600));
    for (const char* path : {"folder", "fifo", "/dev/null", "/dev/zero"}) {
        SCOPED_TRACE(path);
        std::string text = "left over";
        EXPECT_EQ(read_not_a_file, read_file_bounded(path, 100, text));
        EXPECT_TRUE(text.empty());
    }
    remove_file("fifo");
    rmdir("folder");
}

TEST_F(Files, AGigabyteOfJunkIsRefusedAfterTheBound) {
    // Sparse: a gigabyte on paper, nothing on the disk.
    FILE* file = std::fopen("junk", "wb");
    ASSERT_NE(nullptr, file);
    ASSERT_EQ(0, ftruncate(fileno(file), 1L << 30));
    std::fclose(file);
    std::string text;
    EXPECT_EQ(read_too_large, read_file_bounded("junk", 4096, text));
    EXPECT_TRUE(text.empty());
    remove_file("junk");
}

TEST_F(Files, MovingAsideReplacesWhatWasAsideAndRemovingAMissingFileIsNoFailure) {
    put_file("save", "bad one\n");
    put_file("save.bad", "older bad one\n");
    EXPECT_TRUE(move_file("save", "save.bad"));
    EXPECT_FALSE(file_exists("save"));
    EXPECT_EQ("bad one\n", file_text("save.bad"));
    EXPECT_TRUE(remove_file("save.bad"));
    EXPECT_TRUE(remove_file("save.bad"));
    EXPECT_FALSE(move_file("nothing", "nothing.bad"));
}

TEST_F(Files, AFolderIsMadeOrFoundAndListedWithoutItsDots) {
    EXPECT_TRUE(make_folder("kept"));
    EXPECT_TRUE(make_folder("kept")) << "one already there is found";
    put_file("kept/one", "1\n");
    put_file("kept/two", "2\n");
    std::vector<std::string> names = names_in_folder("kept");
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"one", "two"}), names);
    EXPECT_TRUE(names_in_folder("no such folder").empty());
    // A file in its place is no folder.
    put_file("plain", "x\n");
    EXPECT_FALSE(make_folder("plain"));
    EXPECT_FALSE(make_folder("no such folder/inner"));
    remove_file("kept/one");
    remove_file("kept/two");
    rmdir("kept");
    remove_file("plain");
}

} // namespace
