/*
 * Checks that a FileChangeWaiter, made for a folder and a file name, wakes for changes to that
 * file and otherwise waits out its time. The tests change files in a temporary folder, from a
 * second thread or before the wait begins. Watching starts at construction, so the waiter has to
 * be made before the change it should notice.
 */
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

#include "common/tempworld.h"
#include "platform/core/filewait.h"

using platform::FileChangeWaiter;

namespace {

class FileWaitTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString path(const QString& name) const { return dir_.path() + "/" + name; }
    QTemporaryDir dir_;
};

// An upper limit for waits that should succeed; they return at the change, so only a failure takes
// this long.
constexpr int kLongWait = 30000;

}  // namespace

TEST_F(FileWaitTest, WakesWhenAnotherThreadChangesTheFile)
{
    // Every way a program leaves a new file there: writing it, replacing it
    // by a rename, and changing its attributes.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"written", [this] { TempWorld::writeFile(path("PIPE.TXT"), "line\r\n"); }},
        {"renamed into place",
         [this] {
             // Prepared under another name, then moved over. QFile::rename does not overwrite,
             // hence the removal first.
             TempWorld::writeFile(path("PIPE.TXT.new"), "replaced\r\n");
             QFile::remove(path("PIPE.TXT"));
             QFile::rename(path("PIPE.TXT.new"), path("PIPE.TXT"));
         }},
        {"attributes changed",
         [this] { QFile::setPermissions(path("PIPE.TXT"), QFile::ReadOwner | QFile::WriteOwner); }},
    };
    // One waiter serves all the changes, and their order matters: the first creates the file that
    // the later ones replace or modify.
    FileChangeWaiter waiter(dir_.path(), "PIPE.TXT");
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        std::thread writer(change);
        EXPECT_TRUE(waiter.wait(kLongWait));
        // The wait may return at the first of several events, so the writer must finish before the
        // rest are drained.
        writer.join();
        // What is left of that change's events is not waited for again.
        while (waiter.wait(0)) {
        }
    }
}

TEST_F(FileWaitTest, AChangeBeforeTheWaitIsNotLost)
{
    FileChangeWaiter waiter(dir_.path(), "PIPE.TXT");
    TempWorld::writeFile(path("PIPE.TXT"), "early");
    EXPECT_TRUE(waiter.wait(kLongWait));
}

TEST_F(FileWaitTest, OtherFilesDoNotWakeIt)
{
    FileChangeWaiter waiter(dir_.path(), "PIPE.TXT");
    TempWorld::writeFile(path("OTHER.TXT"), "x");
    // Differs from the watched name in letter case alone and must still count as another file.
    TempWorld::writeFile(path("pipe.txt"), "x");
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(waiter.wait(100));
    EXPECT_GE(timer.elapsed(), 100);
}

TEST_F(FileWaitTest, WithoutAFolderItWaitsTheWholeTime)
{
    // The folder does not exist; the wait must still last its full time, so that a caller's loop
    // does not spin.
    FileChangeWaiter waiter(path("missing"), "PIPE.TXT");
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(waiter.wait(100));
    EXPECT_GE(timer.elapsed(), 100);
}
