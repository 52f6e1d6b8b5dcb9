// Setup: the licence, then the Setup window until the installation run or the user ends it.

#include <QApplication>
#include <QTimer>

#include "SetupRoutines.h"
#include "TellwickSetup.h"
#include "platform/automation.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    setup::SetApplicationTitle();
    setup::TfrmSetup form(setup::GetSetupDir());
    if (form.Ended()) return 0;
    form.show();
    if (plat::DialogsAutomated()) QTimer::singleShot(0, &form, [&form] { form.RunAnswers(); });
    app.exec();
    return 0;
}
