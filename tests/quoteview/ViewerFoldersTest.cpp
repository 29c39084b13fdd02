// The viewer's folders: what is created, what is kept, and the one message when the plug-in folder or its
// page cannot be made.
#include "ViewerFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A file that cannot be opened reads as an empty array instead of failing the test here, so the
// comparison against the expected page is what reports it.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE only returns from this helper on failure; the calling lambda or test carries on
// afterwards.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// One scenario. arrange shapes the program folder before ViewerFolders sees it. message is what
// prepare() must return, and a null string means success. storageMade is checked against both
// storageReady() and a real localStorage folder on disk. needsNonRoot marks cases that rely on
// permissions.
struct Case
{
    const char *name;
    std::function<void(const QString &folder)> arrange;
    QString message;
    // What the offline page file holds afterwards; null when there is no such file.
    QByteArray page;
    bool storageMade;
    bool needsNonRoot = false;
};

// This page is checked for being non-empty up front, so a kept empty page can be told apart from a
// freshly written one.
QByteArray resourcePage()
{
    return ViewerFolders::offlinePageBytes();
}

// Content that differs from the resource page, so finding it afterwards proves the existing page
// was not overwritten.
const QByteArray handWritten = "<html><body>kept</body></html>";

// Each case gets its own fresh folder in the test, so nothing carries over from one case to the
// next.
std::vector<Case> cases()
{
    return {
        {"fresh folder: both folders and the page", [](const QString &) {}, QString(), resourcePage(), true},
        {"an existing page is kept even when it differs",
         [](const QString &folder) {
             // Only the plug-in folder exists beforehand, so storage must still be created
             // (storageMade is true).
             QDir(folder).mkdir(u"plugins"_s);
             writeFile(folder + u"/plugins/offline.html"_s, handWritten);
         },
         QString(), handWritten, true},
        {"an empty existing page is kept too",
         [](const QString &folder) {
             QDir(folder).mkdir(u"plugins"_s);
             // An empty file still counts as an existing page; the expected value is empty but not
             // null, so the file is read rather than checked for absence.
             writeFile(folder + u"/plugins/offline.html"_s, QByteArray());
         },
         QString(), QByteArray(""), true},
        {"existing folders are used as they are",
         [](const QString &folder) {
             QDir(folder).mkdir(u"plugins"_s);
             QDir(folder).mkdir(u"localStorage"_s);
         },
         QString(), resourcePage(), true},
        {"a file where the plug-in folder should be",
         [](const QString &folder) { writeFile(folder + u"/plugins"_s, "not a folder"); },
         u"不能创建行情插件存放路径。"_s, QByteArray(), true},
        {"a folder where the page should be",
         [](const QString &folder) { QDir(folder).mkpath(u"plugins/offline.html"_s); }, u"不能创建行情插件。"_s,
         QByteArray(), true},
        {"a file where the storage folder should be: no message, no storage",
         [](const QString &folder) { writeFile(folder + u"/localStorage"_s, "not a folder"); }, QString(),
         resourcePage(), false},
        {"a read-only program folder",
         [](const QString &folder) { QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner); },
         u"不能创建行情插件存放路径。"_s, QByteArray(), false, true},
        {"an unreadable page is written again",
         [](const QString &folder) {
             QDir(folder).mkdir(u"plugins"_s);
             writeFile(folder + u"/plugins/offline.html"_s, handWritten);
             // A write-only page cannot be read. The test gives read permission back before
             // comparing, so it sees what prepare() left.
             QFile::setPermissions(folder + u"/plugins/offline.html"_s, QFile::WriteOwner);
         },
         QString(), resourcePage(), true, true},
        {"a read-only plug-in folder without the page",
         [](const QString &folder) {
             QDir(folder).mkdir(u"plugins"_s);
             // The plug-in folder exists but cannot take new files, so the page message is
             // expected here rather than the folder message.
             QFile::setPermissions(folder + u"/plugins"_s, QFile::ReadOwner | QFile::ExeOwner);
         },
         u"不能创建行情插件。"_s, QByteArray(), true, true},
    };
}

TEST(ViewerFoldersTest, PreparesFoldersAndReportsWhatFailed)
{
    // Without this check, a missing resource would let the fresh-folder case pass against an empty
    // page.
    ASSERT_FALSE(resourcePage().isEmpty()) << "the program carries no offline page";
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        // Permissions do not stop root; those cases only run for other users.
        if (c.needsNonRoot && ::geteuid() == 0) {
            continue;
        }
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // This is a subfolder whose permissions a case may narrow. Owner rights are given back at
        // the end of each iteration.
        const QString folder = dir.filePath(u"program"_s);
        ASSERT_TRUE(QDir().mkdir(folder));
        c.arrange(folder);

        const ViewerFolders folders(folder);
        EXPECT_EQ(folders.prepare(), c.message);

        const QString page = folder + u"/plugins/offline.html"_s;
        // A null expected page means no regular file may exist. An empty non-null one means the
        // file must exist with no bytes.
        if (c.page.isNull()) {
            EXPECT_FALSE(QFileInfo(page).isFile());
        } else {
            QFile::setPermissions(page, QFile::ReadOwner | QFile::WriteOwner);
            EXPECT_EQ(readAll(page), c.page);
        }
        EXPECT_EQ(folders.storageReady(), c.storageMade);
        // In the case with a file where the storage folder should be, that file stays, so isDir()
        // is false.
        EXPECT_EQ(QFileInfo(folder + u"/localStorage"_s).isDir(), c.storageMade);
        // No half-written page or temporary file is left in the plug-in folder.
        if (QFileInfo(folder + u"/plugins"_s).isDir()) {
            // The only entry allowed is the page itself; a leftover temporary or partial file
            // would push the count to two.
            const QStringList entries = QDir(folder + u"/plugins"_s).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
            EXPECT_LE(entries.size(), 1) << entries.join(u", "_s).toStdString();
        }
        // This undoes the narrowing done by the read-only cases so the temporary directory can be
        // removed.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(folder + u"/plugins"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

TEST(ViewerFoldersTest, PreparingTwiceLeavesTheWrittenPageAlone)
{
    QTemporaryDir dir;
    const ViewerFolders folders(dir.path());
    ASSERT_EQ(folders.prepare(), QString());
    // The test takes the path from the object instead of building it, so it writes exactly the
    // file prepare() checks for.
    const QString page = folders.offlinePagePath();
    writeFile(page, handWritten);
    EXPECT_EQ(folders.prepare(), QString());
    EXPECT_EQ(readAll(page), handWritten);
}

} // namespace
