/*
 * Maps a task file to its session, executor and log outputer by the file's extension.
 * CreateSession and CreateExecutor both take the kind from TaskFileExt and give nullptr for any
 * other extension, so callers either test IsValidTaskFile first or check for null. Executors are
 * built on the connection the database object factory holds at the moment of the call, so they can
 * only be made after a logon. The LOB object factory supplies the importer or exporter, and only
 * the import side also takes the dictionary's helper. Every raw pointer returned passes to the
 * caller, who frees it.
 */
#include "lob/UVarnellSessionObjectFactory.h"

#include "db/UDBDictionary.h"
#include "db/UDBObjectFactory.h"
#include "lob/ULobExportSession.h"
#include "lob/ULobExportSessionExecutor.h"
#include "lob/ULobExporter.h"
#include "lob/ULobImportSession.h"
#include "lob/ULobImportSessionExecutor.h"
#include "lob/ULobImporter.h"
#include "lob/ULobObjectFactory.h"
#include "lob/ULogConvertOutputer.h"
#include "platform/Exceptions.h"

namespace {
const QString kImportExt = QStringLiteral(".ilt");
const QString kExportExt = QStringLiteral(".elt");
}

TVarnellSessionObjectFactory::TVarnellSessionObjectFactory(TDBObjectFactory *dbFactory, TLobObjectFactory *lobFactory)
    : m_dbFactory(dbFactory), m_lobFactory(lobFactory)
{
}

std::unique_ptr<TLobImportSessionExecutor> TVarnellSessionObjectFactory::CreateImportExecutor() const
{
    // Either factory may be null, so the database factory is tested before it is asked for a
    // connection; with no connection the caller gets an Exception rather than a null executor.
    TUniConnection *connection = m_dbFactory ? m_dbFactory->GetConnection() : nullptr;
    if (!connection || !m_lobFactory)
        throw Exception(QStringLiteral("No database connection"));
    // Held in a unique_ptr so the importer is freed if SetDBHelper throws before the executor
    // takes it over.
    std::unique_ptr<TLobImporter> importer(m_lobFactory->CreateImporter(connection));
    // The logon's dictionary knows how this server quotes names.
    if (TDBDictionary *dictionary = m_dbFactory->GetDBDictionary())
        importer->SetDBHelper(dictionary->DBHelper());
    return std::make_unique<TLobImportSessionExecutor>(std::move(importer));
}

std::unique_ptr<TLobExportSessionExecutor> TVarnellSessionObjectFactory::CreateExportExecutor() const
{
    TUniConnection *connection = m_dbFactory ? m_dbFactory->GetConnection() : nullptr;
    if (!connection || !m_lobFactory)
        throw Exception(QStringLiteral("No database connection"));
    // The export side takes no dictionary helper; the exporter is wrapped at once so the executor
    // owns it.
    return std::make_unique<TLobExportSessionExecutor>(
        std::unique_ptr<TLobExporter>(m_lobFactory->CreateExporter(connection)));
}

QString TVarnellSessionObjectFactory::TaskFileExt(const QString &fileName)
{
    // Only the last dot counts: "a.b.ilt" gives ".ilt", and ".ilt" alone (dot at index 0) gives
    // ".ilt" too.
    const int dot = fileName.lastIndexOf(u'.');
    return dot < 0 ? QString() : fileName.mid(dot);
}

bool TVarnellSessionObjectFactory::IsValidTaskFile(const QString &fileName)
{
    const QString ext = TaskFileExt(fileName);
    // QString equality is case-sensitive, so ".ILT" matches neither kind.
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
    // Loading happens before release, so if LoadFromFile throws, the unique_ptr deletes the
    // half-built session and the exception reaches the caller.
    session->LoadFromFile(fileName);
    return session.release();
}

TSessionExecutor *TVarnellSessionObjectFactory::CreateExecutor(const QString &fileName)
{
    const QString ext = TaskFileExt(fileName);
    // The connection check runs inside, so this can throw as well as return nullptr.
    if (ext == kImportExt)
        return CreateImportExecutor().release();
    if (ext == kExportExt)
        return CreateExportExecutor().release();
    return nullptr;
}

TOutputer *TVarnellSessionObjectFactory::CreateOutputer(const QString &, const QString &logFileName)
{
    // Owned by the caller; the task file name is not used.
    auto *outputer = new TLogConvertOutputer;
    outputer->SetFileName(logFileName);
    return outputer;
}
