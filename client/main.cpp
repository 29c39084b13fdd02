// The client program: one application object and the start-up sequence with its real windows.
#include "MessageBox.h"
#include "StartUp.h"
#include "TLoginFrm.h"
#include "TMainForm.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    Option::StartUp::Seams seams;
    seams.showMessage = [](const QString &text) { MessageBox::information(nullptr, text); };
    seams.login = [](Option::AppContext &context) { return TLoginFrm::execLogin(context); };
    seams.mainWindow = [](Option::AppContext &context) { return TMainForm::execMain(context); };
    return Option::StartUp(seams).run();
}
