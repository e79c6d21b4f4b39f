/*
 * Checks that FolderLock lets only one holder take a folder and reports which process holds it. It
 * also checks that flockHolder finds that process in lock-table text laid out as in /proc/locks,
 * matching on device and inode and counting only FLOCK lines that are not waiting requests.
 * alreadyRunningMessage turns the folder and that process into the text shown to the user.
 */
#include "platform/folder_lock.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace vantrel {
namespace {

TEST(FolderLock, ASecondHolderIsRefusedAndToldWhoHoldsIt)
{
    test::TempFolder folder("folder-lock");
    const std::string path = folder.path().string();
    {
        FolderLock first(path);
        ASSERT_TRUE(first.held()) << first.error();
        // Refused even within the same process: the lock belongs to the first object, so holder()
        // reports this test's own pid, and a refusal is not an error.
        FolderLock second(path);
        EXPECT_FALSE(second.held());
        EXPECT_TRUE(second.error().empty());
        EXPECT_EQ(second.holder(), getpid());
    }
    // Released with its holder.
    FolderLock again(path);
    EXPECT_TRUE(again.held());
}

TEST(FolderLock, AFolderThatCannotBeOpenedIsAnErrorNotAHolder)
{
    FolderLock lock("/nonexistent/vantrel-folder");
    EXPECT_FALSE(lock.held());
    EXPECT_FALSE(lock.error().empty());
    // Nothing was locked, so no holder is known and 0 means none.
    EXPECT_EQ(lock.holder(), 0);
}

TEST(FolderLock, HolderIsReadFromTheLockTable)
{
    // Device 8,2 and inode 1311 match the "08:02:1311" field. A line on another device is still
    // taken when it is the inode's only FLOCK line, but not when two lines could be meant.
    const dev_t device = makedev(0x08, 0x02);
    struct Case {
        const char* name;
        std::string table;
        pid_t holder;
    } cases[] = {
        {"the folder's flock",
         "1: POSIX  ADVISORY  WRITE 10 08:02:1311 0 EOF\n2: FLOCK  ADVISORY  WRITE 4242 08:02:1311 0 EOF\n", 4242},
        {"a waiting request is not the holder",
         "1: -> FLOCK  ADVISORY  WRITE 77 08:02:1311 0 EOF\n1: FLOCK  ADVISORY  WRITE 4242 08:02:1311 0 EOF\n", 4242},
        {"another inode", "1: FLOCK  ADVISORY  WRITE 4242 08:02:1312 0 EOF\n", 0},
        {"another device, the only flock on the inode", "1: FLOCK  ADVISORY  WRITE 4242 00:2e:1311 0 EOF\n", 4242},
        {"another device, two flocks on the inode",
         "1: FLOCK  ADVISORY  WRITE 4242 00:2e:1311 0 EOF\n2: FLOCK  ADVISORY  WRITE 4243 00:2f:1311 0 EOF\n", 0},
        {"a garbled line", "1: FLOCK ADVISORY\n", 0},
        {"empty", "", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(flockHolder(c.table, device, 1311), c.holder) << c.name;
    // "fd:1a" shows that the device numbers are read as hexadecimal, letters included.
    EXPECT_EQ(flockHolder("1: FLOCK  ADVISORY  WRITE 9 fd:1a:1311 0 EOF\n", makedev(0xfd, 0x1a), 1311), 9);
}

TEST(FolderLock, TheMessageNamesTheFolderAndTheProcess)
{
    EXPECT_EQ(alreadyRunningMessage("/opt/plant", 812),
              "Vantrel is already running in the folder /opt/plant (process 812). This copy ends without changing "
              "any of its files.");
    EXPECT_EQ(alreadyRunningMessage("/opt/plant", 0),
              "Vantrel is already running in the folder /opt/plant. This copy ends without changing any of its files.");
}

} // namespace
} // namespace vantrel
