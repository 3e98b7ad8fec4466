// Lintrex Reporter: program start.

#include "app/About.h"
#include "app/Application.h"
#include "app/Main.h"
#include "app/Styles.h"
#include "store/DM1.h"

#include <QTimer>

int main(int argc, char* argv[])
{
    lx::app::Application app(argc, argv);
    lx::app::ApplyStyle(app, lx::app::DefaultStyleName());

    lx::app::TfrmMain frmMain;
    lx::store::TdmMain dmMain(frmMain.session().fmt);
    lx::app::TfrmAbout frmAbout(&frmMain);
    frmMain.setStore(&dmMain);
    frmMain.setAbout(&frmAbout);

    // For measuring start-up: quit as soon as the deferred start-up has run.
    if (qEnvironmentVariableIsSet("LX_QUIT_AFTER_STARTUP"))
        QObject::connect(&frmMain, &lx::app::TfrmMain::startupFinished, &frmMain,
                         [&frmMain] { QTimer::singleShot(0, &frmMain, &QWidget::close); });

    frmMain.show();
    return app.exec();
}
