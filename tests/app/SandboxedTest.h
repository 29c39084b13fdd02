#pragma once

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

/// A test with its own home folder: the per-user value store, the autostart folder and every other
/// per-user location live in a fresh temporary folder, so tests neither see each other's files nor
/// touch the real ones, even when ctest runs them side by side.
class SandboxedTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// A folder for the test's own files ("the client folder").
    QString folder() const { return m_folder.path(); }
    QString filePath(const QString &name) const { return m_folder.filePath(name); }

    static QByteArray readAll(const QString &path);
    static void writeAll(const QString &path, const QByteArray &bytes);

private:
    QTemporaryDir m_home;
    QTemporaryDir m_folder;
    QByteArray m_savedHome;
    QString m_savedConfigPath;
};
