// The client program: one application object and the start-up sequence with its real windows.
#include "StartUp.h"

#include <QApplication>
#include <QMessageBox>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    Option::StartUp::Seams seams;
    seams.showMessage = [](const QString &text) { QMessageBox::information(nullptr, u"明沼模拟炒股软件"_s, text); };
    return Option::StartUp(seams).run();
}
