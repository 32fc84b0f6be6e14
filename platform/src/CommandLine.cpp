/*
 * Gives the program its arguments without the leading program name, and runs one registered check
 * on the raw argv, where -1 means that none is registered.
 */
#include "platform/CommandLine.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>

namespace qm {

std::vector<std::string> ProgramArguments()
{
    std::vector<std::string> arguments;
    const QStringList all = QCoreApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i)
        arguments.push_back(all[i].toStdString());
    return arguments;
}

namespace {
EarlyArgumentCheck g_earlyCheck = nullptr;
}

void SetEarlyArgumentCheck(EarlyArgumentCheck check)
{
    g_earlyCheck = check;
}

int RunEarlyArgumentCheck(int argc, char** argv)
{
    if (!g_earlyCheck)
        return -1;
    // With argc 0, min gives 0, so the range is empty instead of starting past its end.
    return g_earlyCheck(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
}

}  // namespace qm
