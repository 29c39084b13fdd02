#include "SandboxedTest.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>

void SandboxedTest::SetUp()
{
    ASSERT_TRUE(m_home.isValid());
    ASSERT_TRUE(m_folder.isValid());
    m_savedHome = qgetenv("HOME");
    m_savedConfigPath = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Test mode puts per-user locations below $HOME/.qttest; the settings store caches its folder, so
    // it is pointed at the new one explicitly.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

void SandboxedTest::TearDown()
{
    qputenv("HOME", m_savedHome);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_savedConfigPath);
}

QByteArray SandboxedTest::readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void SandboxedTest::writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}
