// Qt's own strings in Chinese: the catalogue the client installs at start-up.
#include "QtTranslation.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Removes what a test installed, so other tests see Qt's English strings again.
void uninstallTranslators()
{
    // Each QTranslator that is a child of the application is unregistered and then deleted; a
    // translator parented elsewhere would not be found here.
    for (QTranslator *translator : qApp->findChildren<QTranslator *>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

// Builds a question box with the given buttons and reads the texts of Ok, Yes, No and Cancel in
// that fixed order, skipping any the box lacks; Yes | No yields two texts with Yes first.
QStringList buttonTexts(QMessageBox::StandardButtons buttons)
{
    QMessageBox box(QMessageBox::Question, u"明沼模拟炒股软件"_s, u"继续？"_s, buttons);
    QStringList texts;
    for (QMessageBox::StandardButton which :
         {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}) {
        if (QAbstractButton *button = box.button(which)) {
            texts << button->text();
        }
    }
    return texts;
}

QStringList editMenuTexts()
{
    QLineEdit edit;
    edit.setText(u"600000"_s);
    // The standard context menu comes back without a parent, so unique_ptr deletes it on return.
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator()) {
            // section(tab, 0, 0) keeps the text before the first tab, or the whole text when there
            // is none.
            texts << action->text().section(u'\t', 0, 0); // without the shortcut
        }
    }
    return texts;
}

} // namespace

TEST(QtTranslationTest, StandardButtonsAndEditMenuReadChinese)
{
    // If a translator from an earlier test were still installed, this check would fail before the
    // install step could be blamed.
    ASSERT_EQ(buttonTexts(QMessageBox::Ok), QStringList{u"OK"_s}) << "another test left a translator behind";

    // On failure the message shows the folder that was searched.
    ASSERT_TRUE(Option::QtTranslation::install(*qApp)) << Option::QtTranslation::defaultFolder().toStdString();
    EXPECT_EQ(buttonTexts(QMessageBox::Ok), QStringList{u"确定"_s});
    // The Yes and No texts are expected with their accelerator markers kept.
    EXPECT_EQ(buttonTexts(QMessageBox::Yes | QMessageBox::No), (QStringList{u"是(&Y)"_s, u"否(&N)"_s}));
    EXPECT_EQ(buttonTexts(QMessageBox::Ok | QMessageBox::Cancel), (QStringList{u"确定"_s, u"取消"_s}));
    const QStringList menu = editMenuTexts();
    EXPECT_TRUE(menu.contains(u"撤消(&U)"_s)) << menu.join(u" | "_s).toUtf8().constData();
    EXPECT_TRUE(menu.contains(u"复制(&C)"_s)) << menu.join(u" | "_s).toUtf8().constData();
    EXPECT_TRUE(menu.contains(u"粘贴(&P)"_s)) << menu.join(u" | "_s).toUtf8().constData();
    // Uninstalling before the last check lets later tests see English again.
    uninstallTranslators();
    EXPECT_EQ(buttonTexts(QMessageBox::Ok), QStringList{u"OK"_s});
}

TEST(QtTranslationTest, MissingCatalogueLeavesQtEnglishAndInstallsNothing)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    // An existing but empty folder and a folder that does not exist must both return false.
    EXPECT_FALSE(Option::QtTranslation::install(*qApp, empty.path()));
    EXPECT_FALSE(Option::QtTranslation::install(*qApp, empty.filePath(u"no-such-folder"_s)));
    // A failed install must not leave a translator object behind.
    EXPECT_TRUE(qApp->findChildren<QTranslator *>().isEmpty());
    EXPECT_EQ(buttonTexts(QMessageBox::Ok), QStringList{u"OK"_s});
    // value(0) returns an empty string on an empty menu, so this check fails there instead of
    // crashing.
    EXPECT_EQ(editMenuTexts().value(0), u"&Undo"_s);
}
