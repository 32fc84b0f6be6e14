#include "platform/CommandLine.h"

#include <QCoreApplication>
#include <QStringList>

namespace qm {

std::vector<std::string> ProgramArguments()
{
    std::vector<std::string> arguments;
    const QStringList all = QCoreApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i)
        arguments.push_back(all[i].toStdString());
    return arguments;
}

}  // namespace qm
