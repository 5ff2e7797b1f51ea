#include "lob/UVarnellSessionObjectFactory.h"
#include "lob/ULobExportSession.h"
#include "lob/ULobImportSession.h"
#include "lob/ULogConvertOutputer.h"

#include <memory>

namespace {
QString extensionOf(const QString &fileName)
{
    const qsizetype slash = qMax(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? fileName.mid(dot) : QString();
}
}

bool TVarnellSessionObjectFactory::IsValidTaskFile(const QString &fileName)
{
    const QString ext = extensionOf(fileName);
    return ext == QLatin1String(".ilt") || ext == QLatin1String(".elt");
}

TTaskSession *TVarnellSessionObjectFactory::CreateSession(const QString &fileName)
{
    const QString ext = extensionOf(fileName);
    if (ext == QLatin1String(".ilt")) {
        auto session = std::make_unique<TLobImportSession>();
        session->LoadFromFile(fileName);
        return session.release();
    }
    if (ext == QLatin1String(".elt")) {
        auto session = std::make_unique<TLobExportSession>();
        session->LoadFromFile(fileName);
        return session.release();
    }
    return nullptr;
}

TSessionExecutor *TVarnellSessionObjectFactory::CreateExecutor(const QString &)
{
    return nullptr;
}

TOutputer *TVarnellSessionObjectFactory::CreateOutputer(const QString &, const QString &logFileName)
{
    auto *outputer = new TLogConvertOutputer();
    outputer->SetFileName(logFileName);
    return outputer;
}
