#include "lob/UVarnellSessionObjectFactory.h"

#include "lob/ULobExportSession.h"
#include "lob/ULobExportSessionExecutor.h"
#include "lob/ULobImportSession.h"
#include "lob/ULobImportSessionExecutor.h"
#include "lob/ULogConvertOutputer.h"

#include <memory>

namespace {
const QString kImportExt = QStringLiteral(".ilt");
const QString kExportExt = QStringLiteral(".elt");
}

QString TVarnellSessionObjectFactory::TaskFileExt(const QString &fileName)
{
    const int dot = fileName.lastIndexOf(u'.');
    return dot < 0 ? QString() : fileName.mid(dot);
}

bool TVarnellSessionObjectFactory::IsValidTaskFile(const QString &fileName)
{
    const QString ext = TaskFileExt(fileName);
    return ext == kImportExt || ext == kExportExt;
}

TTaskSession *TVarnellSessionObjectFactory::CreateSession(const QString &fileName)
{
    const QString ext = TaskFileExt(fileName);
    std::unique_ptr<TTaskSession> session;
    if (ext == kImportExt)
        session = std::make_unique<TLobImportSession>();
    else if (ext == kExportExt)
        session = std::make_unique<TLobExportSession>();
    else
        return nullptr;
    session->LoadFromFile(fileName);
    return session.release();
}

TSessionExecutor *TVarnellSessionObjectFactory::CreateExecutor(const QString &fileName)
{
    const QString ext = TaskFileExt(fileName);
    if (ext == kImportExt)
        return new TLobImportSessionExecutor;
    if (ext == kExportExt)
        return new TLobExportSessionExecutor;
    return nullptr;
}

TOutputer *TVarnellSessionObjectFactory::CreateOutputer(const QString &, const QString &logFileName)
{
    auto *outputer = new TLogConvertOutputer;
    outputer->SetFileName(logFileName);
    return outputer;
}
