// The program starts here (library quillmere_platform_main): main() builds the QApplication and
// hands over to the one application object's InitInstance.
#include "platform/App.h"
#include "platform/CommandLine.h"

#include <QApplication>

int main(int argc, char** argv)
{
    qm::PrepareProcess();
    if (const int code = qm::RunEarlyArgumentCheck(argc, argv); code >= 0)
        return code;
    QApplication app(argc, argv);
    return qm::RunApplication();
}
