#include "lob/UQuorvaneCmdLineProcessor.h"
#include "platform/Exceptions.h"
#include "shell/UVersionUtil.h"

#include <QCoreApplication>
#include <cstdio>

bool TQuorvaneCmdLineProcessor::Process()
{
    const QStringList params = QCoreApplication::arguments().mid(1);
    if (params == QStringList{QStringLiteral("--version")}) {
        std::printf("Quorvane %s\n", qPrintable(GetProgramVersion()));
        return true;
    }
    throw Exception(QStringLiteral("Command-line runs are not available in this build yet."));
}
